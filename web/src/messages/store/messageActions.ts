// Store mutations: buffers and the open conversation, eviction, viewers, scroll positions,
// receiving a message (with the nonce reconciliation of a send), realtime updates,
// deletes and reactions.
import { createMessageNonce } from "../../core/nonce";
import { authState } from "../../core/session/authState";
import {
  LRU_MAX_CHANNELS,
  compareMessages,
  createBuffer,
  findInAllSegments,
  insertSorted,
  isTempId,
  mutateBuffer,
  sortMessages,
  timeOf,
  trimOldest,
  withWindow,
} from "./channelBuffer";
import { cancelScheduledFetches, fetchInitialMessages, fetchNewerOnReconnect } from "./messageFetch";
import { getMessageState, initialMessageFields, messageState, own } from "./messageState";
import { PendingMessageUpdates } from "./pendingMessageUpdates";
import { clearEarlyArrivals, dropEarlyArrivals, holdEarlyArrival } from "./earlyArrivals";
import type { ChannelBuffer, Message, ReactionEntry, ScrollPosition, Segment } from "./types";

export const GAP_HEAL_DELAY_MS = 250;

const me = (): string | null => authState.getState().user?.id ?? null;
const buffer = (key: string): ChannelBuffer | undefined => own(getMessageState().channels, key);

// --- Buffers and the open conversation ---

export function ensureBuffer(key: string, isDM: boolean): ChannelBuffer {
  const now = Date.now();
  const b = buffer(key);
  if (b) {
    messageState.setState((s) => ({ channels: { ...s.channels, [key]: { ...b, lastAccessTime: now } } }));
    return buffer(key)!;
  }
  const made = createBuffer(isDM, now);
  messageState.setState((s) => ({ channels: { ...s.channels, [key]: made } }));
  return made;
}

export const getBuffer = (key: string): ChannelBuffer | undefined => buffer(key);

/** Drops the least recently used buffers beyond the cap, never the open or an on-screen one. */
export function evictBuffers(): string[] {
  const s = getMessageState();
  const keys = Object.keys(s.channels);
  if (keys.length <= LRU_MAX_CHANNELS) return [];
  const candidates = keys
    .filter((k) => k !== s.activeChannelId && !own(s.viewing, k))
    .sort((a, b) => s.channels[a].lastAccessTime - s.channels[b].lastAccessTime);
  const drop = candidates.slice(0, keys.length - LRU_MAX_CHANNELS);
  if (drop.length === 0) return [];
  const channels = { ...s.channels };
  const scrollPositions = { ...s.scrollPositions };
  for (const k of drop) {
    delete channels[k];
    delete scrollPositions[k];
  }
  messageState.setState({ channels, scrollPositions });
  return drop;
}

export function setActiveChannel(key: string, isDM: boolean): void {
  if (!key) return;
  messageState.setState({ activeChannelId: key, isDMContext: isDM });
  const b = ensureBuffer(key, isDM);
  if (!b.ready) {
    void fetchInitialMessages(key, isDM);
    evictBuffers();
  } else {
    void fetchNewerOnReconnect(key);
  }
}

export function clearActiveChannel(): void {
  messageState.setState({ activeChannelId: null, isDMContext: false });
}

export function removeBuffer(key: string): void {
  const s = getMessageState();
  if (!own(s.channels, key) && !s.scrollPositions[key]) return;
  const { [key]: _b, ...channels } = s.channels;
  const { [key]: _p, ...scrollPositions } = s.scrollPositions;
  messageState.setState({ channels, scrollPositions });
}

export function invalidateChannel(key: string): void {
  clearEarlyArrivals(key);
  mutateBuffer(key, (b) => ({ ...createBuffer(b.isDM, b.lastAccessTime), version: b.version }));
}

const gapHeals = new Map<string, ReturnType<typeof setTimeout>>();

/** Sign-out: every buffer, held update, reply entry, ack timer and pending fetch goes. */
export function clearAllMessages(): void {
  const s = getMessageState();
  for (const t of Object.values(s._ackTimers)) clearTimeout(t);
  for (const c of Object.values(s._abortControllers)) c.abort();
  for (const t of gapHeals.values()) clearTimeout(t);
  gapHeals.clear();
  PendingMessageUpdates.clear();
  clearEarlyArrivals();
  cancelScheduledFetches();
  messageState.setState(initialMessageFields(), true);
}

