// A conversation's window of messages and the side buffers either side of it: the order
// rule, merging, trimming to the caps, and the one way a buffer changes in the store
// (a new object with its version raised).
import { getMessageState, messageState, own } from "./messageState";
import type { ChannelBuffer, Message, Segment, SideBuffer } from "./types";

export const FETCH_PAGE_SIZE = 50;
export const MAX_VISIBLE = 200;
export const MAX_BUFFER = 150;
export const LRU_MAX_CHANNELS = 50;

const emptySide = (): SideBuffer => ({ messages: [], cursor: null, hasMore: false });

export function createBuffer(isDM: boolean, now = Date.now()): ChannelBuffer {
  return {
    messages: [],
    olderBuffer: emptySide(),
    newerBuffer: emptySide(),
    _idSet: new Set(),
    beforeCursor: null,
    afterCursor: null,
    ready: false,
    hasMoreBefore: true,
    hasMoreAfter: false,
    isDM,
    isLoadingInitial: false,
    isLoadingOlder: false,
    isLoadingNewer: false,
    fetchError: null,
    pendingNonces: new Set(),
    unsent: [],
    gapCount: 0,
    lastAccessTime: now,
    version: 0,
  };
}

/** A message's time in ms; missing or unreadable times count as 0. */
export function timeOf(m: Pick<Message, "createdAt">): number {
  const t = m.createdAt ? Date.parse(m.createdAt) : NaN;
  return Number.isFinite(t) ? t : 0;
}

export const isTempId = (id: string | undefined): boolean => typeof id === "string" && id.startsWith("temp_");

/**
 * The window's order: by time; at equal times a temporary id keeps the order as it is,
 * otherwise the smaller id comes first. Used with a stable sort.
 */
