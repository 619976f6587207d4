// Paging: the first page, older and newer pages through the side buffers, prefetches,
// the catch-up at the newest end, jumps and forced refreshes. Concurrent requests of one
// kind share a promise, and every await is followed by a fresh read of the buffer: a
// conversation evicted meanwhile is left alone ("Channel evicted").
import { apiFetch } from "../../core/api/apiFetch";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { withQuery, withSegments } from "../../core/api/paths";
import { createLogger } from "../../core/logger";
import {
  FETCH_PAGE_SIZE,
  dedupeById,
  holdUnsent,
  insertSorted,
  mutateBuffer,
  olderNeighbour,
  sortMessages,
  trimNewest,
  trimOldest,
  withWindow,
  createBuffer,
} from "./channelBuffer";
import { getMessageState, messageState, own } from "./messageState";
import { clearEarlyArrivals, takeEarlyArrivals } from "./earlyArrivals";
import { PendingMessageUpdates } from "./pendingMessageUpdates";
import type { Attachment, ChannelBuffer, FetchResult, Message } from "./types";

const log = createLogger("MessageFetch");

export const PREFETCH_DELAY_MS = 100;
export const CATCH_UP_PAGES = 6;

type Page = {
  messages?: Message[];
  hasMore?: boolean;
  hasMoreBefore?: boolean;
  hasMoreAfter?: boolean;
  before_ts?: string | null;
  after_ts?: string | null;
};

const str = (v: unknown): string | null => (typeof v === "string" && v !== "" ? v : null);

/** Author fields flattened onto the message, placeholders for named files without records. */
export function enrichMessages(list: readonly Message[] | undefined | null): Message[] {
  if (!Array.isArray(list)) return [];
  return list.filter((m) => m && typeof m.id === "string").map(enrichMessage);
}

export function enrichMessage(m: Message): Message {
  const a = m.author ?? {};
  const pick = <K extends keyof typeof a, L extends keyof Message>(k: K, own: L) => (a[k] ?? m[own] ?? null) as never;
  const out: Message = {
    ...m,
    senderName: str(a.displayName) ?? str(a.name) ?? str(m.senderName) ?? "Unknown User",
    senderUsername: pick("username", "senderUsername"),
    senderAvatar: pick("avatarUrl", "senderAvatar"),
    senderServerTag: pick("serverTag", "senderServerTag"),
    senderServerTagColor: pick("serverTagColor", "senderServerTagColor"),
    senderServerTagEmoji: pick("serverTagEmoji", "senderServerTagEmoji"),
    senderPrimaryTag: pick("primaryTag", "senderPrimaryTag"),
    senderAvatarDecoration: pick("avatarDecoration", "senderAvatarDecoration"),
    senderAvatarDecorationUrl: pick("avatarDecorationUrl", "senderAvatarDecorationUrl"),
    senderIsBot: !!(a.isBot ?? m.senderIsBot ?? false),
    senderIsServerBanned: !!(a.isServerBanned ?? m.senderIsServerBanned ?? false),
  };
  if (out.threadInfo && !out.threadInfo.postId) delete out.threadInfo;
  // A message with its attachment records keeps them; placeholders stand in only for files
  // the message names without records.
  if (Array.isArray(m.attachmentIds) && m.attachmentIds.length > 0 && !(Array.isArray(m.attachments) && m.attachments.length > 0)) {
    out.attachments = m.attachmentIds.map(placeholderAttachment);
  }
  return out;
}

export function placeholderAttachment(fileId: string, index: number): Attachment {
  return { fileId, filename: `Attachment ${index + 1}`, fileSize: 0, mimeType: "placeholder", url: null, isPlaceholder: true };
}

/** The history path of a conversation: a channel's, or a direct one's by the peer's id. */
export function historyUrl(key: string, isDM: boolean, messageId?: string): string {
  const base = isDM ? API_ENDPOINTS.DM_MESSAGES_CACHED : API_ENDPOINTS.CHANNEL_MESSAGES_CACHED;
  return messageId ? withSegments(base, key, messageId) : withSegments(base, key);
}

function getPage(key: string, isDM: boolean, query: Record<string, string | number>): Promise<Page> {
  return apiFetch<Page>(withQuery(historyUrl(key, isDM), { limit: FETCH_PAGE_SIZE, ...query }), { cache: "no-store" });
}

