// Servers, channels, categories, roles, overwrites, members and time-outs over the seeded
// world. State lives in ctx.model (rebuilt from ctx.world after a reset); every change is
// told to the members through their gateway sessions, and every call checks the caller's
// rights with the platform's own rules.
import { randomBytes } from "node:crypto";
import { bearerUser } from "./auth.mjs";
import { deliverToUser, isOnline } from "../gateway/realtime.mjs";
import { BIT, EVERYONE, bits, can, isAdminOf, mayModerate, rightsOf } from "./serverRules.mjs";
import { categorySync } from "./channelTools.mjs";

const SEEDED_AT = "2026-11-01T12:00:00.000Z";
const id = (prefix) => `${prefix}_${randomBytes(5).toString("hex")}`;
const now = () => new Date().toISOString();

function build(world) {
  const servers = world.servers.map((ws) => {
    const fallback = ws.roles.find((r) => r.name === "@everyone")?.id;
    const roleId = (r) => (r === fallback ? EVERYONE : r);
    return {
      id: ws.id,
      name: ws.name,
      description: ws.blurb ?? "",
      icon: ws.icon || null,
      ownerId: ws.ownerId,
      admins: [...ws.admins],
      type: ws.type,
      inviteCode: ws.inviteCode,
      inviteCodeExpires: ws.inviteCodeExpires ?? null,
      defaultChannelId: ws.defaultChannelId,
      createdAt: ws.createdAt ?? SEEDED_AT,
      updatedAt: SEEDED_AT,
      tags: [...(ws.interests ?? [])],
      banned: [...(ws.banned ?? [])],
      // Screening: the rules a joiner accepts, and each pending member's place (user id → { status, acceptedAt }).
      screeningEnabled: !!ws.screeningEnabled,
      screeningRequireApproval: !!ws.screeningRequireApproval,
      screeningRules: ws.screeningRules ?? "",
      screeningTerms: ws.screeningTerms ?? "",
      screening: {},
      roles: ws.roles.map((r) => ({
        id: roleId(r.id),
        name: r.name,
        color: r.color ?? "",
        position: r.position ?? 0,
        permissions: String(bits(r.permissions)),
        hoist: !!r.hoist,
        mentionable: false,
      })),
      members: ws.members.map((m) => ({
        userId: m.userId,
        roleIds: m.roleIds.map(roleId),
        nickname: m.nickname ?? null,
        avatarUrl: m.avatarUrl ?? null,
        serverTag: m.serverTag ?? null,
        serverTagColor: m.serverTagColor ?? null,
        timeoutUntil: m.timeoutUntil ?? null,
      })),
      categories: ws.categories.map((c) => ({ id: c.id, serverId: ws.id, name: c.name, emoji: c.emoji ?? "📁", color: c.color ?? "", position: c.position ?? 0, createdAt: SEEDED_AT })),
      channels: ws.channels.map((c) => ({
        id: c.id,
        serverId: ws.id,
        categoryId: c.categoryId ?? null,
        name: c.name,
        type: c.type,
        description: "",
        topic: "",
        position: c.position ?? 0,
        isPrivate: !!c.private,
        isNsfw: !!c.isNsfw,
        slowModeSeconds: c.slowModeSeconds ?? 0,
        ...(c.termsRequired ? { termsRequired: true, termsText: c.termsText ?? "" } : {}),
        createdAt: SEEDED_AT,
        updatedAt: SEEDED_AT,
        overwrites: (c.overwrites ?? []).map((o) => ({ type: o.type, targetId: roleId(o.id), allow: String(bits(o.allow ?? [])), deny: String(bits(o.deny ?? [])) })),
      })),
    };
  });
  // Per-user unread counts and read states, from the world's messages.
  const unread = {};
  const readStates = {};
  for (const m of world.messages ?? []) {
    const server = servers.find((s) => s.channels.some((c) => c.id === m.channelId));
    for (const member of server?.members ?? []) {
      const u = member.userId;
      if (m.unread?.includes(u)) {
        ((unread[u] ??= {})[m.channelId] ??= 0);
        unread[u][m.channelId] += 1;
      } else {
        (readStates[u] ??= {})[m.channelId] = { lastReadMessageId: m.id, lastReadAt: m.at, mentionCount: 0 };
      }
    }
  }
  const dmUnread = {};
  for (const c of world.conversations ?? []) {
    for (const m of c.messages) for (const u of m.unread ?? []) {
      const other = c.users.find((x) => x !== u);
      (dmUnread[u] ??= {})[other] = (dmUnread[u][other] ?? 0) + 1;
    }
  }
  return { servers, unread, readStates, dmUnread };
}

function state(ctx) {
  ctx.model.serverArea ??= build(ctx.world);
  return ctx.model.serverArea;
}

// --- Wire forms ---

const num = (v) => Number(bits(v));

