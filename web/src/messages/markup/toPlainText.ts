// Message text as one plain string for previews (notifications, overlays, lists).
import { i18n } from "../../i18n";
import { channelResolver as defaultChannels, roleResolver as defaultRoles } from "../../servers";
import { knownUserName } from "./userNames";
// Server emoji named `:name:` count as emoji here too.
import "./customShortcodes";
import { ALL_INLINE_RULES, scanInline, type InlineMatch } from "./rules";
import { timestampDate } from "./timestamps";
import type { PlainTextResolvers } from "./types";

// Rule results wait behind markers while the Markdown is stripped, so names keep their `_` and `*`.
const OPEN = "\uE000";
const CLOSE = "\uE001";
const PLACEHOLDER = /\uE000(\d+)\uE001/g;

function plainOf(m: InlineMatch, r: PlainTextResolvers): string {
  switch (m.rule) {
    case "timestamp": {
      const d = timestampDate(m.seconds);
      return d ? d.toLocaleString(i18n.locale || "en") : "Invalid Date";
    }
    case "slashCommand":
      return `/${m.name}`;
    case "roleMention":
      return `@${(r.roleResolver ?? defaultRoles)(m.id)?.name || m.id}`;
    case "userMention":
      return `@${knownUserName(m.id, r.mentions) ?? m.id}`;
    case "channelMention":
      return `#${(r.channelResolver ?? defaultChannels)(m.id)?.name || m.id}`;
    case "customEmoji":
      return `:${m.name}:`;
    case "mathBlock":
    case "mathInline":
      return m.expr;
    case "shortcode":
      return m.emoji;
    default:
      return m.raw;
  }
}

function replaceRules(text: string, r: PlainTextResolvers, held: string[], depth: number): string {
  return scanInline(text, ALL_INLINE_RULES, depth)
    .map((p) => {
      if (typeof p === "string") return p;
      if (p.rule === "spoiler") return replaceRules(p.inner, r, held, depth + 1);
      held.push(plainOf(p, r));
      return `${OPEN}${held.length - 1}${CLOSE}`;
    })
    .join("");
}

function stripMarkdown(s: string): string {
  return s
    .replace(/!\[([^[\]\n]*)\]\([^()\n]*\)/g, "$1")
    .replace(/\[([^[\]\n]*)\]\([^()\n]*\)/g, "$1")
    .replace(/^[ \t]*#{1,6}[ \t]+/gm, "")
    .replace(/^[ \t]*(?:>[ \t]?)+/gm, "")
    .replace(/^[ \t]*-# /gm, "")
    .replace(/^[ \t]*[-*+][ \t]+/gm, "• ")
    .replace(/\*\*(?=\S)([\s\S]*?\S)\*\*/g, "$1")
    .replace(/__(?=\S)([\s\S]*?\S)__/g, "$1")
    .replace(/~~(?=\S)([\s\S]*?\S)~~/g, "$1")
    .replace(/\*(?=\S)([^*\n]*?\S)\*/g, "$1")
    .replace(/(^|[^\p{L}\p{N}_])_(?=\S)([^_\n]*?\S)_(?![\p{L}\p{N}_])/gu, "$1$2");
}

const CODE = /```[^\n`]*\n?([\s\S]*?)```|`([^`\n]+)`/g;

export function toPlainText(text: string, resolvers: PlainTextResolvers = {}): string {
  const held: string[] = [];
  let out = "";
  let last = 0;
  for (const m of text.matchAll(CODE)) {
    out += stripMarkdown(replaceRules(text.slice(last, m.index), resolvers, held, 0));
    held.push(m[1] ?? m[2] ?? "");
    out += `${OPEN}${held.length - 1}${CLOSE}`;
    last = m.index + m[0].length;
  }
  out += stripMarkdown(replaceRules(text.slice(last), resolvers, held, 0));
  return out
    .replace(PLACEHOLDER, (_, i: string) => held[Number(i)] ?? "")
    .replace(/[ \t]+/g, " ")
    .replace(/\n{2,}/g, "\n")
    .trim();
}
