// Message text → token trees. The parser is set up once per rule set; trees are kept in a
// bounded cache by surface and text, so redraws and further views of a message parse nothing.
import { Marked, type Token, type Tokens, type TokenizerAndRendererExtension } from "marked";
import markedFootnote from "marked-footnote";
import { ALL_INLINE_RULES, MAX_INLINE_DEPTH, NO_MATH_RULES, matchAt, nextStart, type InlineMatch, type InlineRule } from "./rules";
import type { Surface } from "./types";

/** A rule match as a parser token; a spoiler carries its inside parsed again. */
export type RuleToken = { type: "markupRule"; raw: string; match: InlineMatch; tokens?: Token[] };
export type AlertToken = { type: "alert"; raw: string; kind: AlertKind; tokens: Token[] };
export type AlertKind = "NOTE" | "TIP" | "IMPORTANT" | "WARNING" | "CAUTION";

const ALERT = /^\[!(NOTE|TIP|IMPORTANT|WARNING|CAUTION)\][ \t]*(?:\n|$)?/;

// Rules that match only at the start of a text or after a space are checked against the token
// before them once the text is lexed: reading the parser's growing text tokens while lexing
// would copy them again and again on some engines.
const WORD_START_RULES = /* @__PURE__ */ new Set(["plainMention", "bareChannel"]);
const WORD_START = /[\s([{]/;

// How far `start` looks ahead for a rule's first character; text between is taken in pieces
// of this size, so a long text without them is not scanned again at every step.
const START_WINDOW = 256;
// Where the parser's own autolink starts a web address: a scheme not inside a word.
const WEB_ADDRESS = /(?<![A-Za-z])(?:https?|ftp):\/\//i;

// Each step of the inline parser costs the length of the text still ahead on some engines
// (the window's among them), so runs of one-character steps (`[[[[…`, `<<<<…`, `$$$$…`) grow
// with the square of their length and stall the page for seconds. Past this much work the
// text is shown as written.
export const MAX_INLINE_WORK = 20_000_000;
let work = 0;

function createParser(rules: readonly InlineRule[]): Marked {
  let depth = 0;
  const ext: TokenizerAndRendererExtension = {
    name: "markupRule",
    level: "inline",
    start: (src) => {
      let i = nextStart(src.length > START_WINDOW ? src.slice(0, START_WINDOW) : src);
      // The `:` of a web address would end the text before the parser's autolink sees the
      // address, so the text ends before the address instead.
      const web = WEB_ADDRESS.exec(src.length > START_WINDOW + 8 ? src.slice(0, START_WINDOW + 8) : src);
      if (web && web.index <= START_WINDOW && (i < 0 || web.index < i)) i = web.index;
      if (i >= 0) return i;
      return src.length > START_WINDOW ? START_WINDOW : undefined;
    },
    tokenizer(src) {
      work += src.length;
      if (work > MAX_INLINE_WORK) throw new Error("Text too costly to parse");
      // The character before is checked after lexing (see checkWordStarts); " " stands for "any".
      const match = matchAt(src, " ", rules, depth);
      if (!match) return undefined;
      const token: RuleToken = { type: "markupRule", raw: match.raw, match };
      if (match.rule === "spoiler") {
        depth++;
        try {
          token.tokens = this.lexer.inlineTokens(match.inner, []);
        } finally {
          depth--;
        }
      }
      return token as unknown as Tokens.Generic;
    },
    renderer: () => "",
  };
  const parser = new Marked({ gfm: true, breaks: true, async: false });
  parser.use(markedFootnote());
  parser.use({
    extensions: [ext],
    tokenizer: {
      // Indentation is text, not a code block.
      code(src: string) {
        if (/^ {4}|^\t/.test(src)) return undefined;
        return false;
      },
    },
  });
  return parser;
}

let full: Marked | null = null;
let noMath: Marked | null = null;
function parserFor(surface: Surface): Marked {
  if (surface === "compact") return (noMath ??= createParser(NO_MATH_RULES));
  return (full ??= createParser(ALL_INLINE_RULES));
}

const plainText = (t: Token | undefined): t is Tokens.Text => !!t && t.type === "text" && !("tokens" in t && t.tokens);

/**
 * Turns word-start rule matches that follow a word character back into text, joined with the
 * text around them as the parser would have left it (so `&#x41;` stays one reference).
 */
function checkWordStarts(tokens: Token[] | undefined): void {
  if (!tokens) return;
  let joined = false;
  for (let i = 0; i < tokens.length; i++) {
    const t = tokens[i]! as Token & { tokens?: Token[]; items?: { tokens: Token[] }[]; header?: { tokens: Token[] }[]; rows?: { tokens: Token[] }[][] };
    if (t.type === "markupRule" && WORD_START_RULES.has((t as unknown as RuleToken).match.rule) && i > 0) {
      const prev = tokens[i - 1]!.raw;
      if (prev && !WORD_START.test(prev.charAt(prev.length - 1))) {
        tokens[i] = { type: "text", raw: t.raw, text: t.raw, escaped: false } as Token;
        joined = true;
      }
      continue;
    }
    checkWordStarts(t.tokens);
    t.items?.forEach((it) => checkWordStarts(it.tokens ?? (it as unknown as { content?: Token[] }).content));
    t.header?.forEach((c) => checkWordStarts(c.tokens));
    t.rows?.forEach((r) => r.forEach((c) => checkWordStarts(c.tokens)));
  }
  if (!joined) return;
  const out: Token[] = [];
  for (const t of tokens) {
    const last = out[out.length - 1];
    if (plainText(last) && plainText(t)) out[out.length - 1] = { ...last, raw: last.raw + t.raw, text: last.text + t.text };
    else out.push(t);
  }
  // In place, since the caller holds this array; not by a spread, which may be too long for a call.
  tokens.length = 0;
  for (const t of out) tokens.push(t);
}

type FootnotesToken = { type: "footnotes"; raw: string; items: unknown[]; rawItems?: unknown[] };

function lexAll(parser: Marked, text: string): Token[] {
  // The footnote extension finishes (and resets) in its token walk. Its section token is one
  // object per parser, put into every text's tree and refilled by the next text that has
  // notes: each tree keeps a copy of its own notes, and no section when it has none.
  const walked = parser.lexer(text);
  if (parser.defaults.walkTokens) parser.walkTokens(walked, parser.defaults.walkTokens);
  const tokens: Token[] = [];
  for (const t of walked) {
    if (t.type !== "footnotes") tokens.push(t);
    else if ((t as unknown as FootnotesToken).items.length) {
      const f = t as unknown as FootnotesToken;
      tokens.push({ type: "footnotes", raw: f.raw, items: [...f.items] } as unknown as Token);
    }
  }
  checkWordStarts(tokens);
  return markAlerts(tokens, parser);
}

function markAlerts(tokens: Token[], parser: Marked): Token[] {
  return tokens.map((t) => {
    if (t.type === "blockquote") {
      const m = ALERT.exec(t.text);
      if (m) return { type: "alert", raw: t.raw, kind: m[1] as AlertKind, tokens: lexAll(parser, t.text.slice(m[0].length)) } as unknown as Token;
      return { ...t, tokens: markAlerts(t.tokens ?? [], parser) };
    }
    return t;
  });
}

// The parser recurses once per nested list or quote and overflows its stack somewhere past
// a thousand levels, after seconds of work; a line that deep is shown as written instead.
export const MAX_NESTING = 500;
/** Matches a text with a line nested at least `levels` lists or quotes deep. */
export const nestedAtLeast = (levels: number) => new RegExp(`^(?:[ \\t]*(?:[-*+][ \\t]|\\d{1,9}[.)][ \\t]|>)){${levels}}`, "m");
const TOO_DEEP = /* @__PURE__ */ nestedAtLeast(MAX_NESTING);

export const TREE_CACHE_SIZE = 1000;
const cache = /* @__PURE__ */ new Map<string, Token[]>();
let parses = 0;

/**
 * Tokens of prepared text for a surface; throws when the parser gives up on the text.
 * `variant` tells apart parses that depend on outside state (the custom emoji names known).
 */
export function tokensFor(prepared: string, surface: Surface, variant = 0): Token[] {
  const key = `${surface}\u0000${variant}\u0000${prepared}`;
  const hit = cache.get(key);
  if (hit) {
    cache.delete(key);
    cache.set(key, hit);
    return hit;
  }
  const tokens = parseTokens(prepared, surface);
  cache.set(key, tokens);
  if (cache.size > TREE_CACHE_SIZE) cache.delete(cache.keys().next().value!);
  return tokens;
}

/** Tokens of prepared text for a surface, not kept; throws when the parser gives up on the text. */
export function parseTokens(prepared: string, surface: Surface): Token[] {
  parses++;
  if (TOO_DEEP.test(prepared)) throw new Error("Nesting too deep to parse");
  const parser = parserFor(surface);
  work = 0;
  try {
    return lexAll(parser, prepared);
  } catch (e) {
    // A parser that gave up midway may hold state from this text: start afresh.
    if (surface === "compact") noMath = null;
    else full = null;
    throw e;
  }
}

/** Parses run since the page loaded (for the benchmarks). */
export function parseCount(): number {
  return parses;
}

export { MAX_INLINE_DEPTH };

/** Empties the tree cache, so the next draw of any text parses again (benchmarks). */
export function clearTreeCache(): void {
  cache.clear();
}