const moreOf = (res: Page, count: number): boolean => (typeof res?.hasMore === "boolean" ? res.hasMore : count >= FETCH_PAGE_SIZE);
const errorText = (e: unknown): string => (e instanceof Error && e.message ? e.message : String(e));
const buffer = (key: string): ChannelBuffer | undefined => own(getMessageState().channels, key);
const evicted = (): FetchResult => ({ success: false, reason: "Channel evicted" });

/** One running request per fetch key; later callers get the same promise. */
function shared<T>(fetchKey: string, run: () => Promise<T>): Promise<T> {
  const running = getMessageState()._pendingFetches[fetchKey] as Promise<T> | undefined;
  if (running) return running;
  const p = run().finally(() => {
    const { [fetchKey]: _done, ...rest } = getMessageState()._pendingFetches;
    messageState.setState({ _pendingFetches: rest });
  });
  messageState.setState((s) => ({ _pendingFetches: { ...s._pendingFetches, [fetchKey]: p } }));
  return p;
}

const timers = new Set<ReturnType<typeof setTimeout>>();
function later(fn: () => unknown, ms: number): void {
  const t = setTimeout(() => {
    timers.delete(t);
    void Promise.resolve().then(fn).catch(() => {});
  }, ms);
  timers.add(t);
}

/** Cancels every scheduled prefetch (sign-out). */
export function cancelScheduledFetches(): void {
  for (const t of timers) clearTimeout(t);
  timers.clear();
  listPositions.clear();
}

// Mounted message lists say whether they show their buffer at its bottom; a catch-up that
// would load past a window being read waits while one does not.
const listPositions = new Map<string, boolean>();

/** A mounted list reports its position; null when it unmounts. */
export function reportListPosition(key: string, atBottom: boolean | null): void {
  if (atBottom === null) listPositions.delete(key);
  else listPositions.set(key, atBottom);
}

const listAwayFromBottom = (key: string): boolean => listPositions.get(key) === false;

// --- First page ---

export function fetchInitialMessages(key: string, isDM: boolean): Promise<FetchResult> {
  if (!key) return Promise.resolve({ success: false, reason: "Buffer not found" });
  if (!buffer(key)) {
    messageState.setState((s) => ({ channels: { ...s.channels, [key]: createBuffer(isDM) } }));
  }
  const b = buffer(key)!;
  if (b.ready) return Promise.resolve({ success: true, messages: b.messages, fromBuffer: true });
  return shared(`${key}_initial`, async (): Promise<FetchResult> => {
    mutateBuffer(key, (x) => ({ ...x, isLoadingInitial: true, fetchError: null }));
    let res: Page;
    try {
      res = await getPage(key, isDM, { page: 1 });
    } catch (e) {
      const error = errorText(e) || "Failed to load messages";
      clearEarlyArrivals(key);
      mutateBuffer(key, (x) => ({ ...x, isLoadingInitial: false, fetchError: error }));
      return { success: false, error };
    }
    const early = takeEarlyArrivals(key);
    if (!buffer(key)) return evicted();
    const page = sortMessages(dedupeById(enrichMessages(res?.messages)));
    const hasMore = moreOf(res, page.length);
    mutateBuffer(key, (x) => {
      // Sends made before the first page keep their copies.
      const ids = new Set(page.map((m) => m.id));
      const optimistic = x.messages.filter((m) => m._optimistic && !ids.has(m.id));
      let list = [...page, ...optimistic];
      // Arrivals the page missed; an own send's echo is left to its send, which confirms the copy.
      for (const m of early) {
        const nonce = m.nonce ?? m._nonce ?? m._tempId;
        if (ids.has(m.id) || (nonce && x.pendingNonces.has(nonce))) continue;
        ids.add(m.id);
        list = insertSorted(list, PendingMessageUpdates.apply(m));
      }
      return {
        ...withWindow(x, list),
        hasMoreBefore: hasMore,
        hasMoreAfter: false,
        beforeCursor: str(res?.before_ts),
        afterCursor: str(res?.after_ts),
        ready: true,
        gapCount: 0,
        olderBuffer: { messages: [], cursor: null, hasMore: false },
        newerBuffer: { messages: [], cursor: null, hasMore: false },
        isLoadingInitial: false,
        fetchError: null,
      };
    });
    if (hasMore) later(() => prefetchOlderToBuffer(key), PREFETCH_DELAY_MS);
    return { success: true, messages: page, fromBuffer: false };
  });
}

