// Code-block language names → the highlighter's language.
export const LANGUAGE_ALIASES: Readonly<Record<string, string>> = {
  bash: "bash", sh: "bash", shell: "bash", zsh: "bash",
  c: "c",
  cpp: "cpp", "c++": "cpp",
  csharp: "csharp", cs: "csharp",
  css: "css",
  diff: "diff",
  go: "go", golang: "go",
  java: "java",
  javascript: "javascript", js: "javascript", jsx: "javascript",
  json: "json",
  kotlin: "kotlin", kt: "kotlin",
  markdown: "markdown", md: "markdown",
  markup: "xml", html: "xml", xml: "xml", svg: "xml",
  php: "php",
  python: "python", py: "python",
  ruby: "ruby", rb: "ruby",
  rust: "rust", rs: "rust",
  sql: "sql",
  swift: "swift",
  typescript: "typescript", ts: "typescript", tsx: "typescript",
  yaml: "yaml", yml: "yaml",
};

export const HIGHLIGHT_MAX_CHARS = 4096;

export function languageOf(lang: string): string | null {
  const key = lang.trim().toLowerCase();
  return Object.hasOwn(LANGUAGE_ALIASES, key) ? LANGUAGE_ALIASES[key]! : null;
}
