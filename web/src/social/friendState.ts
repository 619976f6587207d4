// The friend store: friends, requests, blocks and the direct conversations, with every REST
// operation on them. Own changes show at once and are undone exactly when the call fails;
// operations resolve to { success, error } and never throw.
import { t } from "@lingui/core/macro";
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import type { QueryClient } from "@tanstack/react-query";
import { apiFetch } from "../core/api/apiFetch";
import { ApiError, apiErrorMessage } from "../core/api/apiError";
import { API_ENDPOINTS } from "../core/api/endpoints";
import { withQuery, withSegments } from "../core/api/paths";
import { createLogger } from "../core/logger";
import { createNonce } from "../core/nonce";
import { authState } from "../core/session/authState";
import { seedPresence } from "./presenceState";
import { conversationPreview } from "./conversationPreview";
import type {
  BlockedUser,
  ConversationsPagination,
  DmBlockState,
  DmConversation,
  FriendDetails,
  FriendRequest,
  Friendship,
  OpResult,
  RelationshipStatus,
  RequestDetails,
} from "./friendTypes";

const log = createLogger("Friends");

type Row = Record<string, unknown>;
type Answer = Row & { success?: boolean; message?: unknown; error?: unknown };

export type FriendFields = {
  friends: Friendship[];
  pendingRequests: FriendRequest[];
  sentRequests: FriendRequest[];
  blockedUsers: BlockedUser[];
  total: number;
  pendingRequestsTotal: number;
  sentRequestsTotal: number;
  blockedUsersTotal: number;
  searchResults: Row[];
  searchTotal: number;
  isLoading: boolean;
  error: string | null;
  conversations: DmConversation[];
  conversationsLoading: boolean;
  conversationsPagination: ConversationsPagination;
  dmBlockedBy: Record<string, true>;
};

export function initialFriendFields(): FriendFields {
  return {
    friends: [],
    pendingRequests: [],
    sentRequests: [],
    blockedUsers: [],
    total: 0,
    pendingRequestsTotal: 0,
    sentRequestsTotal: 0,
    blockedUsersTotal: 0,
    searchResults: [],
    searchTotal: 0,
    isLoading: false,
    error: null,
    conversations: [],
    conversationsLoading: false,
    conversationsPagination: { page: 1, limit: 20, total: 0, hasMore: true },
    dmBlockedBy: {},
  };
}

export const friendState = createStore<FriendFields>()(() => initialFriendFields());
export const getFriendState = (): FriendFields => friendState.getState();
const set = (patch: Partial<FriendFields> | ((s: FriendFields) => Partial<FriendFields>)): void => friendState.setState(patch);

/** Nonces of own operations still in flight: their gateway echo is dropped. */
export const pendingNonces = new Set<string>();

// Cross-area steps the store cannot take itself; app/wiring.ts fills them.
export type FriendHooks = {
  /** A user's profile (name, username, picture), for a conversation that arrived nameless. */
  fetchProfile: (userId: string) => Promise<{ name?: string | null; username?: string | null; avatarUrl?: string | null } | null>;
  /** A deleted conversation: its unread count cleared, read time stamped, cached messages dropped. */
  forgetConversation: (otherUserId: string) => void;
  queryClient: () => QueryClient | null;
};

async function profileByRest(userId: string): Promise<{ name?: string; username?: string; avatarUrl?: string } | null> {
  const res = await apiFetch<Answer>(withQuery(API_ENDPOINTS.USER_PROFILE, { userId }));
  const user = (obj(res?.user) ?? res) as Row;
  return { name: str(user.name) ?? str(user.displayName), username: str(user.username), avatarUrl: str(user.avatarUrl) };
}

export const friendHooks: FriendHooks = { fetchProfile: profileByRest, forgetConversation: () => {}, queryClient: () => null };

export function setFriendHooks(hooks: Partial<FriendHooks>): void {
  Object.assign(friendHooks, hooks);
}

// --- small readers -------------------------------------------------------------------------