// --- Older and newer pages ---

type Direction = "older" | "newer";

const dirFields = {
  older: { loading: "isLoadingOlder", more: "hasMoreBefore", cursor: "beforeCursor", side: "olderBuffer", done: "No more messages" },
  newer: { loading: "isLoadingNewer", more: "hasMoreAfter", cursor: "afterCursor", side: "newerBuffer", done: "No newer messages" },
} as const;

/** Moves a whole side buffer into the window. */
function takeSide(b: ChannelBuffer, dir: Direction): { next: ChannelBuffer; added: Message[] } {
  const f = dirFields[dir];
  const side = b[f.side];
  const added = side.messages.filter((m) => !b._idSet.has(m.id));
  const merged = sortMessages(dir === "older" ? [...added, ...b.messages] : [...b.messages, ...added]);
  let next: ChannelBuffer = {
    ...withWindow(b, merged),
    [f.side]: { messages: [], cursor: null, hasMore: false },
    [f.more]: side.hasMore,
    [f.cursor]: side.cursor ?? b[f.cursor],
  };
  next = dir === "older" ? trimNewest(next) : trimOldest(next);
  if (dir === "newer" && !next.hasMoreAfter) next = { ...next, gapCount: 0 };
  return { next, added };
}

function fetchPage(key: string, dir: Direction): Promise<FetchResult> {
  const f = dirFields[dir];
  const b = buffer(key);
  if (!b) return Promise.resolve({ success: false, reason: "Buffer not found" });
  if (b[f.loading]) return Promise.resolve({ success: false, reason: "Already loading" });
  if (!b[f.more]) return Promise.resolve({ success: false, reason: f.done });
  return shared(`${key}_${dir}`, async (): Promise<FetchResult> => {
    // A prefetch in flight fills the side buffer; wait for it rather than ask twice.
    const prefetching = getMessageState()._pendingFetches[`${key}_${dir}_prefetch`];
    if (prefetching) await prefetching.catch(() => {});
    let cur = buffer(key);
    if (!cur) return evicted();
    if (cur[f.side].messages.length > 0) {
      const { next, added } = takeSide(cur, dir);
      mutateBuffer(key, () => next);
      if (next[f.more]) later(() => prefetchSide(key, dir), PREFETCH_DELAY_MS);
      return { success: true, messages: added, fromBuffer: true };
    }
    const cursor = dir === "older" ? cur.beforeCursor : (cur.afterCursor ?? newestTime(cur));
    if (!cursor) return { success: false, reason: "No cursor" };
    mutateBuffer(key, (x) => ({ ...x, [f.loading]: true }));
    let res: Page;
    try {
      res = await getPage(key, cur.isDM, dir === "older" ? { before: cursor } : { after: cursor, sort: "asc" });
    } catch (e) {
      mutateBuffer(key, (x) => ({ ...x, [f.loading]: false }));
      return { success: false, error: errorText(e) };
    }
    cur = buffer(key);
    if (!cur) return evicted();
    const page = enrichMessages(res?.messages);
    const fresh = dedupeById(page.filter((m) => !cur!._idSet.has(m.id)));
    const hasMore = moreOf(res, page.length);
    if (dir === "older") {
      if (page.length > 0 && fresh.length === 0) {
        // Nothing new: the history ends here, or the server repeats itself.
        mutateBuffer(key, (x) => ({ ...x, isLoadingOlder: false, hasMoreBefore: false }));
        return { success: true, messages: [], fromBuffer: false };
      }
      mutateBuffer(key, (x) =>
        trimNewest({
          ...withWindow(x, sortMessages([...fresh, ...x.messages])),
          beforeCursor: str(res?.before_ts) ?? x.beforeCursor,
          hasMoreBefore: hasMore,
          isLoadingOlder: false,
        }),
      );
    } else {
      mutateBuffer(key, (x) => {
        if (page.length === 0) return { ...x, isLoadingNewer: false, hasMoreAfter: false, gapCount: 0 };
        const next = trimOldest({
          ...withWindow(x, sortMessages([...x.messages, ...fresh])),
          afterCursor: str(res?.after_ts) ?? x.afterCursor,
          hasMoreAfter: hasMore,
          isLoadingNewer: false,
        });
        return next.hasMoreAfter ? next : { ...next, gapCount: 0 };
      });
    }
    if (page.length > 0 && hasMore) later(() => prefetchSide(key, dir), PREFETCH_DELAY_MS);
    return { success: true, messages: fresh, fromBuffer: false };
  });
}

