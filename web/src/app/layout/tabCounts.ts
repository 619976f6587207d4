// Unread and mention numbers of a tab, and how the strip shows them.
import type { Tab } from "./tabStore";

export type CountSource = {
  /** Channel id → its channels, for servers whose channels are loaded. */
  serverChannels: Readonly<Record<string, readonly { id: string }[] | undefined>>;
  unreadCounts: Readonly<Record<string, number | undefined>>;
  mentionCounts: Readonly<Record<string, number | undefined>>;
  serverUnreadTotals: Readonly<Record<string, number | undefined>>;
  dmUnreadCounts: Readonly<Record<string, number | undefined>>;
};

const n = (v: number | undefined) => (typeof v === "number" && v > 0 ? v : 0);

export function tabCounts(tab: Pick<Tab, "kind" | "targetId">, src: CountSource): { unread: number; mentions: number } {
  if (tab.kind === "dm") {
    const c = n(src.dmUnreadCounts[tab.targetId]);
    return { unread: c, mentions: c };
  }
  const id = tab.targetId;
  const channels = src.serverChannels[id];
  const extra = n(src.unreadCounts[`server:${id}:task`]) + n(src.unreadCounts[`server:${id}:event`]);
  if (!channels || channels.length === 0) return { unread: n(src.serverUnreadTotals[id]), mentions: 0 };
  let unread = extra;
  let mentions = 0;
  for (const c of channels) {
    unread += n(src.unreadCounts[c.id]);
    mentions += n(src.mentionCounts[c.id]);
  }
  return { unread, mentions };
}

export function badgeText(count: number, cap: number): string {
  return count > cap ? `${cap}+` : String(count);
}

export type TabMarks = { badge: string | null; dot: boolean; bold: boolean };

/** A mention badge wins over the unread dot; the dot and bold text mark inactive tabs only. */
export function tabMarks(counts: { unread: number; mentions: number }, active: boolean): TabMarks {
  const badge = counts.mentions > 0 ? badgeText(counts.mentions, 99) : null;
  const dot = !badge && !active && counts.unread > 0;
  return { badge, dot, bold: dot };
}