function obj(v: unknown): Row | null {
  return v && typeof v === "object" && !Array.isArray(v) ? (v as Row) : null;
}
function str(v: unknown): string | undefined {
  return typeof v === "string" ? v : typeof v === "number" ? String(v) : undefined;
}
const list = (v: unknown): Row[] => (Array.isArray(v) ? v.filter((x): x is Row => !!obj(x)) : []);
const num = (v: unknown, d = 0): number => (typeof v === "number" && Number.isFinite(v) ? v : d);
const me = (): string | null => authState.getState().user?.id ?? null;
const nowIso = (): string => new Date().toISOString();
const NOT_SIGNED_IN = "User not authenticated";

function answerError(a: Answer | null | undefined, fallback: string): string {
  return str(a?.message) || str(a?.error) || fallback;
}

/** The text of a thrown call: the server's message when it sent one. */
function thrownError(e: unknown, fallback: string): string {
  if (e instanceof ApiError) {
    const body = obj(e.body);
    return str(body?.message) || str(body?.error) || apiErrorMessage(e, fallback);
  }
  return fallback;
}

function pickDetails(src: Row): FriendDetails {
  const out: FriendDetails = {};
  for (const k of ["name", "username", "avatarUrl", "statusType", "statusText", "statusEmoji", "lastSeen", "bio", "customStatus"] as const) {
    const v = str(src[k]);
    if (v !== undefined) out[k] = v;
  }
  if (typeof src.isOnline === "boolean") out.isOnline = src.isOnline;
  return out;
}

function requestDetails(row: Row, side: "sender" | "receiver"): RequestDetails {
  const nested = obj(row[side]);
  const flat = (k: string) => str(row[`${side}${k}`]);
  return {
    name: str(nested?.name) ?? str(nested?.displayName) ?? flat("Name") ?? "Unknown User",
    username: str(nested?.username) ?? flat("Username") ?? "unknown",
    avatarUrl: str(nested?.avatarUrl) ?? str(nested?.avatar) ?? flat("AvatarUrl") ?? "",
  };
}

export function friendshipFromRow(row: Row, ownId: string): Friendship {
  const friendId = str(row.userId) ?? str(row.friendId) ?? "";
  return {
    id: str(row.friendshipId) ?? "",
    userId: str(row.userId) ?? ownId,
    friendId,
    otherUserId: friendId,
    status: "friends",
    createdAt: str(row.createdAt),
    updatedAt: str(row.updatedAt),
    details: pickDetails(obj(row.profile) ?? row),
  };
}

/** A pending request's own fields, as lists and events carry them; callers add the people. */
export function requestFields(row: Row, id: string | undefined): FriendRequest {
  return {
    id: id ?? "",
    senderId: str(row.senderId) ?? "",
    receiverId: str(row.receiverId) ?? "",
    status: "pending",
    message: str(row.message) ?? "",
    createdAt: str(row.createdAt),
    updatedAt: str(row.updatedAt),
  };
}

function requestFromRow(row: Row, side: "sender" | "receiver"): FriendRequest {
  const r = requestFields(row, str(row.requestId) ?? str(row.id));
  if (side === "sender") r.senderDetails = requestDetails(row, "sender");
  else r.receiverDetails = requestDetails(row, "receiver");
  return r;
}

function blockedFromRow(row: Row): BlockedUser {
  return {
    id: str(row.id) ?? str(row.userId) ?? str(row.blockedUserId) ?? "",
    name: str(row.name) ?? str(row.displayName),
    username: str(row.username),
    avatarUrl: str(row.avatarUrl),
    blockedAt: str(row.blockedAt) ?? str(row.createdAt),
  };
}

export function conversationFromRow(row: Row): DmConversation | null {
  const other = obj(row.otherUser) ?? {};
  const id = str(row.otherUserId) ?? str(other.id);
  if (!id) return null;
  return {
    id,
    otherUserId: id,
    otherUser: {
      id,
      name: str(other.name) ?? str(other.displayName) ?? "Unknown User",
      username: str(other.username),
      avatarUrl: str(other.avatar) ?? str(other.avatarUrl),
      isOnline: typeof other.isOnline === "boolean" ? other.isOnline : undefined,
      statusType: str(other.statusType),
    },
    lastMessageAt: str(row.lastMessageAt),
    lastMessageId: str(row.lastMessageId),
    lastMessageContent: str(row.lastMessageContent),
    lastMessageAuthorId: str(row.lastMessageAuthorId),
  };
}

// --- presence seeds ------------------------------------------------------------------------