// --- Viewers, scroll, reply target, gap ---

export function markViewing(key: string, isDM: boolean): () => void {
  messageState.setState((s) => {
    const v = own(s.viewing, key);
    return { viewing: { ...s.viewing, [key]: { isDM, refs: (v?.refs ?? 0) + 1 } } };
  });
  let released = false;
  return () => {
    if (released) return;
    released = true;
    messageState.setState((s) => {
      const v = own(s.viewing, key);
      if (!v) return {};
      const { [key]: _gone, ...rest } = s.viewing;
      return { viewing: v.refs > 1 ? { ...s.viewing, [key]: { ...v, refs: v.refs - 1 } } : rest };
    });
  };
}

export const isViewing = (key: string): boolean => !!own(getMessageState().viewing, key);

export function viewingChannels(): { id: string; isDM: boolean }[] {
  return Object.entries(getMessageState().viewing).map(([id, v]) => ({ id, isDM: v.isDM }));
}

export function clearViewing(): void {
  messageState.setState({ viewing: {} });
}

export function saveScrollPosition(key: string, position: ScrollPosition): void {
  messageState.setState((s) => ({ scrollPositions: { ...s.scrollPositions, [key]: position } }));
}

export const getScrollPosition = (key: string): ScrollPosition | undefined => getMessageState().scrollPositions[key];

export function clearScrollPosition(key: string): void {
  const { [key]: _gone, ...rest } = getMessageState().scrollPositions;
  messageState.setState({ scrollPositions: rest });
}

export function setReplyingTo(message: Message | null): void {
  messageState.setState({ replyingTo: message });
}

export function dismissGap(key: string): void {
  mutateBuffer(key, (b) => (b.gapCount === 0 ? null : { ...b, gapCount: 0 }));
}

export const generateTempId = (): string => createMessageNonce();

/** The newest window message that the server knows: not optimistic, not failed, not temporary. */
export function getLastMessageId(key: string): string | null {
  const b = buffer(key);
  if (!b) return null;
  for (let i = b.messages.length - 1; i >= 0; i--) {
    const m = b.messages[i];
    if (!m._optimistic && m._status !== "failed" && !isTempId(m.id)) return m.id;
  }
  return null;
}

// --- Receiving ---

const OPTIMISTIC_FIELDS = ["_tempId", "_nonce", "_optimistic", "_status", "_errorMessage", "_errorType", "_errorReason", "_originalAttachmentUrls", "_sendPayload"] as const;

/** The server's message in place of the optimistic copy, keeping what the copy knew of its sender. */
function confirmed(copy: Message, real: Message): Message {
  const out: Message = { ...real };
  for (const k of ["senderName", "senderAvatar", "senderUsername"] as const) {
    if (copy[k] !== undefined && copy[k] !== null && copy[k] !== "") (out as Record<string, unknown>)[k] = copy[k];
  }
  if (timeOf(real) === 0 && copy.createdAt) out.createdAt = copy.createdAt;
  for (const k of OPTIMISTIC_FIELDS) delete out[k];
  return out;
}

/** Moves the entry at `at` past non-optimistic neighbours: back past later ones, else forward past earlier ones. */
function settle(list: Message[], at: number): Message[] {
  const out = [...list];
  const m = out[at];
  let i = at;
  while (i > 0 && !out[i - 1]._optimistic && timeOf(out[i - 1]) > timeOf(m)) {
    out[i] = out[i - 1];
    i -= 1;
  }
  if (i === at) {
    while (i < out.length - 1 && !out[i + 1]._optimistic && timeOf(out[i + 1]) < timeOf(m)) {
      out[i] = out[i + 1];
      i += 1;
    }
  }
  out[i] = m;
  return out;
}

export type ReceiveResult = { success: boolean; reason?: string };

/**
 * A message into its conversation's buffer. Only a ready buffer accepts one unless `force`
 * (the send path's answer). The server's copy of a send replaces the optimistic copy in
 * either order of the HTTP answer and the realtime event.
 */
