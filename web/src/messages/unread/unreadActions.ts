// Unread counts, read pointers and channel acknowledgements. The server owns the counts;
// reading zeroes them here at once and tells the server how far the user has read.
import { apiFetch } from "../../core/api/apiFetch";
import { ApiError } from "../../core/api/apiError";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { createLogger } from "../../core/logger";
import { authState } from "../../core/session/authState";
import { getServerState, initialServerFields, serverStoreState, type ServerStoreFields } from "../../servers";
import { getLastMessageId } from "../store/messageActions";

const log = createLogger("UnreadActions");

export const CHANNEL_ACK_DELAY_MS = 1500;
export const MARK_RELEASE_MS = 100;

const me = (): string | null => authState.getState().user?.id ?? null;
const set = (patch: Partial<ServerStoreFields>) => serverStoreState.setState(patch);

// --- Module state ---

/** Conversations whose automatic reading the user suspended by marking them unread. */
const suspended = new Set<string>();
const channelAckTimers = new Map<string, ReturnType<typeof setTimeout>>();
export type EntryMarker = { lastReadMessageId: string | null; count: number };
let entryMarkers: Record<string, EntryMarker> = {};

export const suspendReading = (key: string): void => void suspended.add(key);
export const liftSuspension = (key: string): void => void suspended.delete(key);
export const isSuspended = (key: string): boolean => suspended.has(key);

/** Sign-out: suspensions, timers and markers go, and the store's read-state fields start over. */
export function resetReadState(): void {
  suspended.clear();
  for (const t of channelAckTimers.values()) clearTimeout(t);
  channelAckTimers.clear();
  entryMarkers = {};
  const fresh = initialServerFields();
  set({
    dmUnreadCounts: fresh.dmUnreadCounts,
    mentionCounts: fresh.mentionCounts,
    localReadMessageIds: fresh.localReadMessageIds,
    lastReadAt: fresh.lastReadAt,
    readStatesHydrated: false,
    _markChannelAsReadPromises: {},
  });
}

// --- Counts ---

/** The channel's server and type, from the loaded channel lists. */
export function channelMeta(channelId: string): { serverId: string | null; type: string | null } {
  const s = getServerState();
  const found = s.channels.find((c) => c.id === channelId) ?? Object.values(s.serverChannels).flat().find((c) => c.id === channelId);
  return { serverId: found?.serverId ?? null, type: found?.type ?? null };
}

function serverTotal(counts: Record<string, number>, serverId: string): number | null {
  const list = getServerState().serverChannels[serverId];
  if (!list) return null;
  let total = 0;
  for (const c of list) total += counts[c.id] ?? 0;
  return total + (counts[`server:${serverId}:task`] ?? 0) + (counts[`server:${serverId}:event`] ?? 0);
}

export function updateChannelUnreadCount(key: string, count: number, serverId: string | null = null): void {
  const s = getServerState();
  const before = s.unreadCounts[key] ?? 0;
  const next = Math.max(0, count);
  const unreadCounts = before === next && key in s.unreadCounts ? s.unreadCounts : { ...s.unreadCounts, [key]: next };
  const patch: Partial<ServerStoreFields> = {};
  if (unreadCounts !== s.unreadCounts) patch.unreadCounts = unreadCounts;
  if (serverId) {
    const known = serverTotal(unreadCounts, serverId);
    const total = known ?? Math.max(0, (s.serverUnreadTotals[serverId] ?? 0) + (next - before));
    if (s.serverUnreadTotals[serverId] !== total) patch.serverUnreadTotals = { ...s.serverUnreadTotals, [serverId]: total };
  }
  if (Object.keys(patch).length) set(patch);
}

export function getServerUnreadCount(serverId: string): number {
  const s = getServerState();
  const list = s.serverChannels[serverId];
  if (!list) return s.serverUnreadTotals[serverId] ?? 0;
  return list.reduce((n, c) => n + (s.unreadCounts[c.id] ?? 0), 0);
}

export function updateDmUnreadCount(peer: string, count: number): void {
  const s = getServerState();
  const next = Math.max(0, count);
  if (s.dmUnreadCounts[peer] === next) return;
  set({ dmUnreadCounts: { ...s.dmUnreadCounts, [peer]: next } });
}

export const incrementDmUnreadCount = (peer: string): void => updateDmUnreadCount(peer, (getServerState().dmUnreadCounts[peer] ?? 0) + 1);
export const clearDmUnreadCount = (peer: string): void => updateDmUnreadCount(peer, 0);

export function updateMentionCount(channelId: string, count: number): void {
  const s = getServerState();
  const next = Math.max(0, count);
  if ((s.mentionCounts[channelId] ?? 0) === next && channelId in s.mentionCounts) return;
  set({ mentionCounts: { ...s.mentionCounts, [channelId]: next } });
}

export function setLocalReadState(key: string, messageId: string): void {
  const s = getServerState();
  if (!messageId || s.localReadMessageIds[key] === messageId) return;
  set({ localReadMessageIds: { ...s.localReadMessageIds, [key]: messageId } });
}

export function setLastReadAt(key: string, at: string): void {
  set({ lastReadAt: { ...getServerState().lastReadAt, [key]: at } });
}

// Plain getters.
export const getUnreadCounts = () => getServerState().unreadCounts;
export const getServerUnreadTotals = () => getServerState().serverUnreadTotals;
export const getDmUnreadCounts = () => getServerState().dmUnreadCounts;
export const getMentionCounts = () => getServerState().mentionCounts;
export const getLocalReadMessageIds = () => getServerState().localReadMessageIds;
export const getLastReadAt = () => getServerState().lastReadAt;

// --- Entry markers ---