export function compareMessages(a: Message, b: Message): number {
  const d = timeOf(a) - timeOf(b);
  if (d !== 0) return d;
  if (isTempId(a.id) || isTempId(b.id)) return 0;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

export function sortMessages(list: readonly Message[]): Message[] {
  return [...list].sort(compareMessages);
}

/** First copy of each id wins. */
export function dedupeById(list: readonly Message[]): Message[] {
  const seen = new Set<string>();
  return list.filter((m) => (m?.id && !seen.has(m.id) ? (seen.add(m.id), true) : false));
}

/** The buffer with a new window; `_idSet` follows it. */
export function withWindow(b: ChannelBuffer, messages: Message[]): ChannelBuffer {
  return { ...b, messages, _idSet: new Set(messages.map((m) => m.id)) };
}

/** Puts messages at the near end of the older side buffer, keeping the 150 nearest the window. */
export function pushOlderSide(side: SideBuffer, messages: readonly Message[]): SideBuffer {
  const all = [...side.messages, ...messages];
  if (all.length <= MAX_BUFFER) return { ...side, messages: all };
  const kept = all.slice(all.length - MAX_BUFFER);
  return { messages: kept, hasMore: true, cursor: kept[0].createdAt ?? null };
}

/** Puts messages at the near end of the newer side buffer, keeping the 150 nearest the window. */
export function pushNewerSide(side: SideBuffer, messages: readonly Message[]): SideBuffer {
  const all = [...messages, ...side.messages];
  if (all.length <= MAX_BUFFER) return { ...side, messages: all };
  const kept = all.slice(0, MAX_BUFFER);
  return { messages: kept, hasMore: true, cursor: kept[kept.length - 1].createdAt ?? null };
}

/** After adding at the newer end: the oldest surplus moves to the older side buffer. */
export function trimOldest(b: ChannelBuffer): ChannelBuffer {
  if (b.messages.length <= MAX_VISIBLE) return b;
  const cut = b.messages.length - MAX_VISIBLE;
  const moved = b.messages.slice(0, cut);
  const kept = b.messages.slice(cut);
  // An empty side buffer takes over what lay beyond the window.
  const side = b.olderBuffer.messages.length ? b.olderBuffer : { messages: [], hasMore: b.hasMoreBefore, cursor: b.beforeCursor };
  return { ...withWindow(b, kept), olderBuffer: pushOlderSide(side, moved), hasMoreBefore: true, beforeCursor: kept[0].createdAt ?? null };
}

/**
 * After adding at the older end: the newest surplus moves to the newer side buffer, except
 * unsent copies, which the server's history does not hold: they wait in `unsent`.
 */
export function trimNewest(b: ChannelBuffer): ChannelBuffer {
  if (b.messages.length <= MAX_VISIBLE) return b;
  const surplus = b.messages.slice(MAX_VISIBLE);
  const moved = surplus.filter((m) => !m._optimistic);
  const kept = b.messages.slice(0, MAX_VISIBLE);
  const side = b.newerBuffer.messages.length ? b.newerBuffer : { messages: [], hasMore: b.hasMoreAfter, cursor: b.afterCursor };
  return {
    ...withWindow(b, kept),
    newerBuffer: moved.length ? pushNewerSide(side, moved) : side,
    unsent: [...b.unsent, ...surplus.filter((m) => m._optimistic)],
    hasMoreAfter: true,
    afterCursor: kept[kept.length - 1].createdAt ?? null,
  };
}

/**
 * `after` replaces `before`'s window (a jump, a refresh, a catch-up): the unsent copies it no
 * longer holds anywhere wait in `unsent`, in their order, to rejoin the newest end.
 */
export function holdUnsent(before: ChannelBuffer, after: ChannelBuffer): ChannelBuffer {
  const held = new Set([...after.messages, ...after.olderBuffer.messages, ...after.newerBuffer.messages, ...after.unsent].map((m) => m.id));
  const lost = [...before.messages, ...before.newerBuffer.messages].filter((m) => m._optimistic && !held.has(m.id));
  return lost.length ? { ...after, unsent: [...after.unsent, ...lost] } : after;
}

/** A window at the newest end takes the waiting unsent copies back at its end. */
function rejoinUnsent(b: ChannelBuffer): ChannelBuffer {
  if (b.unsent.length === 0 || b.hasMoreAfter) return b;
  const back = b.unsent.filter((m) => !b._idSet.has(m.id));
  return trimOldest({ ...withWindow(b, [...b.messages, ...back]), unsent: [] });
}

/** Inserts a message at its place by the order rule, searching from the newest end. */
export function insertSorted(list: readonly Message[], m: Message): Message[] {
  let at = list.length;
  while (at > 0 && compareMessages(list[at - 1], m) > 0) at -= 1;
  return [...list.slice(0, at), m, ...list.slice(at)];
}

export function findInAllSegments(b: ChannelBuffer | undefined, id: string): { segment: Segment; index: number } | null {
  if (!b || !id) return null;
  if (b._idSet.has(id)) {
    const index = b.messages.findIndex((m) => m.id === id);
    if (index >= 0) return { segment: "visible", index };
  }
  const older = b.olderBuffer.messages.findIndex((m) => m.id === id);
  if (older >= 0) return { segment: "olderBuffer", index: older };
  const newer = b.newerBuffer.messages.findIndex((m) => m.id === id);
  if (newer >= 0) return { segment: "newerBuffer", index: newer };
  const unsent = b.unsent.findIndex((m) => m.id === id);
  if (unsent >= 0) return { segment: "unsent", index: unsent };
  return null;
}

/**
 * Of the old window, what may stay as the older side buffer of a new page: only messages
 * older than the page, and only when the old window reaches the page, so paging older
 * never shows a hole or newer messages above older ones.
 */
export function olderNeighbour(oldWindow: readonly Message[], page: readonly Message[]): SideBuffer {
  if (oldWindow.length === 0 || page.length === 0) return emptySide();
  const pageStart = timeOf(page[0]);
  const pageIds = new Set(page.map((m) => m.id));
  const reaches = timeOf(oldWindow[oldWindow.length - 1]) >= pageStart || oldWindow.some((m) => pageIds.has(m.id));
  if (!reaches) return emptySide();
  const older = oldWindow.filter((m) => !pageIds.has(m.id) && compareMessages(m, page[0]) < 0);
  if (older.length === 0) return emptySide();
  const kept = older.slice(Math.max(0, older.length - MAX_BUFFER));
  return { messages: kept, hasMore: true, cursor: kept[0].createdAt ?? null };
}

/**
 * The only write path of a buffer: `fn` gets the current buffer and returns the next one
 * (or null for no change); the version rises by one. False when the buffer does not exist.
 * Whenever the window is back at the newest end, waiting unsent copies rejoin it there.
 */
export function mutateBuffer(key: string, fn: (b: ChannelBuffer) => ChannelBuffer | null): boolean {
  const current = own(getMessageState().channels, key);
  if (!current) return false;
  const changed = fn(current);
  if (!changed) return true;
  const next = rejoinUnsent(changed);
  messageState.setState((s) => ({ channels: { ...s.channels, [key]: { ...next, version: current.version + 1 } } }));
  return true;
}
