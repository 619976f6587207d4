// Message markup: one renderer for every surface that shows message text, and its
// plain-text form for previews.
export type { Surface, ChannelInfo, RoleInfo, ChannelResolver, RoleResolver, MarkdownRendererProps, PlainTextResolvers } from "./types";
export { MarkdownRenderer } from "./MarkdownRenderer";
export { toPlainText } from "./toPlainText";
export { parseInline, ALL_INLINE_RULES } from "./parseInline";
export { prepareText } from "./prepareText";
export { parseCount } from "./lexer";
