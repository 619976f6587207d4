// The inline tokens of message text, tried in order wherever one of their start characters
// stands. A rule that would leave its text unchanged does not match, so the next is tried.
import { customEmojiByName } from "./emojiNames";
import { hasSkinTones, shortcodeEmoji } from "./shortcodes";

export const MAX_INLINE_DEPTH = 6;

export type InlineMatch =
  | { rule: "spoiler"; raw: string; inner: string }
  | { rule: "timestamp"; raw: string; seconds: number; format: TimestampFormat }
  | { rule: "slashCommand"; raw: string; name: string; id: string }
  | { rule: "roleMention"; raw: string; id: string }
  | { rule: "userMention"; raw: string; id: string }
  | { rule: "channelMention"; raw: string; id: string }
  | { rule: "customEmoji"; raw: string; name: string; id: string; animated: boolean }
  | { rule: "mathBlock"; raw: string; expr: string }
  | { rule: "mathInline"; raw: string; expr: string }
  | { rule: "shortcode"; raw: string; name: string; emoji: string }
  | { rule: "plainMention"; raw: string; name: string }
  | { rule: "bareChannel"; raw: string; name: string };

export type InlineRuleName = InlineMatch["rule"];
export type TimestampFormat = "t" | "T" | "d" | "D" | "f" | "F" | "R";

export type InlineRule = {
  name: InlineRuleName;
  /** `src` starts at the candidate; `prev` is the character before it (undefined at the start of a text). */
  match: (src: string, prev: string | undefined, depth: number) => InlineMatch | null;
};

