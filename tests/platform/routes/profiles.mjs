// How a person looks: the own status with its custom text, the own avatar in one server, and
// the nickname a user gives a friend. Each change reaches the people who see it.
import { bearerUser, unauthorized } from "./auth.mjs";
import { serverRecord } from "./servers.mjs";
import { upload } from "./files.mjs";
import { socialState } from "./social.mjs";
import { setPresence } from "../gateway/presence.mjs";
import { deliverToUser } from "../gateway/realtime.mjs";

const STATUSES = new Set(["online", "idle", "dnd", "invisible"]);
const MAX_STATUS_TEXT = 128;
const MAX_EMOJI = 64;
const MAX_NICKNAME = 32;
const MAX_AVATAR_BYTES = 5 * 1024 * 1024;
const fail = (status, message) => ({ status, body: { success: false, message } });

function friendNicknames(ctx) {
  const st = socialState(ctx);
  st.friendNicknames ??= {};
  return st.friendNicknames;
}

function tellAvatar(ctx, server, userId, avatarUrl) {
  for (const m of server.members) deliverToUser(ctx, m.userId, "SERVER_MEMBER_AVATAR_UPDATE", { serverId: server.id, userId, avatarUrl });
}

export function register(ctx) {
  const { app } = ctx;

  app.put("/api/users/status/custom", ({ req, body }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    const type = body?.statusType;
    if (!STATUSES.has(type)) return fail(400, "statusType must be online, idle, dnd or invisible");
    const text = typeof body?.statusText === "string" ? body.statusText.trim() : "";
    const emoji = typeof body?.statusEmoji === "string" ? body.statusEmoji.trim() : "";
    if (text.length > MAX_STATUS_TEXT) return fail(400, `Status must be at most ${MAX_STATUS_TEXT} characters`);
    if (emoji.length > MAX_EMOJI) return fail(400, "Emoji is too long");
    const presence = setPresence(ctx, user.id, { statusType: type, statusText: text || null, statusEmoji: emoji || null });
    return { success: true, statusType: type, statusText: text || null, statusEmoji: emoji || null, presence };
  });

  app.post(
    "/files/upload/member-avatar/:serverId",
    async ({ req, params }) => {
      let server = null;
      const out = await upload(ctx, req, (user) => {
        server = serverRecord(ctx, params.serverId);
        if (!server) return fail(404, "Server not found");
        if (!server.members.some((m) => m.userId === user.id)) return fail(403, "You are not a member of this server");
        return null;
      });
      if (!out?.url) return out;
      if (!out.attachment?.contentType?.startsWith("image/")) return fail(400, "Avatar must be an image");
      if (out.attachment.size > MAX_AVATAR_BYTES) return fail(413, "Avatar must be under 5MB");
      const userId = bearerUser(ctx, req).id;
      server.members.find((m) => m.userId === userId).avatarUrl = out.url;
      tellAvatar(ctx, server, userId, out.url);
      return { success: true, url: out.url };
    },
    { raw: true },
  );

  app.delete("/api/servers/:serverId/members/:userId/server-avatar", ({ req, params }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    const server = serverRecord(ctx, params.serverId);
    if (!server) return fail(404, "Server not found");
    const member = server.members.find((m) => m.userId === user.id);
    if (!member) return fail(403, "You are not a member of this server");
    // Only one's own server avatar.
    if (params.userId !== user.id) return fail(403, "You do not have permission to do that");
    member.avatarUrl = null;
    tellAvatar(ctx, server, user.id, null);
    return { success: true };
  });

  app.patch("/friends/:userId/nickname", ({ req, params, body }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    const st = socialState(ctx);
    const friends = st.friendships.some((f) => (f.a === user.id && f.b === params.userId) || (f.b === user.id && f.a === params.userId));
    if (!friends) return fail(404, "You are not friends with this user");
    const nickname = typeof body?.nickname === "string" ? body.nickname.trim() : "";
    if (nickname.length > MAX_NICKNAME) return fail(400, `Nickname must be at most ${MAX_NICKNAME} characters`);
    const mine = (friendNicknames(ctx)[user.id] ??= {});
    if (nickname) mine[params.userId] = nickname;
    else delete mine[params.userId];
    return { success: true, nickname: nickname || null };
  });
}

export function control(ctx) {
  return {
    // The nicknames a user gave their friends.
    "GET /profiles/friend-nicknames": (_b, url) => friendNicknames(ctx)[url.searchParams.get("userId")] ?? {},
    // The member's own record in a server (nickname, server avatar, time-out).
    "GET /profiles/member": (_b, url) => serverRecord(ctx, url.searchParams.get("serverId"))?.members.find((m) => m.userId === url.searchParams.get("userId")) ?? null,
  };
}