const LIVE = new Set(["online", "idle", "dnd"]);

/** What a friends row tells of its user's presence. */
export function friendPresenceSeed(f: Friendship, row: Row) {
  const src = obj(row.profile) ?? row;
  const statusType = str(src.statusType) ?? (src.isOnline === true ? "online" : "offline");
  const seed: Record<string, unknown> & { userId: string } = { userId: f.otherUserId, statusType, isOnline: LIVE.has(statusType) };
  for (const k of ["statusText", "statusEmoji", "lastSeen", "activityName", "activityAppId", "activityIconHash"]) {
    const v = src[k] ?? row[k];
    if (v !== undefined && v !== null) seed[k] = v;
  }
  if (seed.activityName !== undefined) seed.activityType = str(src.activityType ?? row.activityType) ?? "playing";
  return seed;
}

function conversationPresenceSeed(c: DmConversation) {
  const statusType = c.otherUser.statusType ?? (c.otherUser.isOnline ? "online" : "offline");
  return { userId: c.otherUserId, statusType, isOnline: LIVE.has(statusType) };
}

// --- list loads ----------------------------------------------------------------------------

type ListKind = "friends" | "pending" | "sent" | "blocked";
const inFlight = new Map<string, Promise<OpResult<Row>>>();
// Only one friends load and one incoming-requests load run: a newer one aborts the older.
const aborts: Partial<Record<ListKind, AbortController>> = {};
let loads = 0;

function beginLoad(): void {
  loads += 1;
  set({ isLoading: true });
}
function endLoad(): void {
  loads = Math.max(0, loads - 1);
  if (loads === 0) set({ isLoading: false });
}

/** A list load shared by key while it runs; `apply` writes the answer into the store. */
function sharedLoad(kind: ListKind, key: string, url: string, fallback: string, apply: (a: Answer, append: boolean) => Row, offset: number): Promise<OpResult<Row>> {
  if (!me()) return Promise.resolve({ success: false, error: NOT_SIGNED_IN });
  const running = inFlight.get(key);
  if (running) return running;
  let signal: AbortSignal | undefined;
  if (kind === "friends" || kind === "pending") {
    aborts[kind]?.abort();
    const ac = new AbortController();
    aborts[kind] = ac;
    signal = ac.signal;
  }
  const run = (async (): Promise<OpResult<Row>> => {
    beginLoad();
    try {
      const a = await apiFetch<Answer>(url, signal ? { signal } : {});
      if (signal?.aborted) return { success: false, error: "Request aborted" };
      if (!a || a.success === false) {
        const error = answerError(a, fallback);
        set({ error });
        return { success: false, error };
      }
      const out = apply(a, offset > 0);
      set({ error: null });
      return { success: true, ...out };
    } catch (e) {
      if (signal?.aborted || (e instanceof DOMException && e.name === "AbortError")) return { success: false, error: "Request aborted" };
      const error = thrownError(e, fallback);
      set({ error });
      return { success: false, error };
    } finally {
      inFlight.delete(key);
      if (signal && aborts[kind]?.signal === signal) delete aborts[kind];
      endLoad();
    }
  })();
  inFlight.set(key, run);
  return run;
}

const merge = <T>(old: T[], add: T[], append: boolean): T[] => (append ? [...old, ...add] : add);

export function getFriends(limit = 500, offset = 0): Promise<OpResult<Row>> {
  const url = withQuery(API_ENDPOINTS.FRIENDS_LIST, { limit, offset });
  return sharedLoad("friends", `friends:${limit}:${offset}`, url, t`Failed to fetch friends`, (a, append) => {
    const ownId = me() ?? "";
    const pairs = list(a.friends)
      .map((row) => ({ row, f: friendshipFromRow(row, ownId) }))
      .filter(({ f }) => f.otherUserId);
    const friends = pairs.map(({ f }) => f);
    set((s) => ({ friends: merge(s.friends, friends, append), total: num(a.total, friends.length) }));
    seedPresence(pairs.map(({ f, row }) => friendPresenceSeed(f, row)));
    return { friends, total: num(a.total, friends.length) };
  }, offset);
}

