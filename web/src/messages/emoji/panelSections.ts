// The emoji panel's sections and the rows they are drawn as.
import type { CategoryId, EmojiData } from "./emojiData";
import type { PanelItem } from "./emojiPicks";
import { rankedRecents, type Recents } from "./recents";
import type { CustomEmojiRecord } from "./types";

export const PER_ROW = 8;
export const ROW_PX = 44;
export const HEADER_PX = 32;
export const PAD_PX = 4;
/** Server sections show three rows until expanded. */
export const SERVER_CAP = PER_ROW * 3;
const RECENT_LIMIT = 16;

export type SectionKind = "recent" | "personal" | "server" | "category";
export type Section = { key: string; kind: SectionKind; category?: CategoryId; serverName?: string; items: PanelItem[] };

export type ServerEmojiList = { id: string; name: string; emojis: readonly CustomEmojiRecord[] };

export type SectionInput = {
  data: EmojiData | null;
  recents: Recents;
  personal: readonly CustomEmojiRecord[];
  /** The current server first, then the others. */
  servers: readonly ServerEmojiList[];
  now: number;
};

export function buildSections({ data, recents, personal, servers, now }: SectionInput): Section[] {
  const customs = new Map<string, PanelItem>();
  for (const emoji of personal) customs.set(emoji.id, { kind: "custom", emoji, personal: true });
  for (const s of servers) for (const emoji of s.emojis) if (!customs.has(emoji.id)) customs.set(emoji.id, { kind: "custom", emoji, personal: false });
  const recent: PanelItem[] = [];
  for (const key of rankedRecents(recents, now)) {
    if (recent.length >= RECENT_LIMIT) break;
    const id = key.slice(2);
    const item = key.startsWith("u:") ? (data?.byId.get(id) ? { kind: "standard" as const, emoji: data.byId.get(id)! } : undefined) : customs.get(id);
    if (item) recent.push(item);
  }
  const sections: Section[] = [];
  if (recent.length) sections.push({ key: "recent", kind: "recent", items: recent });
  sections.push({ key: "personal", kind: "personal", items: personal.map((emoji) => ({ kind: "custom", emoji, personal: true })) });
  for (const s of servers) {
    if (s.emojis.length === 0) continue;
    sections.push({ key: `server:${s.id}`, kind: "server", serverName: s.name, items: s.emojis.map((emoji) => ({ kind: "custom", emoji, personal: false })) });
  }
  for (const c of data?.categories ?? []) sections.push({ key: c.id, kind: "category", category: c.id, items: c.emojis.map((emoji) => ({ kind: "standard", emoji })) });
  return sections;
}

export type Row =
  | { kind: "header"; section: Section; collapsed: boolean }
  | { kind: "items"; section: Section; items: PanelItem[]; first: number }
  | { kind: "more"; section: Section; hidden: number }
  | { kind: "note"; section: Section | null; note: "addOwn" | "noMatch" | "none" };

export const rowHeight = (row: Row) => (row.kind === "header" ? HEADER_PX : ROW_PX);

function itemRows(section: Section | null, items: PanelItem[], start: number, rows: Row[], nav: PanelItem[]) {
  for (let i = 0; i < items.length; i += PER_ROW) {
    rows.push({ kind: "items", section: section!, items: items.slice(i, i + PER_ROW), first: start + i });
  }
  nav.push(...items);
}

/** Rows of the sections, and the items in keyboard order. */
export function buildRows(sections: readonly Section[], collapsed: ReadonlySet<string>, expanded: ReadonlySet<string>): { rows: Row[]; nav: PanelItem[] } {
  const rows: Row[] = [];
  const nav: PanelItem[] = [];
  for (const s of sections) {
    const isCollapsed = collapsed.has(s.key);
    rows.push({ kind: "header", section: s, collapsed: isCollapsed });
    if (isCollapsed) continue;
    if (s.kind === "personal" && s.items.length === 0) {
      rows.push({ kind: "note", section: s, note: "addOwn" });
      continue;
    }
    const capped = s.kind === "server" && s.items.length > SERVER_CAP && !expanded.has(s.key);
    const shown = capped ? s.items.slice(0, SERVER_CAP - 1) : s.items;
    itemRows(s, shown, nav.length, rows, nav);
    if (capped) rows.push({ kind: "more", section: s, hidden: s.items.length - shown.length });
  }
  if (nav.length === 0 && !sections.some((s) => s.kind !== "personal")) return { rows: [{ kind: "note", section: null, note: "none" }], nav };
  return { rows, nav };
}

export function searchRows(results: PanelItem[]): { rows: Row[]; nav: PanelItem[] } {
  const rows: Row[] = [];
  const nav: PanelItem[] = [];
  if (results.length === 0) return { rows: [{ kind: "note", section: null, note: "noMatch" }], nav };
  itemRows(null, results, 0, rows, nav);
  return { rows, nav };
}

/** The keyboard's next selection: rows keep the column where they can, items step across rows. */
export function moveSelection(rows: readonly Row[], selected: number, key: "ArrowUp" | "ArrowDown" | "ArrowLeft" | "ArrowRight", count: number): number {
  if (count === 0) return -1;
  if (selected < 0) return 0;
  if (key === "ArrowLeft") return Math.max(0, selected - 1);
  if (key === "ArrowRight") return Math.min(count - 1, selected + 1);
  const itemRowsOnly = rows.filter((r): r is Extract<Row, { kind: "items" }> => r.kind === "items");
  const at = itemRowsOnly.findIndex((r) => selected >= r.first && selected < r.first + r.items.length);
  if (at < 0) return selected;
  const col = selected - itemRowsOnly[at]!.first;
  const next = itemRowsOnly[key === "ArrowDown" ? at + 1 : at - 1];
  if (!next) return selected;
  return next.first + Math.min(col, next.items.length - 1);
}
