// Friends, requests, blocks and direct conversations over the seeded world. The state lives
// in the model (so a reset restores the seed); every change is told to both sides.
import { bearerUser, unauthorized } from "./auth.mjs";
import { directConversations } from "./messages.mjs";
import { publicProfile, presenceOf, tellBoth } from "../gateway/social.mjs";
import { deliverToUser } from "../gateway/realtime.mjs";
import { socialSeed } from "../fixtures/social.mjs";

const SEED_AT = "2026-12-01T12:00:00.000Z";
const MAX_LIMIT = 500;

function build(world) {
  let n = 0;
  const id = (p) => `${p}_${(++n).toString(36).padStart(4, "0")}`;
  return {
    friendships: [...world.friendships, ...socialSeed.friends].map(({ a, b }) => ({ id: id("fs"), a, b, at: SEED_AT })),
    requests: [...world.friendRequests.map((r) => ({ ...r, message: "" })), ...socialSeed.requests].map((r) => ({ id: id("fr"), ...r, at: SEED_AT })),
    blocks: socialSeed.blocks.map((b) => ({ ...b, at: SEED_AT })),
    // user → peer → time the user deleted the conversation on their side
    hidden: {},
    // users whose direct messages only friends may start
    friendsOnlyDms: new Set(),
    next: id,
  };
}

export function socialState(ctx) {
  ctx.model.social ??= build(ctx.world);
  return ctx.model.social;
}

const refuse = (status, message, type) => ({ status, body: { success: false, message, ...(type ? { type } : {}) } });
const pageOf = (query) => {
  const limit = Math.max(1, Math.min(MAX_LIMIT, Number(query.get("limit")) || 50));
  const offset = Math.max(0, Number(query.get("offset")) || 0);
  return { limit, offset };
};