export function getPendingRequests(limit = 500, offset = 0): Promise<OpResult<Row>> {
  const url = withQuery(API_ENDPOINTS.FRIENDS_REQUESTS, { limit, offset });
  return sharedLoad("pending", `pending:${limit}:${offset}`, url, t`Failed to fetch pending requests`, (a, append) => {
    const requests = list(a.requests).map((r) => requestFromRow(r, "sender"));
    set((s) => ({ pendingRequests: merge(s.pendingRequests, requests, append), pendingRequestsTotal: num(a.total, requests.length) }));
    return { requests, total: num(a.total, requests.length) };
  }, offset);
}

export function getSentRequests(limit = 500, offset = 0): Promise<OpResult<Row>> {
  const url = withQuery(API_ENDPOINTS.FRIENDS_SENT_REQUESTS, { limit, offset });
  return sharedLoad("sent", `sent:${limit}:${offset}`, url, t`Failed to fetch sent requests`, (a, append) => {
    const requests = list(a.sent_requests ?? a.requests).map((r) => requestFromRow(r, "receiver"));
    set((s) => ({ sentRequests: merge(s.sentRequests, requests, append), sentRequestsTotal: num(a.total, requests.length) }));
    return { requests, total: num(a.total, requests.length) };
  }, offset);
}

export function getBlockedUsers(limit = 500, offset = 0, query?: string): Promise<OpResult<Row>> {
  const url = withQuery(API_ENDPOINTS.FRIENDS_BLOCKED_LIST, { limit, offset, query: query || undefined });
  return sharedLoad("blocked", `blocked:${limit}:${offset}:${query ?? ""}`, url, t`Failed to fetch blocked users`, (a, append) => {
    const blocked = list(a.blockedUsers ?? a.blocked_users ?? a.blocked).map(blockedFromRow).filter((b) => b.id);
    const total = num(a.count, num(a.total, blocked.length));
    set((s) => ({ blockedUsers: merge(s.blockedUsers, blocked, append), blockedUsersTotal: total }));
    return { blockedUsers: blocked, total };
  }, offset);
}

export async function searchUsers(query: string, limit = 25, offset = 0): Promise<OpResult<Row>> {
  if (!me()) return { success: false, error: NOT_SIGNED_IN };
  const fallback = t`Failed to search users`;
  beginLoad();
  try {
    const a = await apiFetch<Answer>(withQuery(API_ENDPOINTS.FRIENDS_SEARCH, { query, limit, offset }));
    if (!a || a.success === false) {
      const error = answerError(a, fallback);
      set({ error });
      return { success: false, error };
    }
    const users = list(a.users);
    set({ searchResults: users, searchTotal: num(a.total, users.length), error: null });
    return { success: true, users, total: num(a.total, users.length) };
  } catch (e) {
    const error = thrownError(e, fallback);
    set({ error });
    return { success: false, error };
  } finally {
    endLoad();
  }
}

/**
 * Loads the four lists side by side. Each list is replaced only by its own successful load:
 * one failure must not show the others, or itself, as empty.
 */
export async function loadAllRelationships(): Promise<OpResult> {
  try {
    const all = await Promise.all([getFriends(500, 0), getPendingRequests(500, 0), getSentRequests(500, 0), getBlockedUsers(500, 0)]);
    return all.every((r) => r.success) ? { success: true } : { success: false, error: t`Failed to load some relationship data` };
  } catch (e) {
    log.error("Loading relationships failed:", e);
    return { success: false, error: t`An unexpected error occurred while loading data` };
  }
}

export async function initializeFriendsData(): Promise<OpResult> {
  try {
    const all = await Promise.all([getFriends(), getPendingRequests(), getSentRequests(), getBlockedUsers()]);
    return all.every((r) => r.success) ? { success: true } : { success: false, error: t`Failed to load some friend data` };
  } catch (e) {
    log.error("Initializing friend data failed:", e);
    return { success: false, error: t`Failed to initialize friend data` };
  }
}

// --- optimistic changes --------------------------------------------------------------------

type Removed<T> = { at: number; item: T }[];

/** Splits a list into what stays and what left, with each leaver's place. */
function take<T>(items: readonly T[], leaves: (x: T) => boolean): { kept: T[]; removed: Removed<T> } {
  const kept: T[] = [];
  const removed: Removed<T> = [];
  items.forEach((item, at) => (leaves(item) ? removed.push({ at, item }) : kept.push(item)));
  return { kept, removed };
}

