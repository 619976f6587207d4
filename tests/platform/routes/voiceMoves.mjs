// An admin moving someone from one voice channel to another: the members hear of it, and the
// moved person is told where they went so their client can follow.
import { bearerUser } from "./auth.mjs";
import { deliverToUser } from "../gateway/realtime.mjs";
import { can } from "./serverRules.mjs";
import { serverRecord } from "./servers.mjs";

const VOICE = new Set(["voice", "video"]);
const answer = (status, message) => ({ status, body: { success: false, message } });

export function register(ctx) {
  ctx.app.post("/move_member", ({ req, body }) => {
    const user = bearerUser(ctx, req);
    if (!user) return answer(401, "Authentication required");
    const server = serverRecord(ctx, body?.server_id);
    if (!server) return answer(404, "Server not found");
    if (!server.members.some((m) => m.userId === user.id)) return answer(403, "You are not a member of this server");
    const from = server.channels.find((c) => c.id === body?.from_channel_id);
    const to = server.channels.find((c) => c.id === body?.to_channel_id);
    if (!from || !to || !VOICE.has(from.type) || !VOICE.has(to.type)) return answer(400, "Both channels must be voice channels of this server");
    if (!can(server, user.id, "MOVE_MEMBERS", from.id) || !can(server, user.id, "MOVE_MEMBERS", to.id)) return answer(403, "You do not have permission to move members");
    const target = body?.user_id;
    if (!server.members.some((m) => m.userId === target)) return answer(404, "Member not found");
    const move = { userId: target, serverId: server.id, fromChannelId: from.id, toChannelId: to.id };
    for (const m of server.members) deliverToUser(ctx, m.userId, "CHANNEL_MEMBER_MOVE", move);
    deliverToUser(ctx, target, "SERVER_MEMBER_MOVE", { ...move, toChannelName: to.name, fromCallId: null, toCallId: null });
    return { success: true };
  });
}
