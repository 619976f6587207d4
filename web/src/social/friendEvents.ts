// Processors for friends and direct conversations: requests, friendships, blocks and
// conversation deletions pushed by the gateway. Echoes of own changes (their nonce is
// still pending) are dropped.
import type { QueryClient } from "@tanstack/react-query";
import type { RouterContext } from "../core/gateway/eventRouter";
import type { OwnerProcessors } from "../core/gateway/routingTable";
import { applyDmConversationDeletion, friendState, markDmBlockedBy, clearDmBlockedBy, pendingNonces, requestFields } from "./friendState";
import type { BlockedUser, FriendRequest, Friendship, RequestDetails } from "./friendTypes";

type Row = Record<string, unknown>;

const obj = (v: unknown): Row | null => (v && typeof v === "object" && !Array.isArray(v) ? (v as Row) : null);
const str = (v: unknown): string | undefined => (typeof v === "string" ? v : typeof v === "number" ? String(v) : undefined);

type Key = "friends" | "pending" | "sent" | "blocked";

function invalidate(qc: QueryClient | null, keys: readonly Key[], otherUserId?: string): void {
  if (!qc) return;
  for (const k of keys) void qc.invalidateQueries({ queryKey: ["relationships", k] });
  if (otherUserId) void qc.invalidateQueries({ queryKey: ["relationships", "status", otherUserId] });
}

/** An own action's echo: dropped, and its nonce forgotten. */
function isEcho(p: Row): boolean {
  const nonce = str(p.nonce);
  if (!nonce || !pendingNonces.has(nonce)) return false;
  pendingNonces.delete(nonce);
  return true;
}

function details(v: unknown): RequestDetails {
  const d = obj(v) ?? {};
  return { name: str(d.name) || "Unknown User", username: str(d.username) || "unknown", avatarUrl: str(d.avatarUrl) || "" };
}

function requestOf(p: Row): FriendRequest {
  return {
    ...requestFields(p, str(p.id)),
    ...(p.senderDetails ? { senderDetails: details(p.senderDetails) } : {}),
    ...(p.receiverDetails ? { receiverDetails: details(p.receiverDetails) } : {}),
  };
}

function payloadOf(payload: unknown, ctx: RouterContext): { p: Row; self: string } | null {
  const p = obj(payload);
  if (!p || !ctx.userId || isEcho(p)) return null;
  return { p, self: ctx.userId };
}

function requestCreate(payload: unknown, ctx: RouterContext): void {
  const got = payloadOf(payload, ctx);
  if (!got || str(got.p.status) !== "pending") return;
  const r = requestOf(got.p);
  if (!r.id) return;
  const s = friendState.getState();
  if (r.receiverId === got.self) {
    if (!s.pendingRequests.some((x) => x.id === r.id)) friendState.setState({ pendingRequests: [...s.pendingRequests, r] });
    invalidate(ctx.queryClient, ["pending"], r.senderId);
  } else if (r.senderId === got.self) {
    if (!s.sentRequests.some((x) => x.id === r.id)) friendState.setState({ sentRequests: [...s.sentRequests, r] });
    invalidate(ctx.queryClient, ["sent"], r.receiverId);
  }
}

function requestGone(keys: readonly Key[]) {
  return (payload: unknown, ctx: RouterContext): void => {
    const got = payloadOf(payload, ctx);
    if (!got) return;
    const id = str(got.p.id);
    const { senderId, receiverId } = requestOf(got.p);
    if (id) {
      friendState.setState((s) => ({
        pendingRequests: s.pendingRequests.filter((r) => r.id !== id),
        sentRequests: s.sentRequests.filter((r) => r.id !== id),
      }));
    }
    invalidate(ctx.queryClient, keys, senderId === got.self ? receiverId : senderId);
  };
}

function friendAdd(payload: unknown, ctx: RouterContext): void {
  const got = payloadOf(payload, ctx);
  if (!got) return;
  const { p, self } = got;
  const userId = str(p.userId) ?? "";
  const friendId = str(p.friendId) ?? "";
  if (userId !== self && friendId !== self) return;
  const other = userId === self ? friendId : userId;
  if (!other) return;
  const status = str(p.status);
  if (status === "friends") {
    const s = friendState.getState();
    if (!s.friends.some((f) => f.otherUserId === other)) {
      const f: Friendship = {
        id: str(p.id) ?? "",
        userId,
        friendId,
        otherUserId: other,
        status: "friends",
        createdAt: str(p.createdAt),
        updatedAt: str(p.updatedAt),
        details: (obj(p.details) ?? {}) as Friendship["details"],
      };
      friendState.setState({ friends: [...s.friends, f] });
    }
    invalidate(ctx.queryClient, ["friends"], other);
    return;
  }
  if (status !== "blocked") return;
  const s = friendState.getState();
  let blockedUsers = s.blockedUsers;
  if (userId === self) {
    if (!blockedUsers.some((b) => b.id === other)) {
      const entry: BlockedUser = { id: other, userId, friendId, status: "blocked", blockedBy: userId, createdAt: str(p.createdAt), updatedAt: str(p.updatedAt) };
      blockedUsers = [...blockedUsers, entry];
    }
  } else markDmBlockedBy(userId);
  const between = (r: FriendRequest) => r.senderId === other || r.receiverId === other;
  friendState.setState((now) => ({
    blockedUsers,
    friends: now.friends.filter((f) => f.otherUserId !== other && f.otherUserId !== userId && f.otherUserId !== friendId),
    pendingRequests: now.pendingRequests.filter((r) => !between(r)),
    sentRequests: now.sentRequests.filter((r) => !between(r)),
  }));
  invalidate(ctx.queryClient, ["friends", "blocked", "pending", "sent"], other);
}

function friendRemove(payload: unknown, ctx: RouterContext): void {
  const got = payloadOf(payload, ctx);
  if (!got) return;
  const { p, self } = got;
  const userId = str(p.userId) ?? "";
  const friendId = str(p.friendId) ?? "";
  const other = userId === self ? friendId : userId;
  if (!other) return;
  const id = str(p.id);
  if (str(p.status) === "blocked") {
    // Only the unblocker's own block goes: with blocks both ways, the other one stays.
    const lifted = (b: BlockedUser) => (b.id === other || (!!id && b.id === id)) && (b.blockedBy ? b.blockedBy === userId : userId === self);
    friendState.setState((s) => ({ blockedUsers: s.blockedUsers.filter((b) => !lifted(b)) }));
    if (userId === other) clearDmBlockedBy(other);
    invalidate(ctx.queryClient, ["blocked"], other);
    return;
  }
  friendState.setState((s) => ({
    friends: s.friends.filter((f) => f.otherUserId !== other && f.userId !== other && f.friendId !== other),
    blockedUsers: id ? s.blockedUsers.filter((b) => b.id !== id) : s.blockedUsers,
  }));
  invalidate(ctx.queryClient, ["friends", "blocked"], other);
}

function conversationDelete(payload: unknown, ctx: RouterContext): void {
  const p = obj(payload);
  const other = str(p?.otherUserId);
  if (!p || !other || isEcho(p)) return;
  applyDmConversationDeletion(other, ctx.queryClient);
}

export const friendProcessors: OwnerProcessors = {
  friends: {
    DM_CONVERSATION_DELETE: conversationDelete,
    FRIEND_REQUEST_CREATE: requestCreate,
    FRIEND_REQUEST_ACCEPT: requestGone(["friends", "pending", "sent"]),
    FRIEND_REQUEST_DECLINE: requestGone(["pending", "sent"]),
    FRIEND_ADD: friendAdd,
    FRIEND_REMOVE: friendRemove,
  },
};