/** Puts removed entries back where they were (lists may have changed meanwhile). */
function restore<T>(items: readonly T[], removed: Removed<T>): T[] {
  const out = [...items];
  for (const { at, item } of removed) {
    if (out.includes(item)) continue;
    out.splice(Math.min(at, out.length), 0, item);
  }
  return out;
}

async function post(url: string, body: Row, fallback: string): Promise<OpResult<{ answer: Answer }>> {
  try {
    const a = await apiFetch<Answer>(url, { method: "POST", body });
    if (a && a.success === false) return { success: false, error: answerError(a, fallback) };
    return { success: true, answer: a ?? {} };
  } catch (e) {
    return { success: false, error: thrownError(e, fallback) };
  }
}

function normaliseDetails(d: Partial<RequestDetails> | null | undefined): RequestDetails | undefined {
  if (!d) return undefined;
  return { name: d.name || "Unknown User", username: d.username || "unknown", avatarUrl: d.avatarUrl || "" };
}

export async function sendFriendRequest(userId: string, message = "", details?: Partial<RequestDetails> | null): Promise<OpResult<{ request: FriendRequest }>> {
  const self = me();
  if (!self) return { success: false, error: NOT_SIGNED_IN };
  const nonce = createNonce();
  pendingNonces.add(nonce);
  const at = nowIso();
  const optimistic: FriendRequest = { id: nonce, senderId: self, receiverId: userId, status: "pending", message, createdAt: at, updatedAt: at, receiverDetails: normaliseDetails(details) };
  set((s) => ({ sentRequests: [...s.sentRequests, optimistic] }));
  const fallback = t`Failed to send friend request`;
  let error = fallback;
  try {
    const a = await apiFetch<Answer>(API_ENDPOINTS.FRIENDS_ADD, { method: "POST", body: { friendId: userId, message, nonce } });
    if (a && a.success !== false) {
      const got = obj(a.request) ?? {};
      const id = str(got.id) ?? nonce;
      let confirmed = optimistic;
      set((s) => {
        // The server's event may have brought the request already, without our nonce.
        if (id !== nonce && s.sentRequests.some((r) => r.id === id)) return { sentRequests: s.sentRequests.filter((r) => r.id !== nonce) };
        return {
          sentRequests: s.sentRequests.map((r) => {
            if (r.id !== nonce) return r;
            confirmed = {
              ...r,
              id,
              createdAt: str(got.createdAt) ?? r.createdAt,
              receiverDetails: r.receiverDetails ?? normaliseDetails(obj(got.receiverDetails) as Partial<RequestDetails> | null),
            };
            return confirmed;
          }),
        };
      });
      return { success: true, request: confirmed };
    }
    error = answerError(a, fallback);
  } catch (e) {
    error = e instanceof ApiError ? str(obj(e.body)?.message) || str(obj(e.body)?.error) || fallback : fallback;
  }
  pendingNonces.delete(nonce);
  set((s) => ({ sentRequests: s.sentRequests.filter((r) => r.id !== nonce) }));
  return { success: false, error };
}

async function answerRequest(senderId: string, url: string, fallback: string): Promise<OpResult> {
  if (!me()) return { success: false, error: NOT_SIGNED_IN };
  const nonce = createNonce();
  pendingNonces.add(nonce);
  const { kept, removed } = take(getFriendState().pendingRequests, (r) => r.senderId === senderId);
  set({ pendingRequests: kept });
  const r = await post(url, { senderId, nonce }, fallback);
  if (r.success) return { success: true };
  pendingNonces.delete(nonce);
  set((s) => ({ pendingRequests: restore(s.pendingRequests, removed) }));
  return { success: false, error: r.error };
}

export async function acceptFriendRequest(senderId: string): Promise<OpResult> {
  const r = await answerRequest(senderId, API_ENDPOINTS.FRIENDS_REQUESTS_ACCEPT, t`Failed to accept friend request`);
  if (r.success) void getFriends();
  return r;
}

export function rejectFriendRequest(senderId: string): Promise<OpResult> {
  return answerRequest(senderId, API_ENDPOINTS.FRIENDS_REQUESTS_REJECT, t`Failed to reject friend request`);
}