function wireServer(server) {
  return {
    id: server.id,
    name: server.name,
    description: server.description,
    icon: server.icon,
    ownerId: server.ownerId,
    type: server.type,
    inviteCode: server.inviteCode,
    inviteCodeExpires: server.inviteCodeExpires,
    defaultChannelId: server.defaultChannelId,
    createdAt: server.createdAt,
    updatedAt: server.updatedAt,
    screeningEnabled: !!server.screeningEnabled,
    screeningRequireApproval: !!server.screeningRequireApproval,
    screeningRules: server.screeningRules ?? "",
    screeningTerms: server.screeningTerms ?? "",
    memberCount: server.members.length,
    tags: server.tags,
    custom_roles: server.roles.filter((r) => r.id !== EVERYONE).map(({ id, name, color, position, hoist }) => ({ id, name, color, position, hoist })),
    member_roles: Object.fromEntries(server.members.map((m) => [m.userId, m.roleIds])),
  };
}

const wireOverwrites = (list) => list.map((o) => ({ type: o.type, targetId: o.targetId, allow: num(o.allow), deny: num(o.deny) }));

/** A channel as the wire carries it; `snake` uses the older key names. */
function wireChannel(channel, snake = false) {
  const { overwrites, id: cid, serverId, categoryId, ...rest } = channel;
  const keys = snake ? { channel_id: cid, server_id: serverId, category_id: categoryId } : { id: cid, serverId, categoryId };
  return { ...keys, ...rest, permission_overrides: wireOverwrites(overwrites) };
}

const wireRole = (r) => ({ id: r.id, name: r.name, color: r.color, position: r.position, permissions: num(r.permissions), hoist: r.hoist, mentionable: r.mentionable, is_default: r.id === EVERYONE, isDefault: r.id === EVERYONE });

function seedFor(server, userId) {
  const member = server.members.find((m) => m.userId === userId);
  return {
    ownerId: server.ownerId,
    additionalAdmins: [...server.admins],
    roles: server.roles.map(wireRole),
    myRoleIds: member ? [...member.roleIds] : [],
    channelOverwrites: Object.fromEntries(server.channels.map((c) => [c.id, wireOverwrites(c.overwrites)])),
  };
}

const visibleChannels = (server, userId) => server.channels.filter((c) => can(server, userId, "VIEW_CHANNELS", c.id));

function entryFor(ctx, server, userId) {
  const member = server.members.find((m) => m.userId === userId);
  const counts = state(ctx).unread[userId] ?? {};
  return {
    server: wireServer(server),
    channels: visibleChannels(server, userId).map((c, i) => wireChannel(c, i % 2 === 1)),
    categories: server.categories,
    permission_seed: seedFor(server, userId),
    notification_defaults: ctx.notificationDefaults?.(server.id) ?? { level: "all" },
    tag_definitions: [],
    unread_counts: Object.fromEntries(server.channels.filter((c) => counts[c.id]).map((c) => [c.id, counts[c.id]])),
    my_member: {
      nickname: member?.nickname ?? null,
      avatarUrl: member?.avatarUrl ?? null,
      serverTag: member?.serverTag ?? null,
      serverTagColor: member?.serverTagColor ?? null,
      serverTagEmoji: null,
      serverTagId: null,
      timeoutUntil: member?.timeoutUntil ?? null,
    },
  };
}

/** The user's part of SESSION_READY: every server bundle, read states and DM counts. */
export function sessionBundles(ctx, userId) {
  const st = state(ctx);
  const mine = st.servers.filter((s) => s.members.some((m) => m.userId === userId));
  return {
    servers: Object.fromEntries(mine.map((s) => [s.id, entryFor(ctx, s, userId)])),
    read_states: st.readStates[userId] ?? {},
    dm_unread_counts: st.dmUnread[userId] ?? {},
  };
}

/** The member's time-out end in ms when it lies ahead (the send route refuses then). */
export function timedOutUntil(ctx, serverId, userId) {
  const m = state(ctx).servers.find((s) => s.id === serverId)?.members.find((x) => x.userId === userId);
  const at = m?.timeoutUntil ? Date.parse(m.timeoutUntil) : 0;
  return at > Date.now() ? at : 0;
}

/** The servers the user owns, as an account deletion lists them. */
export function ownedServers(ctx, userId) {
  return state(ctx).servers.filter((s) => s.ownerId === userId).map((s) => ({ id: s.id, name: s.name, icon: s.icon }));
}

/** The server record of an id, or null. */
export function serverRecord(ctx, serverId) {
  return state(ctx).servers.find((s) => s.id === serverId) ?? null;
}

/** The server and channel of a channel id, or null. */
export function channelContext(ctx, channelId) {
  for (const server of state(ctx).servers) {
    const channel = server.channels.find((c) => c.id === channelId);
    if (channel) return { server, channel };
  }
  return null;
}

/** The per-user counts and read states the message and read-state routes change. */
export function readModel(ctx) {
  const { unread, readStates, dmUnread } = state(ctx);
  return { unread, readStates, dmUnread };
}

