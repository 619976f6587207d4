// Members, profiles, notes and the idle report over REST. The member page is for members of
// the server only; banned lists need the ban right; notes belong to their author and reach
// the author's other sign-ins.
import { bearerUser, unauthorized } from "./auth.mjs";
import { serverRecord } from "./servers.mjs";
import { can } from "./serverRules.mjs";
import { announce, personOf, presenceOf, state } from "../gateway/presence.mjs";
import { deliverToUser } from "../gateway/realtime.mjs";
import { profileExtras } from "./account.mjs";

const fail = (status, message) => ({ status, body: { success: false, message } });
const NO_RIGHT = "You do not have permission to do that";

function sidOf(req) {
  try {
    const token = /^Bearer (.+)$/.exec(req.headers.authorization ?? "")?.[1] ?? "";
    return JSON.parse(Buffer.from(token.split(".")[1], "base64url").toString("utf8")).sid ?? null;
  } catch {
    return null;
  }
}

/** The user's notes about others, as the session's `user_notes`. */
export function notesOf(ctx, userId) {
  return Object.fromEntries(state(ctx).notes.get(userId) ?? []);
}

function memberPage(ctx, server, query) {
  const page = Math.max(1, Number.parseInt(query.get("page") ?? "1", 10) || 1);
  const limit = Math.min(100, Math.max(1, Number.parseInt(query.get("limit") ?? "50", 10) || 50));
  const search = (query.get("search") ?? "").trim().toLowerCase();
  const userType = query.get("userType");
  let ids;
  if (userType === "banned") ids = [...server.banned];
  else if (userType === "admins") ids = server.members.filter((m) => m.userId === server.ownerId || server.admins.includes(m.userId)).map((m) => m.userId);
  else ids = server.members.map((m) => m.userId);
  const rows = [];
  for (const id of ids) {
    const person = personOf(ctx, id);
    if (!person) continue;
    const m = server.members.find((x) => x.userId === id);
    const name = m?.nickname || person.displayName;
    if (search && ![name, person.username, person.displayName].some((v) => String(v ?? "").toLowerCase().includes(search))) continue;
    const p = presenceOf(ctx, id);
    rows.push({
      id, userId: id, name, nickname: m?.nickname ?? null, username: person.username, avatarUrl: person.avatarUrl, serverAvatar: m?.avatarUrl ?? null,
      isOnline: p.isOnline, statusType: p.statusType, lastSeen: p.lastSeen ?? null,
      isOwner: server.ownerId === id, isAdmin: server.admins.includes(id), isBot: person.isBot,
      customRoleIds: m ? m.roleIds.filter((r) => r !== "@everyone") : [], roles: m ? server.roles.filter((r) => m.roleIds.includes(r.id)).map(({ id: rid, name: rn, color, position }) => ({ id: rid, name: rn, color, position })) : [],
    });
  }
  const total = rows.length;
  const totalPages = Math.max(1, Math.ceil(total / limit));
  return { members: rows.slice((page - 1) * limit, page * limit), pagination: { page, totalPages, total, hasNext: page < totalPages } };
}

export function register(ctx) {
  const { app } = ctx;

  app.get("/api/servers/:serverId/members", ({ req, params, query }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    const server = serverRecord(ctx, params.serverId);
    if (!server) return fail(404, "Server not found");
    if (!server.members.some((m) => m.userId === user.id)) return fail(403, "You are not a member of this server");
    if (query.get("userType") === "banned" && !can(server, user.id, "BAN_MEMBERS")) return fail(403, NO_RIGHT);
    return { success: true, data: memberPage(ctx, server, query) };
  });

  app.get("/get_profile", ({ req, query }) => {
    const caller = bearerUser(ctx, req);
    // A profile page looks people up by username, also for visitors who are signed out.
    if (!caller && !query.get("username")) return unauthorized;
    // A DM address may name the person by username, in any case.
    const byName = query.get("username")?.toLowerCase();
    const named = byName ? ctx.world.users.find((u) => u.username.toLowerCase() === byName) : null;
    const userId = named?.id ?? query.get("userId") ?? "";
    const person = personOf(ctx, userId);
    if (!person) return { status: 404, body: { success: false, error: "USER_NOT_FOUND", message: "No such user" } };
    const p = presenceOf(ctx, userId);
    const user = {
      id: person.id, name: person.displayName, username: person.username, avatarUrl: person.avatarUrl, isBot: person.isBot,
      bio: `bio of ${person.username}`, createdAt: "2026-01-15T10:00:00.000Z", ...p,
      ...profileExtras(ctx, userId, { own: caller?.id === userId }), isBanned: !!ctx.model.auth?.config?.banned?.includes(userId),
      ...(caller?.id === userId ? { emailVerified: caller.emailVerified !== false } : {}),
    };
    // Member fields only for a server both belong to.
    const server = query.get("serverId") ? serverRecord(ctx, query.get("serverId")) : null;
    const member = server && caller && server.members.some((m) => m.userId === caller.id) ? server.members.find((m) => m.userId === userId) : null;
    const serverMember = member
      ? {
          nickname: member.nickname ?? "", serverAvatar: member.avatarUrl ?? "", serverTag: member.serverTag ?? "", serverTagColor: member.serverTagColor ?? "",
          serverTagEmoji: "", serverTagId: "", joinedAt: "2026-11-01T12:00:00.000Z", isOwner: server.ownerId === userId,
          roles: server.roles.filter((r) => member.roleIds.includes(r.id)).map(({ id, name, color, position }) => ({ id, name, color, position })),
        }
      : undefined;
    return { success: true, user, ...(serverMember ? { serverMember } : {}) };
  });

  app.put("/api/users/status/activity", ({ req, body }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    if (typeof body?.sessionId !== "string" || !body.sessionId || typeof body.idle !== "boolean") return fail(400, "sessionId and idle are required");
    const st = state(ctx);
    const before = presenceOf(ctx, user.id).statusType;
    const sessions = st.idle.get(user.id) ?? new Map();
    sessions.set(body.sessionId.slice(0, 64), body.idle);
    st.idle.set(user.id, sessions);
    if (presenceOf(ctx, user.id).statusType !== before) announce(ctx, user.id);
    return { success: true };
  });

  app.put("/api/users/notes/:userId", ({ req, params, body }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    if (!personOf(ctx, params.userId)) return fail(404, "No such user");
    const raw = body?.note;
    if (raw !== null && typeof raw !== "string") return fail(400, "note must be text or null");
    const note = typeof raw === "string" ? raw.trim().slice(0, 256) : "";
    const st = state(ctx);
    const mine = st.notes.get(user.id) ?? new Map();
    if (note) mine.set(params.userId, note);
    else mine.delete(params.userId);
    st.notes.set(user.id, mine);
    const sid = sidOf(req);
    deliverToUser(ctx, user.id, "USER_NOTE_UPDATE", { id: params.userId, note: note || null }, (s) => s.authSessionId !== sid);
    return { success: true, note: note || null };
  });

  app.post("/unban_member", ({ req, body }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    const server = serverRecord(ctx, body?.server_id);
    if (!server) return fail(404, "Server not found");
    if (!can(server, user.id, "BAN_MEMBERS")) return fail(403, NO_RIGHT);
    if (!server.banned.includes(body?.user_id)) return fail(404, "User is not banned");
    server.banned = server.banned.filter((id) => id !== body.user_id);
    return { success: true, message: "User unbanned successfully" };
  });
}

export function control(ctx) {
  return {
    "GET /members/notes": (_b, url) => notesOf(ctx, url.searchParams.get("userId")),
  };
}