export const fetchOlderMessages = (key: string): Promise<FetchResult> => fetchPage(key, "older");
export const fetchNewerMessages = (key: string): Promise<FetchResult> => fetchPage(key, "newer");

/** The newest time in the window that came from the server (optimistic copies carry the client's clock). */
function newestTime(b: ChannelBuffer): string | null {
  for (let i = b.messages.length - 1; i >= 0; i--) {
    const m = b.messages[i];
    if (!m._optimistic && m.createdAt) return m.createdAt;
  }
  return null;
}

async function prefetchSide(key: string, dir: Direction): Promise<void> {
  const f = dirFields[dir];
  const b = buffer(key);
  if (!b || b[f.side].messages.length > 0 || !b[f.more] || b[f.loading] || b.isLoadingInitial) return;
  const cursor = b[f.cursor];
  if (!cursor) return;
  const fetchKey = `${key}_${dir}_prefetch`;
  if (getMessageState()._pendingFetches[fetchKey]) return;
  await shared(fetchKey, async () => {
    let res: Page;
    try {
      res = await getPage(key, b.isDM, dir === "older" ? { before: cursor } : { after: cursor, sort: "asc" });
    } catch {
      return;
    }
    const page = enrichMessages(res?.messages);
    mutateBuffer(key, (x) => {
      // The window moved meanwhile: this page no longer borders it.
      if (x[f.cursor] !== cursor || x[f.side].messages.length > 0) return null;
      const msgs = sortMessages(dedupeById(page.filter((m) => !x._idSet.has(m.id))));
      if (msgs.length === 0) return dir === "older" && page.length === 0 ? { ...x, hasMoreBefore: false } : null;
      const edge = dir === "older" ? msgs[0] : msgs[msgs.length - 1];
      const cursorOut = str(dir === "older" ? res?.before_ts : res?.after_ts) ?? edge.createdAt ?? null;
      return { ...x, [f.side]: { messages: msgs, cursor: cursorOut, hasMore: moreOf(res, page.length) } };
    });
  });
}

export const prefetchOlderToBuffer = (key: string): Promise<void> => prefetchSide(key, "older");
export const prefetchNewerToBuffer = (key: string): Promise<void> => prefetchSide(key, "newer");

// --- Catch-up ---

/**
 * Loads what arrived after the newest window message, up to six pages. A buffer away from
 * its newest end waits while a mounted list shows it away from its bottom: loading would
 * trim the rows being read.
 */
export function fetchNewerOnReconnect(key: string): Promise<FetchResult> {
  const b = buffer(key);
  if (!b) return Promise.resolve({ success: false, reason: "Buffer not found" });
  if (!b.ready || b.messages.length === 0) return Promise.resolve({ success: false, reason: "No cursor" });
  if (b.hasMoreAfter && listAwayFromBottom(key)) return Promise.resolve({ success: false, reason: "Already loading" });
  return shared(`${key}_catchup`, async (): Promise<FetchResult> => {
    const start = buffer(key);
    let cursor = start ? newestTime(start) : null;
    const added: Message[] = [];
    for (let i = 0; i < CATCH_UP_PAGES && cursor; i++) {
      let res: Page;
      try {
        res = await getPage(key, b.isDM, { after: cursor, sort: "asc" });
      } catch (e) {
        log.warn(`Catch-up failed for ${key}:`, errorText(e));
        return { success: false, error: errorText(e) };
      }
      if (!buffer(key)) return evicted();
      const page = enrichMessages(res?.messages);
      if (page.length === 0) {
        // Nothing new at the newest end changes nothing: the overlay polls this way every few seconds.
        mutateBuffer(key, (x) => (!x.hasMoreAfter && x.gapCount === 0 ? null : { ...x, hasMoreAfter: false, gapCount: 0 }));
        break;
      }
      const more = moreOf(res, page.length);
      const keepGoing = i === CATCH_UP_PAGES - 1 && page.length >= FETCH_PAGE_SIZE && more;
      mutateBuffer(key, (x) => {
        const fresh = dedupeById(page.filter((m) => !x._idSet.has(m.id)));
        added.push(...fresh);
        const next = holdUnsent(x, trimOldest({
          ...withWindow(x, sortMessages([...x.messages, ...fresh])),
          // The pages supersede what the newer side buffer held.
          newerBuffer: { messages: [], cursor: null, hasMore: false },
          afterCursor: str(res?.after_ts) ?? page[page.length - 1].createdAt ?? x.afterCursor,
          hasMoreAfter: keepGoing,
        }));
        return keepGoing ? next : { ...next, gapCount: 0 };
      });
      if (page.length < FETCH_PAGE_SIZE || !more) break;
      cursor = str(res?.after_ts) ?? page[page.length - 1].createdAt ?? null;
    }
    return { success: true, messages: added, fromBuffer: false };
  });
}