// --- Delivery ---

const toMembers = (ctx, server, event, payload) => {
  for (const m of server.members) deliverToUser(ctx, m.userId, event, payload);
};

export function permissionUpdate(ctx, server, { reason, channelOverwrites, affectedUserId } = {}) {
  const affected = affectedUserId && server.members.find((m) => m.userId === affectedUserId);
  for (const m of server.members) {
    deliverToUser(ctx, m.userId, "PERMISSION_UPDATE", {
      serverId: server.id,
      type: channelOverwrites ? "channel" : "server",
      reason,
      seed: { ownerId: server.ownerId, additionalAdmins: [...server.admins], roles: server.roles.map(wireRole) },
      myRoleIds: [...m.roleIds],
      ...(channelOverwrites ? { channelOverwrites } : {}),
      ...(affected ? { affectedUserId, affectedUserRoleIds: [...affected.roleIds] } : {}),
    });
  }
}

// --- Requests ---

const unauthorized = { status: 401, body: { success: false, error: "UNAUTHORIZED", message: "Authentication required" } };
const refuse = (message) => ({ status: 403, body: { success: false, message } });
// A refused join names its kind, so the client can say why.
const refusal = (status, type, message) => ({ status, body: { success: false, type, message } });
const missing = (message) => ({ status: 404, body: { success: false, message } });
const invalid = (message) => ({ status: 400, body: { success: false, message } });
const NO_RIGHT = "You do not have permission to do that";