export function register(ctx) {
  const { app } = ctx;
  const st = () => socialState(ctx);
  const userOf = (id) => ctx.world.users.find((u) => u.id === id) ?? null;
  const friendsOf = (me) => st().friendships.filter((f) => f.a === me || f.b === me);
  const areFriends = (x, y) => st().friendships.some((f) => (f.a === x && f.b === y) || (f.a === y && f.b === x));
  const blocked = (by, user) => st().blocks.some((b) => b.by === by && b.user === user);
  const requestBetween = (from, to) => st().requests.find((r) => r.from === from && r.to === to);
  const side = (u) => ({ name: u.displayName, username: u.username, avatarUrl: u.avatarUrl || "" });

  const signedIn = (fn) => (r) => {
    const user = bearerUser(ctx, r.req);
    if (!user) return unauthorized;
    return fn({ ...r, user, b: r.body && typeof r.body === "object" ? r.body : {} });
  };

  const requestWire = (r) => {
    const from = userOf(r.from);
    const to = userOf(r.to);
    return { id: r.id, requestId: r.id, senderId: r.from, receiverId: r.to, status: "pending", message: r.message ?? "", createdAt: r.at, updatedAt: r.at, sender: side(from), receiver: side(to), senderDetails: side(from), receiverDetails: side(to) };
  };

  ctx.dmSendRefusal = (fromId, toId) => {
    if (blocked(fromId, toId)) return refuse(403, "You have blocked this user.", "blocked_by_sender");
    if (blocked(toId, fromId)) return refuse(403, "This user has blocked you.", "blocked_by_receiver");
    if (st().friendsOnlyDms.has(toId) && !areFriends(fromId, toId)) return refuse(403, "This user only accepts direct messages from friends.", "dm_privacy_blocked");
    return null;
  };

  app.get("/friends/list", signedIn(({ user, query }) => {
    const { limit, offset } = pageOf(query);
    const all = friendsOf(user.id).map((f) => {
      const other = userOf(f.a === user.id ? f.b : f.a);
      const profile = publicProfile(ctx, other);
      return { friendshipId: f.id, userId: other.id, status: "friends", createdAt: f.at, updatedAt: f.at, profile, ...presenceOf(ctx, other.id) };
    });
    return { success: true, friends: all.slice(offset, offset + limit), total: all.length, limit, offset };
  }));

  app.get("/friends/requests", signedIn(({ user, query }) => {
    const { limit, offset } = pageOf(query);
    const all = st().requests.filter((r) => r.to === user.id).map(requestWire);
    return { success: true, requests: all.slice(offset, offset + limit), total: all.length };
  }));

  app.get("/friends/sent-requests", signedIn(({ user, query }) => {
    const { limit, offset } = pageOf(query);
    const all = st().requests.filter((r) => r.from === user.id).map(requestWire);
    return { success: true, sent_requests: all.slice(offset, offset + limit), total: all.length };
  }));

  app.get("/friends/blocked", signedIn(({ user, query }) => {
    const { limit, offset } = pageOf(query);
    const q = (query.get("query") ?? "").trim().toLowerCase();
    const all = st().blocks
      .filter((b) => b.by === user.id)
      .map((b) => ({ u: userOf(b.user), at: b.at }))
      .filter(({ u }) => u && (!q || u.username.includes(q) || u.displayName.toLowerCase().includes(q)))
      .map(({ u, at }) => ({ id: u.id, name: u.displayName, username: u.username, avatarUrl: u.avatarUrl || "", blockedAt: at }));
    return { success: true, blockedUsers: all.slice(offset, offset + limit), count: all.length };
  }));

  app.get("/friends/search", signedIn(({ user, query }) => {
    const { limit, offset } = pageOf(query);
    const q = (query.get("query") ?? "").trim().toLowerCase();
    if (!q) return { success: true, users: [], total: 0 };
    const all = ctx.world.users
      .filter((u) => u.id !== user.id && !blocked(u.id, user.id) && (u.username.includes(q) || u.displayName.toLowerCase().includes(q)))
      .map((u) => ({ userId: u.id, ...publicProfile(ctx, u) }));
    return { success: true, users: all.slice(offset, offset + limit), total: all.length };
  }));

  app.post("/friends/add", signedIn(({ user, b }) => {
    const other = userOf(String(b.friendId ?? ""));
    if (!other) return refuse(404, "User not found");
    if (other.id === user.id) return refuse(400, "You cannot add yourself as a friend");
    if (areFriends(user.id, other.id)) return refuse(400, "You are already friends with this user");
    if (blocked(user.id, other.id)) return refuse(403, "You have blocked this user");
    if (blocked(other.id, user.id)) return refuse(403, "You cannot send a friend request to this user");
    if (requestBetween(user.id, other.id)) return refuse(400, "Friend request already sent");
    const nonce = typeof b.nonce === "string" ? b.nonce : undefined;
    const r = { id: st().next("fr"), from: user.id, to: other.id, message: String(b.message ?? "").slice(0, 500), at: new Date().toISOString() };
    st().requests.push(r);
    tellBoth(ctx, [user.id, other.id], "FRIEND_REQUEST_CREATE", { ...requestWire(r), ...(nonce ? { nonce } : {}) });
    for (const fn of ctx.friendEvents ?? []) fn("request", r);
    return { success: true, request: { id: r.id, createdAt: r.at, receiverDetails: side(other) } };
  }));

  const answer = (accept) => signedIn(({ user, b }) => {
    const r = requestBetween(String(b.senderId ?? ""), user.id);
    if (!r) return refuse(404, "Friend request not found");
    const nonce = typeof b.nonce === "string" ? { nonce: b.nonce } : {};
    st().requests.splice(st().requests.indexOf(r), 1);
    const pair = [r.from, r.to];
    if (!accept) {
      tellBoth(ctx, pair, "FRIEND_REQUEST_DECLINE", { id: r.id, senderId: r.from, receiverId: r.to, status: "declined", ...nonce });
      return { success: true };
    }
    // A request the other way is settled by the friendship too.
    const back = requestBetween(r.to, r.from);
    if (back) st().requests.splice(st().requests.indexOf(back), 1);
    const f = { id: st().next("fs"), a: r.from, b: r.to, at: new Date().toISOString() };
    st().friendships.push(f);
    tellBoth(ctx, pair, "FRIEND_REQUEST_ACCEPT", { id: r.id, senderId: r.from, receiverId: r.to, status: "accepted", ...nonce });
    for (const fn of ctx.friendEvents ?? []) fn("accept", r);
    tellBoth(ctx, pair, "FRIEND_ADD", { id: f.id, userId: r.from, friendId: r.to, status: "friends", createdAt: f.at, updatedAt: f.at, ...nonce }, (u) => ({
      details: publicProfile(ctx, userOf(u === r.from ? r.to : r.from)),
    }));
    return { success: true };
  });
  app.post("/friends/requests/accept", answer(true));
  app.post("/friends/requests/reject", answer(false));

  app.post("/friends/requests/cancel", signedIn(({ user, b }) => {
    const r = requestBetween(user.id, String(b.receiverId ?? ""));
    if (!r) return refuse(404, "Friend request not found");
    st().requests.splice(st().requests.indexOf(r), 1);
    tellBoth(ctx, [r.from, r.to], "FRIEND_REQUEST_DECLINE", { id: r.id, senderId: r.from, receiverId: r.to, status: "cancelled" });
    return { success: true };
  }));

  app.post("/friends/remove", signedIn(({ user, b }) => {
    const otherId = String(b.friendId ?? "");
    const f = st().friendships.find((x) => (x.a === user.id && x.b === otherId) || (x.b === user.id && x.a === otherId));
    if (!f) return refuse(404, "Friendship not found");
    st().friendships.splice(st().friendships.indexOf(f), 1);
    const nonce = typeof b.nonce === "string" ? { nonce: b.nonce } : {};
    tellBoth(ctx, [user.id, otherId], "FRIEND_REMOVE", { id: f.id, userId: user.id, friendId: otherId, status: "removed", ...nonce });
    return { success: true };
  }));

  app.post("/friends/block", signedIn(({ user, b }) => {
    const other = userOf(String(b.userId ?? ""));
    if (!other || other.id === user.id) return refuse(404, "User not found");
    if (blocked(user.id, other.id)) return refuse(400, "User is already blocked");
    const at = new Date().toISOString();
    st().blocks.push({ by: user.id, user: other.id, at });
    const s = st();
    s.friendships = s.friendships.filter((f) => !((f.a === user.id && f.b === other.id) || (f.b === user.id && f.a === other.id)));
    s.requests = s.requests.filter((r) => !((r.from === user.id && r.to === other.id) || (r.to === user.id && r.from === other.id)));
    tellBoth(ctx, [user.id, other.id], "FRIEND_ADD", { id: `${user.id}:${other.id}`, userId: user.id, friendId: other.id, status: "blocked", createdAt: at, updatedAt: at });
    return { success: true };
  }));

  app.post("/friends/unblock", signedIn(({ user, b }) => {
    const otherId = String(b.userId ?? "");
    const at = st().blocks.findIndex((x) => x.by === user.id && x.user === otherId);
    if (at < 0) return refuse(404, "User is not blocked");
    st().blocks.splice(at, 1);
    tellBoth(ctx, [user.id, otherId], "FRIEND_REMOVE", { id: `${user.id}:${otherId}`, userId: user.id, friendId: otherId, status: "blocked" });
    return { success: true };
  }));

  app.get("/friends/status/:userId", signedIn(({ user, params }) => {
    const o = params.userId;
    const status = o === user.id ? "self"
      : blocked(user.id, o) ? "blocked"
      : blocked(o, user.id) ? "blocked_by"
      : areFriends(user.id, o) ? "friends"
      : requestBetween(o, user.id) ? "pending"
      : requestBetween(user.id, o) ? "sent" : "none";
    return { success: true, status };
  }));

  app.get("/friends/mutual/:userId", signedIn(({ user, params }) => {
    const mine = new Set(friendsOf(user.id).map((f) => (f.a === user.id ? f.b : f.a)));
    const theirs = friendsOf(params.userId).map((f) => (f.a === params.userId ? f.b : f.a)).filter((id) => mine.has(id));
    const mutual = theirs.map((id) => publicProfile(ctx, userOf(id)));
    return { success: true, mutual_friends: mutual, mutualFriends: mutual };
  }));

  app.get("/friends/mutual-servers/:userId", signedIn(({ user, params }) => {
    const shared = ctx.world.servers.filter((s) => s.members.some((m) => m.userId === user.id) && s.members.some((m) => m.userId === params.userId));
    const servers = shared.map((s) => ({ id: s.id, name: s.name, icon: s.icon || null }));
    return { success: true, mutual_servers: servers, mutualServers: servers };
  }));

  app.get("/api/dm/conversations", signedIn(({ user, query }) => {
    const limit = Math.max(1, Math.min(100, Number(query.get("limit")) || 20));
    const page = Math.max(1, Math.floor(Number(query.get("page")) || 1));
    const hidden = st().hidden[user.id] ?? {};
    const all = directConversations(ctx, user.id)
      .map(({ peerId, list }) => ({ peerId, last: list.at(-1) }))
      // A deleted conversation comes back with the next message.
      .filter(({ peerId, last }) => userOf(peerId) && !(hidden[peerId] >= last.ms))
      .sort((x, y) => y.last.ms - x.last.ms)
      .map(({ peerId, last }) => {
        const u = userOf(peerId);
        const p = publicProfile(ctx, u);
        return {
          otherUserId: peerId,
          otherUser: { id: peerId, name: u.displayName, username: u.username, avatar: u.avatarUrl || null, isOnline: p.isOnline, statusType: p.statusType },
          lastMessageAt: last.createdAt, lastMessageId: last.id, lastMessageContent: last.content, lastMessageAuthorId: last.senderId,
        };
      });
    return { success: true, conversations: all.slice((page - 1) * limit, page * limit), pagination: { page, limit, total: all.length } };
  }));

  app.delete("/api/dm/:id/conversation", signedIn(({ user, params }) => {
    if (!userOf(params.id) || params.id === user.id) return refuse(404, "Conversation not found");
    (st().hidden[user.id] ??= {})[params.id] = Date.now();
    // Only the user's own side, on each of their devices.
    deliverToUser(ctx, user.id, "DM_CONVERSATION_DELETE", { otherUserId: params.id });
    return { success: true };
  }));

  // Reports about a person go to the safety team; they are only recorded here.
  app.post("/api/reports/user", signedIn(({ user, b }) => {
    const target = typeof b.targetUserId === "string" ? b.targetUserId : "";
    const category = typeof b.category === "string" ? b.category : "";
    const description = typeof b.description === "string" ? b.description : "";
    if (!target || !category) return refuse(400, "A person and a reason are required");
    if (!REPORT_CATEGORIES.has(category)) return refuse(400, "Unknown report reason");
    if (description.length > REPORT_DESCRIPTION_MAX) return refuse(400, "The description is too long");
    if (!userOf(target)) return refuse(404, "User not found");
    (ctx.model.userReports ??= []).push({ by: user.id, targetUserId: target, category, description, at: new Date().toISOString() });
    return { success: true, message: "Report submitted" };
  }));
}

