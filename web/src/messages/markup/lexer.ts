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

function lastChar(tokens: Token[]): string | undefined {
  const last = tokens[tokens.length - 1];
  return last ? last.raw[last.raw.length - 1] : undefined;
}

function createParser(rules: readonly InlineRule[]): Marked {
  let depth = 0;
  const ext: TokenizerAndRendererExtension = {
    name: "markupRule",
    level: "inline",
    start: (src) => {
      const i = nextStart(src);
      return i < 0 ? undefined : i;
    },
    tokenizer(src, tokens) {
      const match = matchAt(src, lastChar(tokens), rules, depth);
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

function markAlerts(tokens: Token[], parser: Marked): Token[] {
  return tokens.map((t) => {
    if (t.type === "blockquote") {
      const m = ALERT.exec(t.text);
      if (m) return { type: "alert", raw: t.raw, kind: m[1] as AlertKind, tokens: parser.lexer(t.text.slice(m[0].length)) } as unknown as Token;
      return { ...t, tokens: markAlerts(t.tokens ?? [], parser) };
    }
    return t;
  });
}

// The parser recurses once per nested list or quote and overflows its stack somewhere past
// a thousand levels, after seconds of work; a line that deep is shown as written instead.
export const MAX_NESTING = 500;
const TOO_DEEP = new RegExp(`^(?:[ \\t]*(?:[-*+][ \\t]|\\d{1,9}[.)][ \\t]|>)){${MAX_NESTING}}`, "m");

export const TREE_CACHE_SIZE = 1000;
const cache = new Map<string, Token[]>();
let parses = 0;

/** Tokens of prepared text for a surface; throws when the parser gives up on the text. */
export function tokensFor(prepared: string, surface: Surface): Token[] {
  const key = `${surface}\u0000${prepared}`;
  const hit = cache.get(key);
  if (hit) {
    cache.delete(key);
    cache.set(key, hit);
    return hit;
  }
  parses++;
  if (TOO_DEEP.test(prepared)) throw new Error("Nesting too deep to parse");
  const parser = parserFor(surface);
  let tokens: Token[];
  try {
    tokens = parser.lexer(prepared);
    // The footnote extension finishes (and resets) in its token walk.
    if (parser.defaults.walkTokens) parser.walkTokens(tokens, parser.defaults.walkTokens);
    tokens = markAlerts(tokens, parser);
  } catch (e) {
    // A parser that gave up midway may hold state from this text: start afresh.
    if (surface === "compact") noMath = null;
    else full = null;
    throw e;
  }
  cache.set(key, tokens);
  if (cache.size > TREE_CACHE_SIZE) cache.delete(cache.keys().next().value!);
  return tokens;
}

/** Parses run since the page loaded (for the benchmarks). */
export function parseCount(): number {
  return parses;
}

export { MAX_INLINE_DEPTH };
