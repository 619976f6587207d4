// The message box's own requests: the member nickname, and control hooks that put the demo
// account into the states the box shows (timed out).
import { bearerUser, unauthorized } from "./auth.mjs";
import { serverRecord } from "./servers.mjs";
import { can } from "./serverRules.mjs";
import { deliverToUser } from "../gateway/realtime.mjs";

const MAX_NICKNAME = 32;
const fail = (status, message) => ({ status, body: { success: false, message } });

export function register(ctx) {
  ctx.app.patch("/api/servers/:serverId/members/:userId/nickname", ({ req, params, body }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    const server = serverRecord(ctx, params.serverId);
    if (!server) return fail(404, "Server not found");
    if (!server.members.some((m) => m.userId === user.id)) return fail(403, "You are not a member of this server");
    const member = server.members.find((m) => m.userId === params.userId);
    if (!member) return fail(404, "Member not found");
    const own = params.userId === user.id;
    if (!can(server, user.id, own ? "CHANGE_NICKNAME" : "MANAGE_NICKNAMES") && !(own && can(server, user.id, "MANAGE_NICKNAMES"))) {
      return fail(403, "You do not have permission to do that");
    }
    const raw = typeof body?.nickname === "string" ? body.nickname.trim() : "";
    if (raw.length > MAX_NICKNAME) return fail(400, `Nickname must be at most ${MAX_NICKNAME} characters`);
    member.nickname = raw || null;
    for (const m of server.members) {
      deliverToUser(ctx, m.userId, "SERVER_MEMBER_UPDATE", { serverId: server.id, userId: member.userId, event: "nickname_changed", nickname: member.nickname });
      deliverToUser(ctx, m.userId, "SERVER_MEMBER_NICKNAME_UPDATE", { serverId: server.id, userId: member.userId, nickname: member.nickname });
    }
    return { success: true, nickname: member.nickname };
  });
}

export function control(ctx) {
  return {
    // { serverId, userId, seconds }: a time-out from now (0 or less clears it), told to the member.
    "POST /composer/timeout": (body) => {
      const member = serverRecord(ctx, body?.serverId)?.members.find((m) => m.userId === body?.userId);
      if (!member) return { ok: false };
      const seconds = Number(body.seconds) || 0;
      member.timeoutUntil = seconds > 0 ? new Date(Date.now() + seconds * 1000).toISOString() : null;
      deliverToUser(ctx, member.userId, "SERVER_MEMBER_UPDATE", {
        serverId: body.serverId,
        userId: member.userId,
        event: member.timeoutUntil ? "timeout_added" : "timeout_cleared",
        timeoutUntil: member.timeoutUntil,
      });
      return { ok: true, timeoutUntil: member.timeoutUntil };
    },
  };
}