export function receiveRealtimeMessage(key: string, message: Message, force = false): ReceiveResult {
  const b = buffer(key);
  if (!b || !message?.id) return { success: false, reason: "Buffer not found" };
  if (!b.ready && !force) {
    if (b.isLoadingInitial) holdEarlyArrival(key, message);
    return { success: false, reason: "Buffer not ready" };
  }
  const m = PendingMessageUpdates.apply(message);
  const nonce = m.nonce ?? m._nonce ?? m._tempId;
  const isCopy = (x: Message) => x._tempId === nonce || x._nonce === nonce;
  if (nonce && b.pendingNonces.has(nonce) && b.unsent.some(isCopy)) {
    // Its copy waits away from the window: it is confirmed, and the message takes the way of any other.
    mutateBuffer(key, (x) => {
      const pendingNonces = new Set(x.pendingNonces);
      pendingNonces.delete(nonce);
      return { ...x, unsent: x.unsent.filter((y) => !isCopy(y)), pendingNonces };
    });
    return receiveRealtimeMessage(key, m, force);
  }
  if (nonce && b.pendingNonces.has(nonce)) {
    const at = b.messages.findIndex(isCopy);
    if (at >= 0) {
      mutateBuffer(key, (x) => {
        const pendingNonces = new Set(x.pendingNonces);
        pendingNonces.delete(nonce);
        const i = x.messages.findIndex((y) => y._tempId === nonce || y._nonce === nonce);
        if (i < 0) return { ...x, pendingNonces };
        const twin = x.messages.findIndex((y, j) => j !== i && y.id === m.id);
        if (twin >= 0) return { ...withWindow(x, x.messages.filter((_, j) => j !== i)), pendingNonces };
        const list = [...x.messages];
        list[i] = confirmed(x.messages[i], m);
        return { ...withWindow(x, settle(list, i)), pendingNonces };
      });
      return { success: true };
    }
  }
  if (b.hasMoreAfter && m.senderId !== me()) {
    // The window is not at the newest end: count the message, and mark the newer side as
    // not reaching the end any more, so paging newer fetches it.
    mutateBuffer(key, (x) => ({ ...x, gapCount: x.gapCount + 1, newerBuffer: { ...x.newerBuffer, hasMore: x.newerBuffer.messages.length ? true : x.newerBuffer.hasMore } }));
    if (b.ready) scheduleGapHeal(key);
    return { success: false, reason: "Gap" };
  }
  if (b._idSet.has(m.id)) return { success: false, reason: "Duplicate" };
  mutateBuffer(key, (x) => trimOldest(withWindow(x, insertSorted(x.messages, m))));
  return { success: true };
}

function scheduleGapHeal(key: string): void {
  if (gapHeals.has(key)) return;
  gapHeals.set(
    key,
    setTimeout(() => {
      gapHeals.delete(key);
      void fetchNewerOnReconnect(key).then((r) => {
        if (!r.success && r.error) console.warn(`Gap heal failed for ${key}: ${r.error}`);
      });
    }, GAP_HEAL_DELAY_MS),
  );
}

/** Adds an optimistic copy at the end of the window, unsorted, and notes its nonce. */
export function addOptimisticMessage(key: string, copy: Message): boolean {
  const nonce = copy._nonce ?? copy._tempId ?? copy.id;
  return mutateBuffer(key, (b) => {
    const pendingNonces = new Set(b.pendingNonces);
    pendingNonces.add(nonce);
    return { ...withWindow(b, [...b.messages, copy]), pendingNonces };
  });
}

// --- Changes to loaded messages ---

type SideKey = "olderBuffer" | "newerBuffer";

/** Rewrites one message wherever it is loaded; false when it is not. */
function patchMessage(key: string, id: string, fn: (m: Message) => Message): boolean {
  const b = buffer(key);
  const where = findInAllSegments(b, id);
  if (!b || !where) return false;
  mutateBuffer(key, (x) => rewriteAt(x, where.segment, where.index, fn));
  return true;
}

function rewriteAt(b: ChannelBuffer, segment: Segment, index: number, fn: (m: Message) => Message): ChannelBuffer {
  if (segment === "visible" || segment === "unsent") {
    const field = segment === "visible" ? "messages" : "unsent";
    const list = [...b[field]];
    list[index] = fn(list[index]);
    return { ...b, [field]: list };
  }
  const side = b[segment as SideKey];
  const list = [...side.messages];
  list[index] = fn(list[index]);
  return { ...b, [segment]: { ...side, messages: list } };
}

export function updateRealtimeMessage(key: string, id: string, patch: Partial<Message> | ((m: Message) => Message)): boolean {
  return patchMessage(key, id, (m) => (typeof patch === "function" ? patch(m) : { ...m, ...patch, id: m.id }));
}