const REPORT_CATEGORIES = new Set(["harassment", "spam", "inappropriate_profile", "underage", "impersonation", "threats", "nsfw_abuse", "other"]);
const REPORT_DESCRIPTION_MAX = 500;

export function control(ctx) {
  return {
    // { userId, friendsOnly }: whether only friends may message the user.
    "POST /social/dm-privacy": (body) => {
      const set = socialState(ctx).friendsOnlyDms;
      if (body?.friendsOnly) set.add(String(body.userId));
      else set.delete(String(body?.userId));
      return { ok: true };
    },
    "GET /social/reports": () => ctx.model.userReports ?? [],
    // { by, user }: a block made earlier, without telling anyone now.
    "POST /social/block": (body) => {
      const s = socialState(ctx);
      const { by, user } = body ?? {};
      s.friendships = s.friendships.filter((f) => !((f.a === by && f.b === user) || (f.a === user && f.b === by)));
      if (!s.blocks.some((b) => b.by === by && b.user === user)) s.blocks.push({ by, user, at: new Date().toISOString() });
      return { ok: true };
    },
    "GET /social/model": (_b, url) => {
      const s = socialState(ctx);
      const u = url.searchParams.get("user");
      const mine = (x, y) => !u || x === u || y === u;
      return {
        friendships: s.friendships.filter((f) => mine(f.a, f.b)).map(({ a, b }) => [a, b]),
        requests: s.requests.filter((r) => mine(r.from, r.to)).map(({ id, from, to }) => ({ id, from, to })),
        blocks: s.blocks.filter((b) => mine(b.by, b.user)).map(({ by, user }) => [by, user]),
      };
    },
  };
}