/** What was unread when the user entered the channel (the list's banner and divider). */
export function captureUnreadEntryMarker(channelId: string): EntryMarker {
  const s = getServerState();
  const marker = { lastReadMessageId: s.localReadMessageIds[channelId] ?? null, count: s.unreadCounts[channelId] ?? 0 };
  entryMarkers = { ...entryMarkers, [channelId]: marker };
  return marker;
}

export const unreadEntryMarkers = (): Readonly<Record<string, EntryMarker>> => entryMarkers;

// --- Requests ---

/** The acknowledgement body; the keep-alive path sends the same. */
export type AckBody = { channelId: string; messageId: string; isDm: boolean; serverId?: string; manual?: boolean; beforeMessage?: boolean };

export function postAck(body: AckBody): Promise<unknown> {
  return apiFetch(API_ENDPOINTS.UNREAD_ACK, { method: "POST", body });
}

const postMarkRead = (channelId: string): Promise<unknown> => apiFetch(API_ENDPOINTS.MARK_READ, { method: "POST", body: { channelId } });

/**
 * An acknowledgement that outlives the page: `keepalive` fetch with the token in the
 * Authorization header (never in the address). Without a token nothing is sent.
 */
export function sendKeepaliveAck(body: AckBody): boolean {
  const token = authState.getState().jwt;
  if (!token) return false;
  try {
    void fetch(API_ENDPOINTS.UNREAD_ACK, {
      method: "POST",
      keepalive: true,
      headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
      body: JSON.stringify(body),
    }).catch(() => {});
    return true;
  } catch {
    return false;
  }
}

const MARK_BY_TIME = new Set(["threads", "tasks", "calendar"]);

export async function markChannelAsRead(channelId: string): Promise<void> {
  const user = me();
  if (!user || !channelId || suspended.has(channelId)) return;
  const entryKey = `${user}-${channelId}`;
  const running = getServerState()._markChannelAsReadPromises[entryKey];
  if (running) {
    await running.catch(() => {});
    return;
  }
  const run = (async () => {
    const lastId = getLastMessageId(channelId);
    const { serverId, type } = channelMeta(channelId);
    updateChannelUnreadCount(channelId, 0, serverId);
    updateMentionCount(channelId, 0);
    if (lastId) setLocalReadState(channelId, lastId);
    const pointer = type && MARK_BY_TIME.has(type) ? null : (lastId ?? getServerState().localReadMessageIds[channelId] ?? null);
    try {
      if (!pointer) {
        await postMarkRead(channelId);
        return;
      }
      try {
        await postAck({ channelId, messageId: pointer, isDm: false, ...(serverId ? { serverId } : {}) });
      } catch (e) {
        if (!(e instanceof ApiError) || e.status < 400 || e.status >= 500 || e.status === 429) throw e;
        log.warn(`ACK refused (${e.status}) for channel ${channelId} message ${pointer} — marking read by timestamp`);
        await postMarkRead(channelId);
      }
    } catch (e) {
      log.error("Backend API error when marking channel as read:", e);
    }
  })();
  set({ _markChannelAsReadPromises: { ...getServerState()._markChannelAsReadPromises, [entryKey]: run } });
  try {
    await run;
  } finally {
    setTimeout(() => {
      const { [entryKey]: _done, ...rest } = getServerState()._markChannelAsReadPromises;
      set({ _markChannelAsReadPromises: rest });
    }, MARK_RELEASE_MS);
  }
}

// --- Channel acknowledgement debounce ---

export function scheduleChannelAck(channelId: string): void {
  if (!channelId || channelAckTimers.has(channelId)) return;
  channelAckTimers.set(
    channelId,
    setTimeout(() => {
      channelAckTimers.delete(channelId);
      void markChannelAsRead(channelId);
    }, CHANNEL_ACK_DELAY_MS),
  );
}

export function flushChannelAck(channelId: string): void {
  const t = channelAckTimers.get(channelId);
  if (!t) return;
  clearTimeout(t);
  channelAckTimers.delete(channelId);
  void markChannelAsRead(channelId);
}

/** Blur and hiding: every pending channel is marked now. */
export function flushAllChannelAcks(): void {
  for (const id of [...channelAckTimers.keys()]) flushChannelAck(id);
}

export const pendingChannelAcks = (): string[] => [...channelAckTimers.keys()];

/** The page is going away: each pending channel's ack leaves as a keep-alive request. */
export function sendChannelAcksOnUnload(): void {
  for (const [channelId, t] of channelAckTimers) {
    clearTimeout(t);
    const messageId = getLastMessageId(channelId) ?? getServerState().localReadMessageIds[channelId];
    const { serverId } = channelMeta(channelId);
    if (messageId) sendKeepaliveAck({ channelId, messageId, isDm: false, ...(serverId ? { serverId } : {}) });
  }
  channelAckTimers.clear();
}

// --- Conversation list ---

/** The direct count the conversation list shows, with a fallback from the last message's time. */
export function getDmUnreadDisplayCount(peer: string, lastMessageAt: string | null | undefined, lastSenderId: string | null | undefined, currentUserId: string | null | undefined): number {
  const s = getServerState();
  const stored = s.dmUnreadCounts[peer] ?? 0;
  if (stored > 0) return stored;
  if (!lastMessageAt || (lastSenderId && lastSenderId === currentUserId)) return 0;
  const readAt = s.lastReadAt[peer];
  if (!readAt) return s.readStatesHydrated ? 1 : 0;
  const last = Date.parse(lastMessageAt);
  const read = Date.parse(readAt);
  return Number.isFinite(last) && Number.isFinite(read) && last > read ? 1 : 0;
}