// --- Jumps and refreshes ---

export async function jumpToMessageFetch(key: string, messageId: string, isDM: boolean): Promise<FetchResult> {
  if (!key || !messageId) return { success: false, reason: "Buffer not found" };
  if (!buffer(key)) messageState.setState((s) => ({ channels: { ...s.channels, [key]: createBuffer(isDM) } }));
  const b = buffer(key)!;
  if (b._idSet.has(messageId)) return { success: true, messages: b.messages, fromBuffer: true, found: true };
  for (const dir of ["older", "newer"] as const) {
    if (b[dirFields[dir].side].messages.some((m) => m.id === messageId)) {
      const { next } = takeSide(b, dir);
      mutateBuffer(key, () => next);
      if (next._idSet.has(messageId)) return { success: true, messages: next.messages, fromBuffer: true, found: true };
    }
  }
  mutateBuffer(key, (x) => ({ ...x, isLoadingInitial: true }));
  let res: Page;
  try {
    res = await apiFetch<Page>(withQuery(historyUrl(key, isDM), { limit: FETCH_PAGE_SIZE, around: messageId }), { cache: "no-store" });
  } catch (e) {
    mutateBuffer(key, (x) => ({ ...x, isLoadingInitial: false }));
    return { success: false, error: errorText(e) };
  }
  if (!buffer(key)) return evicted();
  const page = sortMessages(dedupeById(enrichMessages(res?.messages)));
  const flag = (v: unknown) => (typeof v === "boolean" ? v : typeof res?.hasMore === "boolean" ? res.hasMore : true);
  mutateBuffer(key, (x) => holdUnsent(x, {
    ...withWindow(x, page),
    olderBuffer: olderNeighbour(x.messages, page),
    newerBuffer: { messages: [], cursor: null, hasMore: false },
    hasMoreBefore: flag(res?.hasMoreBefore),
    hasMoreAfter: flag(res?.hasMoreAfter),
    beforeCursor: str(res?.before_ts) ?? page[0]?.createdAt ?? null,
    afterCursor: str(res?.after_ts) ?? page[page.length - 1]?.createdAt ?? null,
    gapCount: 0,
    ready: true,
    isLoadingInitial: false,
    fetchError: null,
  }));
  return { success: true, messages: page, fromBuffer: false, found: page.some((m) => m.id === messageId) };
}

export async function forceRefreshMessages(key: string, isDM: boolean): Promise<FetchResult> {
  if (!buffer(key)) return { success: false, reason: "Buffer not found" };
  let res: Page;
  try {
    res = await getPage(key, isDM, { page: 1 });
  } catch (e) {
    return { success: false, error: errorText(e) };
  }
  if (!buffer(key)) return evicted();
  const page = sortMessages(dedupeById(enrichMessages(res?.messages)));
  mutateBuffer(key, (x) => holdUnsent(x, {
    ...withWindow(x, page),
    olderBuffer: olderNeighbour(x.messages, page),
    newerBuffer: { messages: [], cursor: null, hasMore: false },
    hasMoreBefore: moreOf(res, page.length),
    hasMoreAfter: false,
    afterCursor: null,
    beforeCursor: str(res?.before_ts),
    gapCount: 0,
    ready: true,
  }));
  return { success: true, messages: page, fromBuffer: false };
}


