// Presence and member lists over the gateway. A signed-in user is online while one of their
// sockets is; friends, direct-message peers and co-members hear of every connect, drop,
// status and idle change. Member lists are answered per socket, in windows, with the
// `__online__`/`__offline__` groups, and a subscription belongs to the socket that made it.
import { state as authState } from "../routes/auth.mjs";
import { serverRecord } from "../routes/servers.mjs";
import { isAdminOf } from "../routes/serverRules.mjs";
import { deliverToUser, isOnline } from "./realtime.mjs";
import { PLAZA_ID } from "../fixtures/plaza.mjs";
import { seededPresence } from "../fixtures/social.mjs";

export const ONLINE = "__online__";
export const OFFLINE = "__offline__";
const ACTIVITY = ["activityName", "activityType", "activityStartedAt", "activityAppId", "activityIconHash", "activityDetails", "activityState"];
const SERVER_IDS = ["s_hq", "s_den", "s_guild", PLAZA_ID];

export function state(ctx) {
  ctx.model.presence ??= {
    // userId → chosen status and activity (real accounts; generated people start from the fixture)
    chosen: new Map(),
    // userId → sessionId → idle
    idle: new Map(),
    lastSeen: new Map(),
    // userId → the server their client has open
    active: new Map(),
    // socket id → { socket, serverId, start, end }
    subs: new Map(),
    // true: member-list requests go unanswered
    silent: false,
    notes: new Map(),
  };
  return ctx.model.presence;
}

/** A user record from the accounts or the generated people. */
export function personOf(ctx, userId) {
  const u = authState(ctx).users.find((x) => x.id === userId);
  if (u) return { id: u.id, username: u.username, displayName: u.displayName, avatarUrl: u.avatarUrl ?? "", isBot: !!u.isBot, generated: false };
  const p = ctx.plaza?.get(userId);
  return p ? { id: p.id, username: p.username, displayName: p.displayName, avatarUrl: p.avatarUrl, isBot: false, generated: true } : null;
}

/** What others see of the user right now. */
export function presenceOf(ctx, userId) {
  const st = state(ctx);
  const person = personOf(ctx, userId);
  const chosen = st.chosen.get(userId);
  if (person?.generated) {
    const base = { ...ctx.plaza.get(userId).presence, ...chosen };
    return { statusType: base.isOnline ? base.statusType : "offline", isOnline: !!base.isOnline, ...pick(base, ACTIVITY), statusText: base.statusText ?? null, statusEmoji: base.statusEmoji ?? null };
  }
  const connected = isOnline(ctx, userId);
  // Live mode: the seeded people who talk, type and write to the demo account have no client
  // of their own, so they show as seeded (and as their live changes say) rather than offline.
  const seeded = ctx.live && !connected ? seededPresence[userId] : undefined;
  const present = connected || (!!seeded && seeded.statusType !== "offline" && seeded.statusType !== "invisible");
  const wanted = chosen?.statusType ?? seeded?.statusType ?? "online";
  const sessions = st.idle.get(userId);
  const idle = sessions && sessions.size > 0 && [...sessions.values()].every(Boolean);
  const visible = present && wanted !== "invisible";
  const statusType = !visible ? "offline" : wanted === "online" && idle ? "idle" : wanted;
  return {
    statusType,
    isOnline: visible,
    statusText: chosen?.statusText ?? seeded?.statusText ?? null,
    statusEmoji: chosen?.statusEmoji ?? seeded?.statusEmoji ?? null,
    ...(visible ? pick({ ...seeded, ...chosen }, ACTIVITY) : {}),
    lastSeen: st.lastSeen.get(userId) ?? seeded?.lastSeen ?? null,
  };
}

function pick(o, keys) {
  const out = {};
  for (const k of keys) if (o[k] !== undefined) out[k] = o[k];
  return out;
}

