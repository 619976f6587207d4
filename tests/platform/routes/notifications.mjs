// The inbox (7 days of mentions, replies and friend requests per account, in cursor pages),
// notification levels and mutes, server defaults chosen by administrators, the web-push key
// and subscriptions, and `ctx.pushAllowed`, which the push routes ask before every push.
import { createECDH, randomBytes } from "node:crypto";
import { bearerUser, unauthorized } from "./auth.mjs";
import { prefsOf } from "./notificationPrefs.mjs";
import { channelContext, serverRecord } from "./servers.mjs";
import { can } from "./serverRules.mjs";
import { storedMessage } from "./messages.mjs";
import { deliverToUser } from "../gateway/realtime.mjs";
import { adminDefaultsSeed, inboxSeed, levelSeed, PERMANENT_UNTIL } from "../fixtures/notifications.mjs";

const WEEK_MS = 7 * 24 * 3_600_000;
const PAGE = 20;
const LEVELS = ["all", "mentions", "nothing"];
const DURATIONS = { "15m": 15 * 60_000, "1h": 3_600_000, "3h": 3 * 3_600_000, "8h": 8 * 3_600_000, "24h": 24 * 3_600_000 };

const refuse = (status, message) => ({ status, body: { success: false, message } });
const isObject = (v) => !!v && typeof v === "object" && !Array.isArray(v);

// The push service's application-server key: a P-256 public point, made once per start.
const VAPID_PUBLIC_KEY = createECDH("prime256v1").generateKeys().toString("base64url");

function state(ctx) {
  ctx.model.notificationArea ??= {
    inbox: inboxSeed(),
    seenAt: {},
    levels: levelSeed(),
    adminDefaults: adminDefaultsSeed(),
    subscriptions: [],
    counter: 0,
  };
  return ctx.model.notificationArea;
}

const inboxOf = (ctx, userId) => (state(ctx).inbox[userId] ??= []);
const levelsOf = (ctx, userId) => (state(ctx).levels[userId] ??= { servers: {}, channels: {}, serverMutes: {}, channelMutes: {} });
const recent = (list, now = Date.now()) => list.filter((e) => now - Date.parse(e.createdAt) <= WEEK_MS);
// Newest first; the id breaks ties so a cursor names one place.
const order = (a, b) => b.createdAt.localeCompare(a.createdAt) || b.id.localeCompare(a.id);
const cursorOf = (e) => `${e.createdAt}|${e.id}`;
const olderThan = (cursor) => {
  const [at, id] = String(cursor).split("|");
  return (e) => e.createdAt < at || (e.createdAt === at && e.id < (id ?? ""));
};

function unseenCount(ctx, userId) {
  const seen = state(ctx).seenAt[userId] ?? 0;
  return recent(inboxOf(ctx, userId)).filter((e) => !e.isRead && Date.parse(e.createdAt) > seen).length;
}

const isMember = (server, userId) => !!server?.members.some((m) => m.userId === userId);
const isAdmin = (server, userId) => !!server && (server.ownerId === userId || server.admins.includes(userId));
const mutedNow = (until, now = Date.now()) => typeof until === "string" && Date.parse(until) > now;

function defaultsOf(ctx, serverId) {
  return { defaultLevel: "all", suppressEveryone: false, suppressRoles: false, ...state(ctx).adminDefaults[serverId] };
}

/** Stores an inbox entry and tells the receiver. */
function addEntry(ctx, userId, fields) {
  const st = state(ctx);
  st.counter += 1;
  const entry = {
    id: `n_${Date.now().toString(36)}_${st.counter}`,
    title: null, body: null, senderId: null, senderName: null, senderAvatar: null, serverId: null, serverName: null,
    channelId: null, channelName: null, threadId: null, messageId: null,
    ...fields,
    isRead: false,
    createdAt: new Date().toISOString(),
  };
  inboxOf(ctx, userId).unshift(entry);
  deliverToUser(ctx, userId, "NOTIFICATION_CREATE", { inbox: entry });
  return entry;
}

/** Whether a push of this kind may reach the receiver: global mute, mutes, then levels. */
function pushAllowed(ctx, receiverId, info = {}) {
  if (prefsOf(ctx, receiverId).globalMuted) return false;
  if (info.kind !== "mention" || !info.serverId) return true;
  const lv = levelsOf(ctx, receiverId);
  if (mutedNow(lv.serverMutes[info.serverId])) return false;
  if (info.channelId && mutedNow(lv.channelMutes[info.channelId])) return false;
  const channel = info.channelId ? lv.channels[info.channelId] : undefined;
  const level = channel && channel !== "inherit" ? channel : lv.servers[info.serverId] ?? defaultsOf(ctx, info.serverId).defaultLevel;
  return level !== "nothing";
}

