// Test builds only (through the app's test hooks): what the benchmarks need to time the
// markup in a page — the parser alone, the heavy parts loaded ahead, the tree caches emptied.
export { tokensFor, clearTreeCache, parseCount } from "./lexer";
export { prepareText } from "./prepareText";
export { clearParsed } from "./parseQueue";
export { toPlainText } from "./toPlainText";
export { highlighter, typesetter } from "./heavy";
export { MarkdownRenderer } from "./MarkdownRenderer";