const ID = "[A-Za-z0-9_-]{16,}";
const SPOILER = /^\|\|([\s\S]+?)\|\|/;
const TIMESTAMP = /^<t:(-?\d{1,20})(?::([tTdDfFR]))?>/;
const SLASH = /* @__PURE__ */ new RegExp(`^</([\\p{L}\\p{N}_][\\p{L}\\p{N}_ -]{0,63}):(${ID})>`, "u");
const ROLE = /* @__PURE__ */ new RegExp(`^<@&(${ID})>`);
const USER = /* @__PURE__ */ new RegExp(`^<@!?(${ID})>`);
const CHANNEL = /* @__PURE__ */ new RegExp(`^<#(${ID})>`);
const CUSTOM_EMOJI = /^<(a?):([A-Za-z0-9_]+):([A-Za-z0-9]+)>/;
const MATH_BLOCK = /^\$\$([^$]+)\$\$/;
const MATH_INLINE = /^\$(?!\s)([^$]*?[^\s$])\$(?!\$)/;
const SHORTCODE = /^:([A-Za-z0-9_+-]{1,64}):(?::skin-tone-([1-5]):)?/;
const PLAIN_MENTION = /^@([\p{L}\p{N}_]{2,32})(?![\p{L}\p{N}_/])/u;
const BARE_CHANNEL = /^#([\p{L}][\p{L}\p{N}_-]{0,63})(?![\p{L}\p{N}_/-])/u;
const COLOUR = /^(?:[0-9a-f]{3}|[0-9a-f]{4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;
const WORD_START = /[\s([{]/;

const atWordStart = (prev: string | undefined) => prev === undefined || WORD_START.test(prev);

type MatchOf<K extends InlineRuleName> = Extract<InlineMatch, { rule: K }>;

/** A rule that is its pattern alone: the match's fields come from the pattern's groups. */
function patternRule<K extends InlineRuleName>(name: K, pattern: RegExp, fields: (m: RegExpExecArray) => Omit<MatchOf<K>, "rule" | "raw">): InlineRule {
  return {
    name,
    match: (src) => {
      const m = pattern.exec(src);
      return m ? ({ rule: name, raw: m[0], ...fields(m) } as MatchOf<K>) : null;
    },
  };
}

export const ALL_INLINE_RULES: readonly InlineRule[] = [
  {
    name: "spoiler",
    match: (src, _p, depth) => {
      if (depth >= MAX_INLINE_DEPTH) return null;
      const m = SPOILER.exec(src);
      return m ? { rule: "spoiler", raw: m[0], inner: m[1]! } : null;
    },
  },
  /* @__PURE__ */ patternRule("timestamp", TIMESTAMP, (m) => ({ seconds: Number(m[1]), format: (m[2] ?? "R") as TimestampFormat })),
  /* @__PURE__ */ patternRule("slashCommand", SLASH, (m) => ({ name: m[1]!, id: m[2]! })),
  /* @__PURE__ */ patternRule("roleMention", ROLE, (m) => ({ id: m[1]! })),
  /* @__PURE__ */ patternRule("userMention", USER, (m) => ({ id: m[1]! })),
  /* @__PURE__ */ patternRule("channelMention", CHANNEL, (m) => ({ id: m[1]! })),
  /* @__PURE__ */ patternRule("customEmoji", CUSTOM_EMOJI, (m) => ({ animated: m[1] === "a", name: m[2]!, id: m[3]! })),
  /* @__PURE__ */ patternRule("mathBlock", MATH_BLOCK, (m) => ({ expr: m[1]! })),
  /* @__PURE__ */ patternRule("mathInline", MATH_INLINE, (m) => ({ expr: m[1]! })),
  {
    name: "shortcode",
    match: (src) => {
      const m = SHORTCODE.exec(src);
      if (!m) return null;
      const name = m[1]!;
      const tone = m[2] && hasSkinTones(name) ? Number(m[2]) : undefined;
      const emoji = shortcodeEmoji(name, tone);
      if (!emoji) {
        // A server emoji's name (the composer writes `:name:` for one of the current server's).
        const custom = customEmojiByName(name);
        return custom ? { rule: "customEmoji", raw: `:${name}:`, name, id: custom.id, animated: custom.animated } : null;
      }
      const raw = tone ? m[0] : `:${name}:`;
      return { rule: "shortcode", raw, name, emoji };
    },
  },
  {
    name: "plainMention",
    match: (src, prev) => {
      if (!atWordStart(prev)) return null;
      const m = PLAIN_MENTION.exec(src);
      return m ? { rule: "plainMention", raw: m[0], name: m[1]! } : null;
    },
  },
  {
    name: "bareChannel",
    match: (src, prev) => {
      if (!atWordStart(prev)) return null;
      const m = BARE_CHANNEL.exec(src);
      if (!m || COLOUR.test(m[1]!)) return null;
      return { rule: "bareChannel", raw: m[0], name: m[1]! };
    },
  },
];

export const NO_MATH_RULES: readonly InlineRule[] = /* @__PURE__ */ ALL_INLINE_RULES.filter((r) => r.name !== "mathBlock" && r.name !== "mathInline");

const START = /[|<:@#$]/g;

/** Index of the next character where a rule may start, or -1. */
export function nextStart(src: string, from = 0): number {
  START.lastIndex = from;
  return START.exec(src)?.index ?? -1;
}

export function matchAt(src: string, prev: string | undefined, rules: readonly InlineRule[], depth: number): InlineMatch | null {
  for (const rule of rules) {
    const m = rule.match(src, prev, depth);
    if (m) return m;
  }
  return null;
}

/** A plain string cut into text pieces and rule matches. */
export function scanInline(text: string, rules: readonly InlineRule[], depth = 0): (string | InlineMatch)[] {
  const out: (string | InlineMatch)[] = [];
  let textStart = 0;
  let i = nextStart(text);
  while (i >= 0) {
    const m = matchAt(text.slice(i), i === 0 ? undefined : text[i - 1], rules, depth);
    if (m) {
      if (i > textStart) out.push(text.slice(textStart, i));
      out.push(m);
      textStart = i + m.raw.length;
      i = nextStart(text, textStart);
    } else {
      i = nextStart(text, i + 1);
    }
  }
  if (textStart < text.length) out.push(text.slice(textStart));
  return out;
}