export function register(ctx) {
  const { app } = ctx;
  const st = () => state(ctx);
  const serverById = (sid) => st().servers.find((s) => s.id === sid);

  // Runs `fn` with the caller and the server they belong to, or refuses.
  const inServer = (fn) => async (r) => {
    const user = bearerUser(ctx, r.req);
    if (!user) return unauthorized;
    const sid = r.params?.serverId ?? r.body?.server_id ?? r.body?.serverId ?? r.query.get("server_id");
    const server = serverById(sid);
    if (!server) return missing("Server not found");
    if (!server.members.some((m) => m.userId === user.id)) return refuse("You are not a member of this server");
    return fn({ ...r, user, server });
  };
  const channelOf = (server, cid) => server.channels.find((c) => c.id === cid);
  const serverOfChannel = (cid) => st().servers.find((s) => s.channels.some((c) => c.id === cid));
  const inChannel = (fn) => async (r) => {
    const server = serverOfChannel(r.params.channelId);
    if (!server) return missing("Channel not found");
    return inServer((x) => fn({ ...x, channel: channelOf(server, r.params.channelId) }))({ ...r, params: { ...r.params, serverId: server.id } });
  };

  // Servers
  app.post("/create_server", (r) => {
    const user = bearerUser(ctx, r.req);
    if (!user) return unauthorized;
    const name = String(r.body?.name ?? "").trim();
    if (!name) return invalid("Server name is required");
    const sid = id("s");
    const general = { id: id("c"), serverId: sid, categoryId: null, name: "general", type: "text", description: "", topic: "", position: 0, isPrivate: false, isNsfw: false, slowModeSeconds: 0, createdAt: now(), updatedAt: now(), overwrites: [] };
    const server = {
      id: sid, name, description: String(r.body?.description ?? ""), icon: r.body?.icon || null, ownerId: user.id, admins: [],
      type: r.body?.type === "private" ? "private" : "public", inviteCode: randomBytes(4).toString("hex"), inviteCodeExpires: null,
      defaultChannelId: general.id, createdAt: now(), updatedAt: now(), tags: [], banned: [],
      roles: [{ id: EVERYONE, name: "@everyone", color: "", position: 0, permissions: st().servers[0]?.roles.find((x) => x.id === EVERYONE)?.permissions ?? "0", hoist: false, mentionable: false }],
      members: [{ userId: user.id, roleIds: [], nickname: null, avatarUrl: null, serverTag: null, serverTagColor: null, timeoutUntil: null }],
      categories: [], channels: [general],
    };
    st().servers.push(server);
    deliverToUser(ctx, user.id, "SERVER_CREATE", { id: sid, name });
    return { success: true, server_id: sid, invite_code: server.inviteCode, invite_code_expires: null, server_ready: entryFor(ctx, server, user.id) };
  });

  // The invite lookup: anyone may ask; a signed-in caller also learns where they stand.
  app.get("/get_server_by_invite", (r) => {
    const user = bearerUser(ctx, r.req);
    const code = r.query.get("invite_code") ?? "";
    const server = code ? st().servers.find((s) => s.inviteCode === code) : null;
    if (!server) return refusal(404, "invite_code_not_found", "Invalid invite code");
    return {
      success: true,
      server: {
        server_id: server.id,
        name: server.name,
        description: server.description,
        icon: server.icon,
        member_count: server.members.length,
        online_count: server.members.filter((m) => isOnline(ctx, m.userId)).length,
        type: server.type,
        is_member: !!user && server.members.some((m) => m.userId === user.id),
        is_banned: !!user && server.banned.includes(user.id),
        is_expired: !!server.inviteCodeExpires && Date.parse(server.inviteCodeExpires) < Date.now(),
      },
    };
  });

  app.post("/join_server_by_invite", (r) => {
    const user = bearerUser(ctx, r.req);
    if (!user) return unauthorized;
    const byId = r.body?.join_type === "server_id";
    const server = byId ? serverById(r.body?.server_id) : st().servers.find((s) => s.inviteCode === r.body?.invite_code);
    if (!server) return byId ? refusal(404, "server_not_found", "Server not found") : refusal(404, "invite_code_not_found", "Invalid invite code");
    // The ban is told first: an expired invite to a server that banned the caller still says so.
    if (server.banned.includes(user.id)) return refusal(403, "user_banned", "You are banned from this server");
    if (byId && server.type !== "public") return refusal(403, "server_not_public", "This server needs an invite");
    if (!byId && server.inviteCodeExpires && Date.parse(server.inviteCodeExpires) < Date.now()) return refusal(410, "invite_code_expired", "This invite has expired");
    if (server.members.some((m) => m.userId === user.id)) return invalid("You are already a member of this server");
    server.members.push({ userId: user.id, roleIds: [], nickname: null, avatarUrl: null, serverTag: null, serverTagColor: null, timeoutUntil: null });
    if (server.screeningEnabled) server.screening[user.id] = { status: "pending_acceptance", acceptedAt: null };
    const entry = entryFor(ctx, server, user.id);
    // The joiner hears of the server once the answer is on its way; the others at once.
    setTimeout(() => deliverToUser(ctx, user.id, "SERVER_READY", { serverId: server.id, serverEntry: entryFor(ctx, server, user.id) }), 30);
    const memberIds = server.members.map((m) => m.userId);
    for (const m of server.members) {
      if (m.userId === user.id) continue;
      deliverToUser(ctx, m.userId, "SERVER_MEMBER_ADD", { serverId: server.id, userId: user.id });
      deliverToUser(ctx, m.userId, "SERVER_UPDATE", { id: server.id, members: memberIds });
    }
    return {
      success: true, server_id: server.id, server_name: server.name, server_ready: entry, message: "Joined the server",
      screening_required: !!server.screeningEnabled, screening_rules: server.screeningRules, screening_terms: server.screeningTerms,
    };
  });

  app.post("/leave_server", inServer(({ user, server }) => {
    if (server.ownerId === user.id) return invalid("The owner cannot leave the server; delete it instead");
    server.members = server.members.filter((m) => m.userId !== user.id);
    server.admins = server.admins.filter((a) => a !== user.id);
    delete server.screening?.[user.id];
    for (const m of server.members) deliverToUser(ctx, m.userId, "SERVER_MEMBER_REMOVE", { serverId: server.id, userId: user.id });
    return { success: true, message: "Successfully left the server" };
  }));

  app.post("/delete_server", inServer(({ user, server, body }) => {
    if (server.ownerId !== user.id) return refuse("Only the owner can delete the server");
    st().servers = st().servers.filter((s) => s !== server);
    toMembers(ctx, server, "SERVER_DELETE", { id: server.id, name: server.name, nonce: body?.nonce });
    return { success: true };
  }));

  app.post("/update_server", inServer(({ user, server, body }) => {
    if (!can(server, user.id, "MANAGE_SERVER")) return refuse(NO_RIGHT);
    const fields = {};
    for (const k of ["name", "description", "icon", "type", "defaultChannelId", "tags", "banner"]) if (body?.[k] !== undefined) fields[k] = body[k];
    Object.assign(server, fields, { updatedAt: now() });
    toMembers(ctx, server, "SERVER_UPDATE", { id: server.id, ...fields, updatedAt: server.updatedAt, nonce: body?.nonce });
    return { success: true, server: wireServer(server) };
  }));

  app.post("/refresh_invite_code", inServer(({ user, server }) => {
    if (!can(server, user.id, "CREATE_INVITE") && !can(server, user.id, "MANAGE_SERVER")) return refuse(NO_RIGHT);
    server.inviteCode = randomBytes(4).toString("hex");
    server.inviteCodeExpires = new Date(Date.now() + 7 * 86_400_000).toISOString();
    return { success: true, invite_code: server.inviteCode, invite_code_expires: server.inviteCodeExpires, invite_link: `https://corvel.test/invite/${server.inviteCode}` };
  }));

  app.get("/get_invite_code", inServer(({ server }) => ({
    success: true, has_invite_code: !!server.inviteCode, invite_code: server.inviteCode, invite_code_expires: server.inviteCodeExpires,
    invite_link: `https://corvel.test/invite/${server.inviteCode}`, is_expired: !!server.inviteCodeExpires && Date.parse(server.inviteCodeExpires) < Date.now(),
  })));

  app.get("/discover/server/:serverId", ({ params }) => {
    const server = serverById(params.serverId);
    if (!server || server.type !== "public") return missing("Server not found");
    return { success: true, server: wireServer(server) };
  });

  // Channels
  app.get("/servers/:serverId/channels", inServer(({ user, server }) => ({ channels: visibleChannels(server, user.id).map((c) => wireChannel(c)) })));

  app.post("/create_channel", inServer(({ user, server, body }) => {
    if (!can(server, user.id, "MANAGE_CHANNELS")) return refuse(NO_RIGHT);
    const name = String(body?.name ?? "").trim();
    if (!name || !body?.type) return invalid("Missing required channel fields");
    const channel = {
      id: id("c"), serverId: server.id, categoryId: body.categoryId ?? null, name, type: body.type, description: String(body.description ?? ""), topic: "",
      position: server.channels.length, isPrivate: false, isNsfw: !!body.isNsfw, termsText: String(body.termsText ?? ""), termsRequired: !!body.termsRequired,
      slowModeSeconds: 0, createdAt: now(), updatedAt: now(), overwrites: [],
    };
    server.channels.push(channel);
    for (const m of server.members) if (can(server, m.userId, "VIEW_CHANNELS", channel.id)) deliverToUser(ctx, m.userId, "CHANNEL_CREATE", { ...wireChannel(channel), nonce: body.nonce });
    return { success: true, channel: wireChannel(channel) };
  }));

  const CHANNEL_FIELDS = ["name", "isPrivate", "allowedUsers", "isNsfw", "termsText", "termsRequired", "slowModeSeconds", "topic", "description"];
  app.post("/update_channel", inServer(({ user, server, body }) => {
    const channel = channelOf(server, body?.channelId);
    if (!channel) return missing("Channel not found");
    if (!can(server, user.id, "MANAGE_CHANNELS", channel.id)) return refuse(NO_RIGHT);
    for (const k of CHANNEL_FIELDS) if (body[k] !== undefined) channel[k] = body[k];
    channel.updatedAt = now();
    toMembers(ctx, server, "CHANNEL_UPDATE", { ...wireChannel(channel), nonce: body.nonce });
    return { success: true, channel: wireChannel(channel) };
  }));

  app.post("/delete_channel", inServer(({ user, server, body }) => {
    const channel = channelOf(server, body?.channelId);
    if (!channel) return missing("Channel not found");
    if (!can(server, user.id, "MANAGE_CHANNELS", channel.id)) return refuse(NO_RIGHT);
    server.channels = server.channels.filter((c) => c !== channel);
    toMembers(ctx, server, "CHANNEL_DELETE", { id: channel.id, channelId: channel.id, serverId: server.id, nonce: body.nonce });
    return { success: true };
  }));

  // Categories and the two reorders
  app.get("/api/servers/:serverId/categories", inServer(({ server, query }) => {
    const withChannels = query.get("includeChannels") !== "false";
    const categories = server.categories.map((c) => (withChannels ? { ...c, channels: server.channels.filter((x) => x.categoryId === c.id).map((x) => wireChannel(x)) } : c));
    return { success: true, data: { categories } };
  }));
  app.put("/api/servers/:serverId/categories/reorder", inServer(({ user, server, body }) => {
    if (!can(server, user.id, "MANAGE_CHANNELS")) return refuse(NO_RIGHT);
    const orders = (Array.isArray(body?.categoryOrders) ? body.categoryOrders : body?.categories ?? []).filter((o) => server.categories.some((c) => c.id === (o.categoryId ?? o.id)));
    const categoryOrders = orders.map((o) => ({ categoryId: o.categoryId ?? o.id, position: Number(o.position) || 0 }));
    for (const o of categoryOrders) server.categories.find((c) => c.id === o.categoryId).position = o.position;
    toMembers(ctx, server, "CATEGORY_REORDER", { serverId: server.id, categoryOrders, nonce: body?.nonce });
    return { success: true };
  }));
  app.post("/api/servers/:serverId/categories", inServer(({ user, server, body }) => {
    if (!can(server, user.id, "MANAGE_CHANNELS")) return refuse(NO_RIGHT);
    const name = String(body?.name ?? "").trim();
    if (name.length < 1 || name.length > 50) return invalid("Category name must be 1 to 50 characters");
    const category = { id: id("k"), serverId: server.id, name, emoji: body.emoji ?? "📁", color: body.color ?? "", position: body.position ?? server.categories.length, createdAt: now() };
    server.categories.push(category);
    toMembers(ctx, server, "CATEGORY_CREATE", { ...category, nonce: body.nonce });
    return { success: true, data: { category } };
  }));
  app.put("/api/servers/:serverId/categories/:categoryId", inServer(({ user, server, body, params }) => {
    if (!can(server, user.id, "MANAGE_CHANNELS")) return refuse(NO_RIGHT);
    const category = server.categories.find((c) => c.id === params.categoryId);
    if (!category) return missing("Category not found");
    for (const k of ["name", "emoji", "color", "position", "isCollapsed"]) if (body?.[k] !== undefined) category[k] = body[k];
    toMembers(ctx, server, "CATEGORY_UPDATE", { ...category, nonce: body?.nonce });
    return { success: true, data: { category } };
  }));
  app.delete("/api/servers/:serverId/categories/:categoryId", inServer(({ user, server, params, body }) => {
    if (!can(server, user.id, "MANAGE_CHANNELS")) return refuse(NO_RIGHT);
    if (!server.categories.some((c) => c.id === params.categoryId)) return missing("Category not found");
    server.categories = server.categories.filter((c) => c.id !== params.categoryId);
    for (const c of server.channels) if (c.categoryId === params.categoryId) c.categoryId = null;
    toMembers(ctx, server, "CATEGORY_DELETE", { id: params.categoryId, serverId: server.id, nonce: body?.nonce });
    return { success: true };
  }));
  app.put("/api/servers/:serverId/channels/reorder", inServer(({ user, server, body }) => {
    if (!can(server, user.id, "MANAGE_CHANNELS")) return refuse(NO_RIGHT);
    // One channel to a place in a category (null: none); the channels at or after it move down one.
    if (typeof body?.channelId === "string") {
      const channel = channelOf(server, body.channelId);
      if (!channel) return missing("Channel not found");
      const categoryId = body.newCategoryId ?? null;
      if (categoryId !== null && !server.categories.some((c) => c.id === categoryId)) return missing("Category not found");
      const at = Math.max(0, Math.floor(Number(body.newPosition) || 0));
      const moved = [channel];
      for (const c of server.channels) if (c !== channel && (c.categoryId ?? null) === categoryId && (c.position ?? 0) >= at) {
        c.position = (c.position ?? 0) + 1;
        moved.push(c);
      }
      channel.categoryId = categoryId;
      channel.position = at;
      for (const c of moved) toMembers(ctx, server, "CHANNEL_REORDER", { serverId: server.id, id: c.id, position: c.position, categoryId: c.categoryId, nonce: body.nonce });
      return { success: true };
    }
    for (const o of Array.isArray(body?.channels) ? body.channels : []) {
      const channel = channelOf(server, o.id ?? o.channelId);
      if (!channel) continue;
      if (o.position !== undefined) channel.position = Number(o.position) || 0;
      if (o.categoryId !== undefined) channel.categoryId = o.categoryId;
      toMembers(ctx, server, "CHANNEL_REORDER", { serverId: server.id, id: channel.id, position: channel.position, categoryId: channel.categoryId, nonce: body.nonce });
    }
    return { success: true };
  }));

  // Roles
  const mayManageRoles = (server, userId) => can(server, userId, "MANAGE_ROLES");
  app.get("/servers/:serverId/roles", inServer(({ server }) => ({ roles: server.roles.map((r) => ({ ...wireRole(r), member_count: server.members.filter((m) => r.id === EVERYONE || m.roleIds.includes(r.id)).length })) })));
  app.put("/servers/:serverId/roles/positions", inServer(({ user, server, body }) => {
    if (!mayManageRoles(server, user.id)) return refuse(NO_RIGHT);
    const list = Array.isArray(body?.positions) ? body.positions : [];
    if (list.some((p) => p.roleId === EVERYONE || !server.roles.some((r) => r.id === p.roleId))) return invalid("Unknown or fixed role in the list");
    for (const p of list) server.roles.find((r) => r.id === p.roleId).position = Number(p.position) || 0;
    permissionUpdate(ctx, server, { reason: "roles_reordered" });
    return { success: true };
  }));
  app.post("/servers/:serverId/roles", inServer(({ user, server, body }) => {
    if (!mayManageRoles(server, user.id)) return refuse(NO_RIGHT);
    const role = { id: id("r"), name: String(body?.name ?? "new role"), color: body?.color ?? "", position: Math.max(0, ...server.roles.map((r) => r.position)) + 1, permissions: String(bits(body?.permissions)), hoist: !!body?.hoist, mentionable: !!body?.mentionable };
    server.roles.push(role);
    permissionUpdate(ctx, server, { reason: "role_created" });
    return { success: true, role: wireRole(role) };
  }));
  app.put("/servers/:serverId/roles/:roleId", inServer(({ user, server, body, params }) => {
    if (!mayManageRoles(server, user.id)) return refuse(NO_RIGHT);
    const role = server.roles.find((r) => r.id === params.roleId);
    if (!role) return missing("Role not found");
    for (const k of ["name", "color", "hoist", "mentionable"]) if (body?.[k] !== undefined) role[k] = body[k];
    if (body?.permissions !== undefined) role.permissions = String(bits(body.permissions));
    permissionUpdate(ctx, server, { reason: "role_updated" });
    return { success: true, role: wireRole(role) };
  }));
  app.delete("/servers/:serverId/roles/:roleId", inServer(({ user, server, params }) => {
    if (!mayManageRoles(server, user.id)) return refuse(NO_RIGHT);
    if (params.roleId === EVERYONE) return invalid("The default role cannot be deleted");
    if (!server.roles.some((r) => r.id === params.roleId)) return missing("Role not found");
    server.roles = server.roles.filter((r) => r.id !== params.roleId);
    for (const m of server.members) m.roleIds = m.roleIds.filter((r) => r !== params.roleId);
    permissionUpdate(ctx, server, { reason: "role_deleted" });
    return { success: true };
  }));
  const memberRow = (server, m) => ({ userId: m.userId, id: m.userId, nickname: m.nickname, roles: m.roleIds, serverTag: m.serverTag, timeoutUntil: m.timeoutUntil });
  const page = (list, query) => {
    const limit = Math.min(Number(query.get("limit")) || 100, 1000);
    const offset = Number(query.get("offset")) || 0;
    return list.slice(offset, offset + limit);
  };
  const searchOf = (query) => (query.get("search") ?? "").toLowerCase();
  const matches = (ctxUsers, m, q) => !q || [m.nickname, ctxUsers.find((u) => u.id === m.userId)?.username].some((x) => x && x.toLowerCase().includes(q));
  app.get("/servers/:serverId/roles/:roleId/members", inServer(({ server, params, query }) => {
    const rid = params.roleId === "everyone" ? EVERYONE : params.roleId;
    if (!server.roles.some((r) => r.id === rid)) return missing("Role not found");
    const list = server.members.filter((m) => (rid === EVERYONE || m.roleIds.includes(rid)) && matches(ctx.world.users, m, searchOf(query)));
    return { total: list.length, members: page(list, query).map((m) => memberRow(server, m)) };
  }));
  app.get("/servers/:serverId/members", inServer(({ server, query }) => {
    const list = server.members.filter((m) => matches(ctx.world.users, m, searchOf(query)));
    return { total: list.length, members: page(list, query).map((m) => memberRow(server, m)) };
  }));
  app.put("/servers/:serverId/members/:userId/roles", inServer(({ user, server, body, params }) => {
    if (!mayManageRoles(server, user.id)) return refuse(NO_RIGHT);
    const member = server.members.find((m) => m.userId === params.userId);
    if (!member) return missing("Member not found");
    const roles = Array.isArray(body?.roles) ? body.roles : null;
    if (!roles || roles.some((r) => r === EVERYONE || !server.roles.some((x) => x.id === r))) return invalid("Unknown role in the list");
    member.roleIds = [...new Set(roles)];
    permissionUpdate(ctx, server, { reason: "member_roles_updated", affectedUserId: member.userId });
    return { success: true, roles: member.roleIds };
  }));
  app.post("/servers/:serverId/fix-member-roles", inServer(({ user, server }) => {
    if (!mayManageRoles(server, user.id)) return refuse(NO_RIGHT);
    return { fixed: true, count: 0 };
  }));

  // Channel overwrites
  const readWire = (o) => ({ type: (o.target_type ?? o.type) === "role" ? "role" : "user", targetId: String(o.target_id ?? o.targetId ?? ""), allow: String(bits(o.allow)), deny: String(bits(o.deny)) });
  const toWire = (o) => ({ target_id: o.targetId, target_type: o.type === "role" ? "role" : "user", allow: num(o.allow), deny: num(o.deny) });
  const overwritesChanged = (server, channel) => {
    permissionUpdate(ctx, server, { reason: "channel_overwrites_updated", channelOverwrites: { [channel.id]: wireOverwrites(channel.overwrites) } });
    return { success: true, permission_overrides: channel.overwrites.map(toWire) };
  };
  const mayEditOverwrites = (server, userId, channel) => can(server, userId, "MANAGE_CHANNELS", channel.id) || can(server, userId, "MANAGE_ROLES");
  app.get("/channels/:channelId/permissions", inChannel(({ server, channel }) => ({ success: true, permission_overrides: channel.overwrites.map(toWire), ...categorySync(ctx, server, channel) })));
  app.post("/channels/:channelId/permissions", inChannel(({ user, server, channel, body }) => {
    if (!mayEditOverwrites(server, user.id, channel)) return refuse(NO_RIGHT);
    if (!Array.isArray(body?.permission_overrides)) return invalid("permission_overrides must be a list");
    channel.overwrites = body.permission_overrides.map(readWire).filter((o) => o.targetId);
    return overwritesChanged(server, channel);
  }));
  const setOne = (type) => inChannel(({ user, server, channel, body, params }) => {
    if (!mayEditOverwrites(server, user.id, channel)) return refuse(NO_RIGHT);
    const targetId = params.targetId;
    const rest = channel.overwrites.filter((o) => !(o.targetId === targetId && (o.type === "role") === (type === "role")));
    channel.overwrites = [...rest, { type, targetId, allow: String(bits(body?.allow)), deny: String(bits(body?.deny)) }];
    return overwritesChanged(server, channel);
  });
  app.put("/channels/:channelId/permissions/user/:targetId", setOne("user"));
  app.put("/channels/:channelId/permissions/role/:targetId", setOne("role"));

  // Time-outs
  app.get("/api/servers/:serverId/members/:userId/timeout", inServer(({ user, server, params }) => {
    if (params.userId !== user.id && !can(server, user.id, "MODERATE_MEMBERS")) return refuse(NO_RIGHT);
    const member = server.members.find((m) => m.userId === params.userId);
    if (!member) return missing("Member not found");
    const active = member.timeoutUntil && Date.parse(member.timeoutUntil) > Date.now();
    return { success: true, timeoutUntil: active ? member.timeoutUntil : null };
  }));
  app.put("/api/servers/:serverId/members/:userId/timeout", inServer(({ user, server, params, body }) => {
    const member = server.members.find((m) => m.userId === params.userId);
    if (!member) return missing("Member not found");
    if (!mayModerate(server, user.id, member.userId, "MODERATE_MEMBERS") || isAdminOf(server, member.userId)) return refuse(NO_RIGHT);
    const until = body?.until ? Date.parse(body.until) : Date.now() + (Number(body?.durationSeconds) || 0) * 1000;
    if (!Number.isFinite(until) || until <= Date.now()) return invalid("The time-out must end in the future");
    member.timeoutUntil = new Date(until).toISOString();
    deliverToUser(ctx, member.userId, "SERVER_MEMBER_UPDATE", { serverId: server.id, userId: member.userId, event: "timeout_added", timeoutUntil: member.timeoutUntil });
    return { success: true, timeoutUntil: member.timeoutUntil };
  }));
  app.delete("/api/servers/:serverId/members/:userId/timeout", inServer(({ user, server, params }) => {
    const member = server.members.find((m) => m.userId === params.userId);
    if (!member) return missing("Member not found");
    if (!mayModerate(server, user.id, member.userId, "MODERATE_MEMBERS")) return refuse(NO_RIGHT);
    member.timeoutUntil = null;
    deliverToUser(ctx, member.userId, "SERVER_MEMBER_UPDATE", { serverId: server.id, userId: member.userId, event: "timeout_cleared", timeoutUntil: null });
    return { success: true };
  }));

  // Kicks and bans
  const removal = (right, event, banned) => inServer(({ user, server, body }) => {
    const targetId = body?.member_id ?? body?.user_id;
    const member = server.members.find((m) => m.userId === targetId);
    if (!member) return missing("Member not found");
    if (!mayModerate(server, user.id, targetId, right)) return refuse(NO_RIGHT);
    server.members = server.members.filter((m) => m !== member);
    server.admins = server.admins.filter((a) => a !== targetId);
    if (banned) server.banned.push(targetId);
    deliverToUser(ctx, targetId, event, { serverId: server.id, serverName: server.name, userId: targetId });
    for (const m of server.members) deliverToUser(ctx, m.userId, "SERVER_MEMBER_REMOVE", { serverId: server.id, userId: targetId });
    return { success: true, message: banned ? "User banned successfully" : "Member removed" };
  });
  app.post("/remove_member", removal("KICK_MEMBERS", "SERVER_MEMBER_KICK", false));
  app.post("/ban_member", removal("BAN_MEMBERS", "SERVER_MEMBER_BAN", true));

  app.get("/debug/user-membership/:serverId", inServer(({ user, server }) => ({
    serverId: server.id, userId: user.id, owner: server.ownerId === user.id, admin: server.admins.includes(user.id),
    roleIds: server.members.find((m) => m.userId === user.id).roleIds, rights: String(rightsOf(server, user.id)),
  })));
}

export function control(ctx) {
  return {
    // { serverId, expires (ISO time or null), bannedUserId? }: an invite's expiry and bans, for the invite card's states.
    "POST /servers/invite-state": (body) => {
      const server = state(ctx).servers.find((s) => s.id === body?.serverId);
      if (!server) return null;
      if (body.expires !== undefined) server.inviteCodeExpires = body.expires;
      if (body.bannedUserId && !server.banned.includes(body.bannedUserId)) server.banned.push(body.bannedUserId);
      return { success: true };
    },
    // A look at the model for tests: one server as stored.
    "GET /servers/model": (_b, url) => state(ctx).servers.find((s) => s.id === url.searchParams.get("id")) ?? null,
    "GET /servers/rights": (_b, url) => {
      const server = state(ctx).servers.find((s) => s.id === url.searchParams.get("server"));
      if (!server) return null;
      const user = url.searchParams.get("user");
      const channel = url.searchParams.get("channel") || undefined;
      return { rights: String(rightsOf(server, user, channel)), bits: Object.fromEntries(Object.keys(BIT).map((k) => [k, can(server, user, k, channel)])) };
    },
  };
}

/** Every server of the model, for the areas that list or search them. */
export const allServers = (ctx) => state(ctx).servers;