export function register(ctx) {
  const { app } = ctx;
  const signedIn = (fn) => (args) => {
    const user = bearerUser(ctx, args.req);
    return user ? fn({ ...args, user, b: isObject(args.body) ? args.body : {} }) : unauthorized;
  };

  ctx.pushAllowed = (receiverId, info) => pushAllowed(ctx, receiverId, info);
  // The initial state's parts: the user's levels and mutes, and each server's defaults.
  ctx.notificationBundle = (userId) => structuredClone(levelsOf(ctx, userId));
  ctx.notificationDefaults = (serverId) => defaultsOf(ctx, serverId);

  // Mentions and replies in server channels make entries for the people they name.
  (ctx.messagePosted ??= []).push((m, sender) => {
    if (!m.channelId) return;
    const c = channelContext(ctx, m.channelId);
    if (!c) return;
    const where = { serverId: c.server.id, serverName: c.server.name, channelId: c.channel.id, channelName: c.channel.name, messageId: m.id };
    const from = { senderId: sender.id, senderName: sender.displayName, senderAvatar: sender.avatarUrl || null, body: String(m.content ?? "").slice(0, 200) };
    const readers = (u) => u !== sender.id && isMember(c.server, u) && can(c.server, u, "VIEW_CHANNELS", c.channel.id);
    const told = new Set();
    for (const x of m.mentions ?? []) {
      if (told.has(x.id) || !readers(x.id)) continue;
      told.add(x.id);
      addEntry(ctx, x.id, { type: "message_mention", ...where, ...from });
    }
    const parent = m.replyToId ? storedMessage(ctx, m.replyToId)?.m : null;
    if (parent && !told.has(parent.senderId) && readers(parent.senderId)) addEntry(ctx, parent.senderId, { type: "message_reply", ...where, ...from });
  });
  (ctx.friendEvents ??= []).push((kind, r) => {
    const [to, fromId, type] = kind === "request" ? [r.to, r.from, "friend_request"] : [r.from, r.to, "friend_accepted"];
    const sender = ctx.world.users.find((u) => u.id === fromId);
    addEntry(ctx, to, { type, senderId: fromId, senderName: sender?.displayName ?? null, senderAvatar: sender?.avatarUrl || null });
  });

  app.get("/api/notifications", signedIn(({ user, query }) => {
    const n = Number(query.get("limit"));
    const limit = Number.isInteger(n) && n > 0 ? Math.min(n, 50) : PAGE;
    const before = query.get("before");
    const all = recent(inboxOf(ctx, user.id)).sort(order).filter(before ? olderThan(before) : () => true);
    const page = all.slice(0, limit);
    const hasMore = all.length > limit;
    return { success: true, notifications: page, hasMore, nextCursor: hasMore ? cursorOf(page.at(-1)) : null };
  }));
  app.get("/api/notifications/unread-count", signedIn(({ user }) => ({ success: true, count: unseenCount(ctx, user.id) })));
  app.put("/api/notifications/seen", signedIn(({ user }) => {
    state(ctx).seenAt[user.id] = Date.now();
    return { success: true };
  }));
  app.put("/api/notifications/read-all", signedIn(({ user }) => {
    for (const e of inboxOf(ctx, user.id)) e.isRead = true;
    return { success: true };
  }));
  app.put("/api/notifications/:id/read", signedIn(({ user, params }) => {
    const e = inboxOf(ctx, user.id).find((x) => x.id === params.id);
    if (!e) return refuse(404, "Notification not found");
    e.isRead = true;
    return { success: true };
  }));
  app.delete("/api/notifications/:id", signedIn(({ user, params }) => {
    const list = inboxOf(ctx, user.id);
    const i = list.findIndex((x) => x.id === params.id);
    if (i < 0) return refuse(404, "Notification not found");
    list.splice(i, 1);
    return { success: true };
  }));

  const memberServer = (user, serverId) => {
    const server = serverRecord(ctx, serverId);
    return isMember(server, user.id) ? server : null;
  };
  const memberChannel = (user, channelId) => {
    const c = channelContext(ctx, channelId);
    return c && isMember(c.server, user.id) && can(c.server, user.id, "VIEW_CHANNELS", channelId) ? c : null;
  };

  app.put("/api/notifications/server/:serverId", signedIn(({ user, params, b }) => {
    if (!memberServer(user, params.serverId)) return refuse(404, "Server not found");
    if (!LEVELS.includes(b.level)) return refuse(400, "Invalid notification level");
    levelsOf(ctx, user.id).servers[params.serverId] = b.level;
    return { success: true, level: b.level };
  }));
  app.put("/api/notifications/channel/:channelId", signedIn(({ user, params, b }) => {
    if (!memberChannel(user, params.channelId)) return refuse(404, "Channel not found");
    if (![...LEVELS, "inherit"].includes(b.level)) return refuse(400, "Invalid notification level");
    levelsOf(ctx, user.id).channels[params.channelId] = b.level;
    return { success: true, level: b.level };
  }));

  const until = (duration) => {
    if (duration === "unmute") return { ok: true, value: null };
    if (duration === "permanent") return { ok: true, value: PERMANENT_UNTIL };
    if (typeof duration === "string" && Object.hasOwn(DURATIONS, duration)) return { ok: true, value: new Date(Date.now() + DURATIONS[duration]).toISOString() };
    return { ok: false };
  };
  const mute = (find, field) => signedIn(({ user, params, b }) => {
    const id = params.id;
    if (!find(user, id)) return refuse(404, field === "serverMutes" ? "Server not found" : "Channel not found");
    const u = until(b.duration);
    if (!u.ok) return refuse(400, "Invalid mute duration");
    levelsOf(ctx, user.id)[field][id] = u.value;
    return { success: true, mutedUntil: u.value };
  });
  app.put("/api/notifications/server/:id/mute", mute(memberServer, "serverMutes"));
  app.put("/api/notifications/channel/:id/mute", mute(memberChannel, "channelMutes"));

  const adminOnly = (fn) => signedIn((args) => {
    const server = serverRecord(ctx, args.params.serverId);
    if (!server) return refuse(404, "Server not found");
    if (!isAdmin(server, args.user.id)) return refuse(403, "Only server administrators can change notification defaults");
    return fn({ ...args, server });
  });
  app.get("/api/admin/notifications/server/:serverId/defaults", adminOnly(({ server }) => ({ success: true, defaults: defaultsOf(ctx, server.id) })));
  app.put("/api/admin/notifications/server/:serverId/defaults", adminOnly(({ server, b }) => {
    const rules = { defaultLevel: (v) => LEVELS.includes(v), suppressEveryone: (v) => typeof v === "boolean", suppressRoles: (v) => typeof v === "boolean" };
    const entries = Object.entries(b);
    const bad = entries.find(([k, v]) => !Object.hasOwn(rules, k) || !rules[k](v));
    if (bad || !entries.length) return refuse(400, bad ? `Invalid value for ${bad[0]}` : "Nothing to change");
    const next = { ...defaultsOf(ctx, server.id), ...Object.fromEntries(entries) };
    state(ctx).adminDefaults[server.id] = next;
    return { success: true, defaults: next };
  }));

  // Web push: the key needs no sign-in; a subscription belongs to the signed-in account.
  app.get("/api/push/vapid-public-key", () => ({ success: true, publicKey: VAPID_PUBLIC_KEY }));
  app.post("/api/push/subscribe", signedIn(({ user, b }) => {
    const text = (v, max) => typeof v === "string" && v.length > 0 && v.length <= max;
    if (!text(b.endpoint, 2048) || !/^https?:\/\//.test(b.endpoint) || !text(b.p256dhKey, 256) || !text(b.authKey, 64)) {
      return refuse(400, "Subscription missing required fields");
    }
    const st = state(ctx);
    const known = st.subscriptions.find((s) => s.userId === user.id && s.endpoint === b.endpoint);
    if (known) return { success: true, subscriptionId: known.id };
    const sub = { id: `ps_${randomBytes(8).toString("hex")}`, userId: user.id, endpoint: b.endpoint, p256dhKey: b.p256dhKey, authKey: b.authKey, userAgent: String(b.userAgent ?? "").slice(0, 512) };
    st.subscriptions.push(sub);
    return { success: true, subscriptionId: sub.id };
  }));
}