export function deleteRealtimeMessage(key: string, id: string): boolean {
  return bulkRemoveMessages(key, [id]) > 0;
}

/** Removes the ids from every segment; the number removed. */
export function bulkRemoveMessages(key: string, ids: readonly string[]): number {
  const gone = new Set(ids);
  dropEarlyArrivals(key, gone);
  let removed = 0;
  mutateBuffer(key, (b) => {
    const keep = (list: Message[]) => list.filter((m) => !gone.has(m.id));
    const messages = keep(b.messages);
    const older = keep(b.olderBuffer.messages);
    const newer = keep(b.newerBuffer.messages);
    const unsent = keep(b.unsent);
    removed = b.messages.length - messages.length + b.olderBuffer.messages.length - older.length + b.newerBuffer.messages.length - newer.length + b.unsent.length - unsent.length;
    if (removed === 0) return null;
    return { ...withWindow(b, messages), olderBuffer: { ...b.olderBuffer, messages: older }, newerBuffer: { ...b.newerBuffer, messages: newer }, unsent };
  });
  return removed;
}

/** Puts a removed message back (a failed delete), in the window's own order. */
export function restoreMessage(key: string, message: Message): boolean {
  return mutateBuffer(key, (b) => (b._idSet.has(message.id) ? null : withWindow(b, sortMessages([...b.messages, message]))));
}

// --- Reactions ---

const entriesOf = (list: (ReactionEntry | string)[] | undefined): ReactionEntry[] =>
  (list ?? []).map((e) => (typeof e === "string" ? { userId: e } : e));

export function addReaction(key: string, id: string, reaction: string, userId: string, userName: string): boolean {
  return patchMessage(key, id, (m) => {
    const list = entriesOf(m.reactions?.[reaction]);
    if (list.some((e) => e.userId === userId)) return m;
    return { ...m, reactions: { ...m.reactions, [reaction]: [...list, { userId, userName }] }, updatedAt: new Date().toISOString() };
  });
}

export function removeReaction(key: string, id: string, reaction: string, userId: string): boolean {
  return patchMessage(key, id, (m) => {
    const list = entriesOf(m.reactions?.[reaction]).filter((e) => e.userId !== userId);
    const reactions = { ...m.reactions };
    if (list.length) reactions[reaction] = list;
    else delete reactions[reaction];
    return { ...m, reactions, updatedAt: new Date().toISOString() };
  });
}

export function removeAllReactionsFromMessage(key: string, id: string): boolean {
  return patchMessage(key, id, (m) => ({ ...m, reactions: {}, updatedAt: new Date().toISOString() }));
}

export function removeEmojiReactionsFromMessage(key: string, id: string, reaction: string): boolean {
  return patchMessage(key, id, (m) => {
    const { [reaction]: _gone, ...reactions } = m.reactions ?? {};
    return { ...m, reactions, updatedAt: new Date().toISOString() };
  });
}

// --- Finding messages ---

/** A loaded copy: the hinted buffer, the open one, every viewed one, then the reply cache. */
export function getReplyMessage(id: string, hintKey?: string | null): Message | null {
  const s = getMessageState();
  const keys = [hintKey, s.activeChannelId, ...Object.keys(s.viewing)].filter((k): k is string => !!k);
  for (const k of new Set(keys)) {
    const b = own(s.channels, k);
    const where = findInAllSegments(b, id);
    if (b && where) return segmentList(b, where.segment)[where.index];
  }
  return s.replyMessages[id] ?? null;
}

function segmentList(b: ChannelBuffer, segment: Segment): Message[] {
  if (segment === "visible") return b.messages;
  return segment === "unsent" ? b.unsent : b[segment as SideKey].messages;
}

/** Any loaded copy of the message, in any buffer (hinted first). */
export function findLoadedMessage(id: string, hintKey?: string | null): { key: string; message: Message } | null {
  const s = getMessageState();
  const keys = [hintKey, s.activeChannelId, ...Object.keys(s.channels)].filter((k): k is string => !!k);
  for (const k of new Set(keys)) {
    const b = own(s.channels, k);
    const where = findInAllSegments(b, id);
    if (b && where) return { key: k, message: segmentList(b, where.segment)[where.index] };
  }
  return null;
}

export { compareMessages };