const membersOf = (ctx, serverId) => serverRecord(ctx, serverId)?.members ?? [];
const sharedServers = (ctx, a, b) =>
  SERVER_IDS.filter((id) => {
    const m = membersOf(ctx, id);
    return m.some((x) => x.userId === a) && m.some((x) => x.userId === b);
  });

/** Who hears of the user's presence: friends, conversation peers and co-members. */
function audience(ctx, userId) {
  const out = new Set();
  for (const f of ctx.world.friendships ?? []) {
    if (f.a === userId) out.add(f.b);
    if (f.b === userId) out.add(f.a);
  }
  for (const c of ctx.world.conversations ?? []) if (c.users.includes(userId)) for (const u of c.users) out.add(u);
  for (const id of SERVER_IDS) {
    const m = membersOf(ctx, id);
    if (m.some((x) => x.userId === userId)) for (const x of m) if (!ctx.plaza?.has(x.userId)) out.add(x.userId);
  }
  out.delete(userId);
  return [...out].filter((u) => isOnline(ctx, u));
}

/**
 * Tells the audience. `cameOnline` events carry no `serverIds`: the list of servers means the
 * user was already online there before this change.
 */
export function announce(ctx, userId, { cameOnline = false } = {}) {
  const st = state(ctx);
  const p = presenceOf(ctx, userId);
  if (!p.isOnline) for (const k of ACTIVITY) p[k] ??= null;
  for (const to of audience(ctx, userId)) {
    const shared = sharedServers(ctx, userId, to);
    const open = st.active.get(to);
    const payload = { userId, ...p, serverId: shared.includes(open) ? open : (shared[0] ?? null), ...(cameOnline ? {} : { serverIds: shared }) };
    deliverToUser(ctx, to, "PRESENCE_UPDATE", payload);
  }
}

// --- Member lists ---

const lower = (s) => String(s ?? "").toLowerCase();

function memberRow(ctx, server, m) {
  const person = personOf(ctx, m.userId) ?? { id: m.userId, username: m.userId, displayName: m.userId, avatarUrl: "" };
  const p = presenceOf(ctx, m.userId);
  const roles = server.roles.filter((r) => m.roleIds.includes(r.id)).map(({ id, name, color, position }) => ({ id, name, color, position }));
  return {
    type: "member",
    id: m.userId,
    name: m.nickname || person.displayName,
    nickname: m.nickname ?? null,
    username: person.username,
    avatarUrl: person.avatarUrl ?? "",
    serverAvatar: m.avatarUrl ?? null,
    isOnline: p.isOnline,
    statusType: p.statusType,
    statusText: p.statusText,
    statusEmoji: p.statusEmoji,
    customStatus: null,
    roles,
    isOwner: server.ownerId === m.userId,
    isAdmin: isAdminOf(server, m.userId),
    isBot: !!person.isBot,
    primaryTag: null,
    activityName: p.activityName ?? null,
    activityAppId: p.activityAppId ?? null,
    activityIconHash: p.activityIconHash ?? null,
  };
}

/** The whole grouped list: hoisted roles (online members), then online, then offline. */
export function groupedList(ctx, server) {
  // Names are lowered once: the crowded server sorts thousands of rows on every request.
  const rows = server.members.map((m) => {
    const row = memberRow(ctx, server, m);
    return { row, m, key: lower(row.name) };
  });
  const hoisted = server.roles.filter((r) => r.hoist).sort((a, b) => b.position - a.position);
  const byName = (a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0);
  const groups = [];
  const items = [];
  const used = new Set();
  const add = (id, name, color, list) => {
    if (!list.length && id !== ONLINE && id !== OFFLINE) return;
    const header = { type: "group", id, name, color, count: list.length };
    groups.push(header);
    if (!list.length) return;
    items.push(header, ...list.sort(byName).map((x) => x.row));
  };
  for (const role of hoisted) {
    const list = rows.filter((x) => x.row.isOnline && !used.has(x.row.id) && x.m.roleIds.includes(role.id));
    for (const x of list) used.add(x.row.id);
    add(role.id, role.name, role.color ?? "", list);
  }
  const online = rows.filter((x) => x.row.isOnline && !used.has(x.row.id));
  add(ONLINE, "Online", "", online);
  add(OFFLINE, "Offline", "", rows.filter((x) => !x.row.isOnline));
  const onlineCount = rows.filter((x) => x.row.isOnline).length;
  return { items, groups, memberCount: server.members.length, onlineCount };
}