export function control(ctx) {
  return {
    // { route, method?, status?, message? }: that route's next call fails.
    "POST /notifications/fail": (body) => {
      ctx.control.scenarios.unshift({ route: String(body?.route ?? ""), method: body?.method, times: 1, status: body?.status ?? 500, body: { success: false, message: body?.message ?? "Server error" } });
      return { ok: true };
    },
    // { to, type, from?, serverId?, channelId?, messageId?, body? }: a new entry, told to its receiver.
    "POST /notifications/create": (body) => {
      const sender = ctx.world.users.find((u) => u.id === body?.from);
      const c = body?.channelId ? channelContext(ctx, body.channelId) : null;
      const entry = addEntry(ctx, String(body?.to ?? ""), {
        type: String(body?.type ?? "message_mention"),
        ...(sender ? { senderId: sender.id, senderName: sender.displayName, senderAvatar: sender.avatarUrl || null } : {}),
        ...(c ? { serverId: c.server.id, serverName: c.server.name, channelId: c.channel.id, channelName: c.channel.name } : {}),
        messageId: body?.messageId ?? null,
        body: body?.body ?? null,
      });
      return { ok: true, entry };
    },
    // { userId }: the account's entries, levels and mutes as stored.
    "POST /notifications/state": (body) => {
      const userId = String(body?.userId ?? "");
      return { inbox: inboxOf(ctx, userId), seenAt: state(ctx).seenAt[userId] ?? null, levels: levelsOf(ctx, userId), subscriptions: state(ctx).subscriptions.filter((s) => s.userId === userId) };
    },
  };
}