export async function cancelFriendRequest(receiverId: string): Promise<OpResult> {
  if (!me()) return { success: false, error: NOT_SIGNED_IN };
  const { kept, removed } = take(getFriendState().sentRequests, (r) => r.receiverId === receiverId);
  set({ sentRequests: kept });
  const r = await post(API_ENDPOINTS.FRIENDS_REQUESTS_CANCEL, { receiverId }, t`Failed to cancel friend request`);
  if (r.success) return { success: true };
  set((s) => ({ sentRequests: restore(s.sentRequests, removed) }));
  return { success: false, error: r.error };
}

export async function removeFriend(userId: string): Promise<OpResult> {
  if (!me()) return { success: false, error: NOT_SIGNED_IN };
  const nonce = createNonce();
  pendingNonces.add(nonce);
  const { kept, removed } = take(getFriendState().friends, (f) => f.otherUserId === userId);
  set({ friends: kept });
  const r = await post(API_ENDPOINTS.FRIENDS_REMOVE, { friendId: userId, nonce }, t`Failed to remove friend`);
  if (r.success) return { success: true };
  pendingNonces.delete(nonce);
  set((s) => ({ friends: restore(s.friends, removed) }));
  return { success: false, error: r.error };
}

export async function blockUser(userId: string): Promise<OpResult> {
  const self = me();
  if (!self) return { success: false, error: NOT_SIGNED_IN };
  const { kept, removed } = take(getFriendState().friends, (f) => f.otherUserId === userId);
  const at = nowIso();
  const entry: BlockedUser = { id: userId, userId: self, friendId: userId, status: "blocked", blockedBy: self, createdAt: at, updatedAt: at };
  set((s) => ({ friends: kept, blockedUsers: [...s.blockedUsers, entry] }));
  const r = await post(API_ENDPOINTS.FRIENDS_BLOCK, { userId }, t`Failed to block user`);
  if (r.success) return { success: true };
  set((s) => ({ friends: restore(s.friends, removed), blockedUsers: s.blockedUsers.filter((b) => b !== entry) }));
  return { success: false, error: r.error };
}

export async function unblockUser(userId: string): Promise<OpResult> {
  if (!me()) return { success: false, error: NOT_SIGNED_IN };
  const { kept, removed } = take(getFriendState().blockedUsers, (b) => b.id === userId || b.friendId === userId);
  set({ blockedUsers: kept });
  const r = await post(API_ENDPOINTS.FRIENDS_UNBLOCK, { userId }, t`Failed to unblock user`);
  if (r.success) return { success: true };
  set((s) => ({ blockedUsers: restore(s.blockedUsers, removed) }));
  return { success: false, error: r.error };
}

// --- relationship lookups ------------------------------------------------------------------

const STATUSES = new Set<RelationshipStatus>(["friends", "self", "pending", "sent", "blocked", "blocked_by", "none"]);

export async function getFriendshipStatus(userId: string): Promise<RelationshipStatus> {
  if (!me() || !userId) return "none";
  try {
    const a = await apiFetch<Answer>(withSegments(API_ENDPOINTS.FRIENDS_STATUS, userId));
    if (!a || a.success === false) return "none";
    const status = str(a.status) as RelationshipStatus | undefined;
    const known = status && STATUSES.has(status) ? status : "none";
    if (known === "blocked_by") markDmBlockedBy(userId);
    else clearDmBlockedBy(userId);
    return known;
  } catch {
    return "none";
  }
}

async function lookupList(url: string, key: string, fallback: string): Promise<OpResult<{ items: Row[] }> & { items: Row[] }> {
  if (!me()) return { success: false, error: NOT_SIGNED_IN, items: [] };
  try {
    const a = await apiFetch<Answer>(url);
    if (!a || a.success === false) return { success: false, error: answerError(a, fallback), items: [] };
    return { success: true, items: list(a[key]) };
  } catch (e) {
    return { success: false, error: thrownError(e, fallback), items: [] };
  }
}

export const getMutualFriends = (userId: string) =>
  lookupList(withSegments(API_ENDPOINTS.FRIENDS_MUTUAL, userId), "mutual_friends", t`Failed to get mutual friends`);