const int = (v, d) => (Number.isInteger(v) && v >= 0 ? v : d);

function memberOf(ctx, serverId, userId) {
  const server = serverRecord(ctx, serverId);
  return server && server.members.some((m) => m.userId === userId) ? server : null;
}

/** To the sockets subscribed to the server's list. */
export function toSubscribers(ctx, serverId, event, payload) {
  for (const sub of state(ctx).subs.values()) if (sub.serverId === serverId) sub.socket.emit(event, { serverId, ...payload });
}

export function register(ctx) {
  ctx.io.on("connection", (socket) => {
    const userId = () => socket.data.session?.userId ?? null;
    let announced = null;

    socket.on("authenticate", () => {
      // Runs after the gateway's own handler: the session is set when it accepted.
      const id = userId();
      if (!id || announced === id) return;
      announced = id;
      const live = [...(ctx.io.sockets.sockets.values())].filter((s) => s.data.session?.userId === id && s.data.session.socket === s);
      if (live.length === 1) announce(ctx, id, { cameOnline: true });
    });

    socket.on("setActiveServer", (payload) => {
      const id = userId();
      if (id) state(ctx).active.set(id, typeof payload?.serverId === "string" ? payload.serverId : null);
    });

    socket.on("REQUEST_MEMBER_LIST", (payload) => {
      const id = userId();
      const st = state(ctx);
      if (!id || st.silent) return;
      const serverId = String(payload?.serverId ?? "");
      const server = memberOf(ctx, serverId, id);
      if (!server) return void socket.emit("MEMBER_LIST_DATA", { serverId, error: "You are not a member of this server" });
      const start = int(payload?.rangeStart, 0);
      const end = Math.max(start, int(payload?.rangeEnd, start + 100));
      const all = groupedList(ctx, server);
      socket.emit("MEMBER_LIST_DATA", {
        serverId,
        items: all.items.slice(start, end),
        totalItems: all.items.length,
        groups: all.groups,
        memberCount: all.memberCount,
        onlineCount: all.onlineCount,
      });
    });

    socket.on("MEMBER_LIST_SUBSCRIBE", (payload) => {
      const id = userId();
      const serverId = String(payload?.serverId ?? "");
      if (!id || !memberOf(ctx, serverId, id)) return;
      state(ctx).subs.set(socket.id, { socket, serverId, start: int(payload?.rangeStart, 0), end: int(payload?.rangeEnd, 100) });
    });

    socket.on("MEMBER_LIST_UNSUBSCRIBE", (payload) => {
      const sub = state(ctx).subs.get(socket.id);
      if (sub && sub.serverId === payload?.serverId) state(ctx).subs.delete(socket.id);
    });

    socket.on("REQUEST_SERVER_MEMBERS", (payload) => {
      const id = userId();
      if (!id || state(ctx).silent) return;
      const serverId = String(payload?.serverId ?? "");
      const server = memberOf(ctx, serverId, id);
      const onlineOnly = payload?.online === true;
      if (!server) return void socket.emit("SERVER_MEMBERS_CHUNK", { serverId, error: "You are not a member of this server", onlineOnly });
      const offset = int(payload?.offset, 0);
      const limit = Math.min(int(payload?.limit, 100) || 100, 200);
      const rows = server.members.map((m) => memberRow(ctx, server, m)).filter((r) => !onlineOnly || r.isOnline);
      const page = rows.slice(offset, offset + limit).map(({ type, ...r }) => ({ ...r, userId: r.id, customRoleIds: r.roles.map((x) => x.id) }));
      socket.emit("SERVER_MEMBERS_CHUNK", { serverId, members: page, total: rows.length, hasMore: offset + limit < rows.length, offset, onlineOnly });
    });

    socket.on("disconnect", () => {
      state(ctx).subs.delete(socket.id);
      const id = announced;
      if (!id) return;
      // The gateway's handler ran first: the session no longer counts this socket.
      setImmediate(() => {
        if (isOnline(ctx, id)) return;
        state(ctx).lastSeen.set(id, new Date().toISOString());
        state(ctx).idle.delete(id);
        announce(ctx, id);
      });
    });
  });

  if (ctx.live) startLiveChanges(ctx);
}

