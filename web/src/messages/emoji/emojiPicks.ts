// What the emoji panel searches and what a pick inserts.
import { trackUsage } from "./emojiStore";
import { emojiText, type EmojiData, type StandardEmoji } from "./emojiData";
import { customKey, recordRecent, standardKey } from "./recents";
import { emojiToken, type CustomEmojiRecord } from "./types";

export type PanelItem =
  | { kind: "standard"; emoji: StandardEmoji }
  | { kind: "custom"; emoji: CustomEmojiRecord; personal: boolean };

export const itemKey = (item: PanelItem) => (item.kind === "standard" ? standardKey(item.emoji.id) : customKey(item.emoji.id));

/** 0 exact, 1 starts with, 2 a word after `_` or a space starts with, 3 contains; -1 no match. */
export function matchRank(name: string, query: string): number {
  const n = name.toLowerCase();
  if (n === query) return 0;
  if (n.startsWith(query)) return 1;
  if (n.includes(`_${query}`) || n.includes(` ${query}`)) return 2;
  return n.includes(query) ? 3 : -1;
}

function bestRank(names: readonly string[], query: string): number {
  let best = -1;
  for (const name of names) {
    const r = matchRank(name, query);
    if (r >= 0 && (best < 0 || r < best)) best = r;
    if (best === 0) break;
  }
  return best;
}

function ranked<T>(list: readonly T[], names: (x: T) => readonly string[], query: string): T[] {
  // Equal ranks go by the item's own name (the first), so "fire" leads an emoji merely tagged "fire".
  const hits: { x: T; r: number; own: number; i: number }[] = [];
  list.forEach((x, i) => {
    const all = names(x);
    const r = bestRank(all, query);
    if (r < 0) return;
    const own = matchRank(all[0] ?? "", query);
    hits.push({ x, r, own: own < 0 ? 4 : own, i });
  });
  return hits.sort((a, b) => a.r - b.r || a.own - b.own || a.i - b.i).map((h) => h.x);
}

/** Custom emoji (personal, then server) whose names contain the query, then standard emoji. */
export function searchItems(query: string, data: EmojiData | null, personal: readonly CustomEmojiRecord[], server: readonly CustomEmojiRecord[]): PanelItem[] {
  const q = query.trim().toLowerCase();
  if (!q) return [];
  const customs: PanelItem[] = [
    ...personal.map((emoji) => ({ kind: "custom" as const, emoji, personal: true })),
    ...server.map((emoji) => ({ kind: "custom" as const, emoji, personal: false })),
  ];
  const custom = ranked(customs, (i) => [i.emoji.name], q);
  const standard = data ? data.categories.flatMap((c) => c.emojis) : [];
  const found = ranked(standard, (e) => [e.id, e.name, ...e.keywords, ...e.aliases], q).map((emoji): PanelItem => ({ kind: "standard", emoji }));
  return [...custom, ...found];
}

export type PickContext = {
  tone: number;
  /** The server whose composer (or message) the picker serves; null in direct conversations. */
  currentServerId: string | null;
  /** Always give custom emoji as tokens (the reaction picker). */
  tokens: boolean;
};

/** The text a pick gives. */
export function pickText(item: PanelItem, ctx: PickContext): string {
  if (item.kind === "standard") return emojiText(item.emoji, ctx.tone);
  const e = item.emoji;
  if (!item.personal && !ctx.tokens && e.serverId && e.serverId === ctx.currentServerId) return `:${e.name}:`;
  return emojiToken(e);
}

/** Records the pick's use and gives its text. */
export function commitPick(item: PanelItem, ctx: PickContext, now = Date.now()): string {
  recordRecent(itemKey(item), now);
  if (item.kind === "custom" && !item.personal) trackUsage(item.emoji.id);
  return pickText(item, ctx);
}