export const getMutualServers = (userId: string) =>
  lookupList(withSegments(API_ENDPOINTS.FRIENDS_MUTUAL_SERVERS, userId), "mutual_servers", t`Failed to get mutual servers`);

// --- blocks as seen from a conversation ----------------------------------------------------

export function getDmBlockState(userId: string): DmBlockState {
  const self = me();
  const s = getFriendState();
  for (const b of s.blockedUsers) {
    if (b.blockedBy) {
      const pair = (b.userId === self && b.friendId === userId) || (b.userId === userId && b.friendId === self);
      if (pair) return b.blockedBy === self ? "blocked_by_me" : "blocked_by_them";
    } else if (b.id === userId) return "blocked_by_me";
  }
  return s.dmBlockedBy[userId] ? "blocked_by_them" : null;
}

export function markDmBlockedBy(userId: string): void {
  if (!userId || getFriendState().dmBlockedBy[userId]) return;
  set((s) => ({ dmBlockedBy: { ...s.dmBlockedBy, [userId]: true } }));
}

export function clearDmBlockedBy(userId: string): void {
  if (!getFriendState().dmBlockedBy[userId]) return;
  set((s) => {
    const { [userId]: _gone, ...rest } = s.dmBlockedBy;
    return { dmBlockedBy: rest };
  });
}

// --- conversations -------------------------------------------------------------------------

/** A page is complete, and another may follow, when it is full and the total reaches past it. */
export function pageHasMore(rows: number, page: number, limit: number, total: number): boolean {
  return rows === limit && page * limit < total;
}

export async function getConversations(page = 1, limit = 20, reset = false): Promise<OpResult<{ conversations: DmConversation[]; pagination: ConversationsPagination }>> {
  if (!me()) return { success: false, error: NOT_SIGNED_IN };
  if (reset) {
    page = 1;
    set({ conversations: [], conversationsPagination: { page: 1, limit, total: 0, hasMore: true } });
  }
  set({ conversationsLoading: true });
  const fallback = t`Failed to fetch conversations`;
  try {
    const a = await apiFetch<Answer>(withQuery(API_ENDPOINTS.DM_CONVERSATIONS, { page, limit }));
    if (!a || a.success === false) return { success: false, error: answerError(a, fallback) };
    const rows = list(a.conversations);
    const conversations = rows.map(conversationFromRow).filter((c): c is DmConversation => !!c);
    const p = obj(a.pagination) ?? {};
    const pagination: ConversationsPagination = {
      page: num(p.page, page),
      limit: num(p.limit, limit),
      total: num(p.total, conversations.length),
      hasMore: false,
    };
    pagination.hasMore = pageHasMore(rows.length, pagination.page, pagination.limit, pagination.total);
    set((s) => {
      if (pagination.page <= 1) return { conversations, conversationsPagination: pagination };
      // A conversation a new message moved up is already listed: it stays where it is.
      const seen = new Set(s.conversations.map((c) => c.otherUserId));
      return { conversations: [...s.conversations, ...conversations.filter((c) => !seen.has(c.otherUserId))], conversationsPagination: pagination };
    });
    seedPresence(conversations.map(conversationPresenceSeed));
    return { success: true, conversations, pagination };
  } catch (e) {
    return { success: false, error: thrownError(e, fallback) };
  } finally {
    set({ conversationsLoading: false });
  }
}

type PreviewMessage = Parameters<typeof conversationPreview>[0] & {
  id?: string;
  createdAt?: string;
  timestamp?: string;
  authorId?: string;
  senderId?: string;
  senderName?: string;
  senderAvatar?: string | null;
};

const timeOf = (iso: string | undefined): number => (iso ? Date.parse(iso) : NaN);