// Live mode: people online come and go, change status and start or stop playing.
function startLiveChanges(ctx) {
  const games = ["Star Haulers", "Moss & Iron", "Pit Lane Pro"];
  let n = 0;
  const timer = setInterval(() => {
    n += 1;
    const ids = [...ctx.plaza.keys()];
    const id = ids[(n * 7907) % ids.length];
    const base = presenceOf(ctx, id);
    const next = base.isOnline && n % 3 === 0 ? { isOnline: false, statusType: "offline" } : { isOnline: true, statusType: ["online", "idle", "dnd"][n % 3], activityName: n % 2 ? games[n % games.length] : null };
    setPresence(ctx, id, next);
    for (const friend of ["u_alice", "u_bob", "u_cara"]) {
      if (n % 5 !== 0) continue;
      const chosen = state(ctx).chosen.get(friend) ?? {};
      setPresence(ctx, friend, { ...chosen, statusType: ["online", "idle", "dnd"][(n / 5) % 3], activityName: (n / 5) % 2 ? games[(n / 5) % 3] : null, activityType: "playing" });
    }
  }, 4000);
  timer.unref();
}

/** Sets what a user shows (generated people: their online state too) and tells the audience. */
export function setPresence(ctx, userId, fields) {
  const st = state(ctx);
  const before = presenceOf(ctx, userId);
  st.chosen.set(userId, { ...st.chosen.get(userId), ...fields });
  const after = presenceOf(ctx, userId);
  announce(ctx, userId, { cameOnline: !before.isOnline && after.isOnline });
  return after;
}

export function control(ctx) {
  return {
    // { userId, statusType?, isOnline? (generated people), statusText?, activityName?, ... }
    "POST /presence/set": (body) => {
      if (!personOf(ctx, body?.userId)) return { ok: false };
      const { userId, ...fields } = body;
      return { ok: true, presence: setPresence(ctx, userId, fields) };
    },
    "GET /presence/of": (_b, url) => presenceOf(ctx, url.searchParams.get("userId")),
    // { silent: true } leaves member-list requests unanswered.
    "POST /members/mode": (body) => {
      if (typeof body?.silent === "boolean") state(ctx).silent = body.silent;
      return { ok: true };
    },
    "GET /members/subscriptions": () => [...state(ctx).subs.values()].map(({ socket, ...s }) => ({ socketId: socket.id, ...s })),
    // { serverId, userId }: the user joins the server (the crowded server, for tests and benchmarks).
    "POST /members/join": (body) => {
      const server = serverRecord(ctx, body?.serverId);
      const person = personOf(ctx, body?.userId);
      if (!server || !person) return { ok: false };
      if (!server.members.some((m) => m.userId === person.id)) {
        server.members.push({ userId: person.id, roleIds: [], nickname: null, avatarUrl: null, serverTag: null, serverTagColor: null, timeoutUntil: null });
        const p = presenceOf(ctx, person.id);
        toSubscribers(ctx, server.id, "MEMBER_LIST_UPDATE", { type: "add", member: { id: person.id, name: person.displayName, avatarUrl: person.avatarUrl, isOnline: p.isOnline, statusType: p.statusType } });
      }
      return { ok: true };
    },
  };
}