/** Every direct message received or sent moves its conversation to the top with its preview. */
export function updateConversationLastMessage(otherUserId: string, message: PreviewMessage): void {
  if (!otherUserId || !message) return;
  const existing = getFriendState().conversations.find((c) => c.otherUserId === otherUserId);
  const sentAt = message.createdAt ?? message.timestamp;
  const at = Number.isFinite(timeOf(sentAt)) ? new Date(timeOf(sentAt)).toISOString() : nowIso();
  if (existing && Number.isFinite(timeOf(existing.lastMessageAt)) && timeOf(at) < timeOf(existing.lastMessageAt)) return;
  const fields = {
    lastMessageAt: at,
    lastMessageId: message.id,
    lastMessageContent: conversationPreview(message),
    lastMessageAuthorId: message.authorId ?? message.senderId,
  };
  if (existing) {
    set((s) => ({ conversations: [{ ...existing, ...fields }, ...s.conversations.filter((c) => c.otherUserId !== otherUserId)] }));
    return;
  }
  // An own message names its sender, the user themself: the conversation waits for the peer's profile.
  const fromPeer = (message.authorId ?? message.senderId) === otherUserId;
  const senderName = fromPeer ? message.senderName?.trim() || undefined : undefined;
  const created: DmConversation = {
    id: otherUserId,
    otherUserId,
    otherUser: { id: otherUserId, name: senderName ?? "User", avatarUrl: fromPeer ? message.senderAvatar || undefined : undefined },
    ...fields,
  };
  set((s) => ({ conversations: [created, ...s.conversations] }));
  if (senderName) return;
  void friendHooks
    .fetchProfile(otherUserId)
    .then((p) => {
      if (!p) return;
      set((s) => ({
        conversations: s.conversations.map((c) =>
          c.otherUserId !== otherUserId
            ? c
            : {
                ...c,
                otherUser: {
                  ...c.otherUser,
                  name: p.name || p.username || c.otherUser.name,
                  username: p.username || c.otherUser.username,
                  avatarUrl: p.avatarUrl || c.otherUser.avatarUrl,
                },
              },
        ),
      }));
    })
    .catch((e: unknown) => log.warn("Profile lookup for a new conversation failed:", e));
}

export function applyDmConversationDeletion(otherUserId: string, queryCache: QueryClient | null = friendHooks.queryClient()): void {
  set((s) => ({ conversations: s.conversations.filter((c) => c.otherUserId !== otherUserId) }));
  try {
    friendHooks.forgetConversation(otherUserId);
  } catch (e) {
    log.warn("Forgetting a deleted conversation failed:", e);
  }
  void queryCache?.invalidateQueries({ queryKey: ["userData", "dms"] });
}

export async function deleteDmConversation(userId: string): Promise<OpResult> {
  if (!me()) return { success: false, error: NOT_SIGNED_IN };
  const fallback = t`Failed to delete conversation`;
  try {
    const a = await apiFetch<Answer>(API_ENDPOINTS.DM_DELETE_CONVERSATION(userId), { method: "DELETE" });
    if (a && a.success === false) return { success: false, error: answerError(a, fallback) };
  } catch (e) {
    return { success: false, error: thrownError(e, fallback) };
  }
  applyDmConversationDeletion(userId);
  return { success: true };
}

// --- lifecycle -----------------------------------------------------------------------------

export function resetFriendState(): void {
  for (const ac of Object.values(aborts)) ac?.abort();
  for (const k of Object.keys(aborts) as ListKind[]) delete aborts[k];
  inFlight.clear();
  pendingNonces.clear();
  loads = 0;
  friendState.setState(initialFriendFields(), true);
}

const operations = {
  getFriends,
  getPendingRequests,
  getSentRequests,
  getBlockedUsers,
  searchUsers,
  sendFriendRequest,
  acceptFriendRequest,
  rejectFriendRequest,
  cancelFriendRequest,
  removeFriend,
  blockUser,
  unblockUser,
  getFriendshipStatus,
  getMutualFriends,
  getMutualServers,
  getConversations,
  deleteDmConversation,
  loadAllRelationships,
  initializeFriendsData,
  updateConversationLastMessage,
  applyDmConversationDeletion,
  resetFriendState,
  getDmBlockState,
  markDmBlockedBy,
  clearDmBlockedBy,
  pendingNonces,
};

export type FriendStore = FriendFields & typeof operations;

/** The store's fields and operations, for views. */
export function useFriendStore<T>(selector: (s: FriendStore) => T): T {
  return useStore(friendState, (s) => selector(storeView(s)));
}

// One view object per state, so a selector that returns the whole store stays stable.
let viewOf: FriendFields | null = null;
let view: FriendStore | null = null;
function storeView(s: FriendFields): FriendStore {
  if (s !== viewOf || !view) [viewOf, view] = [s, { ...s, ...operations }];
  return view;
}
