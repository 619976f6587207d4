// Typing indicators: a member's start and stop in a channel go to the channel's other
// readers, a direct conversation's to the peer. Only the socket's own signed-in user can
// type, and only where they may read.
import { channelContext } from "../routes/servers.mjs";
import { can } from "../routes/serverRules.mjs";
import { deliverToUser } from "./realtime.mjs";

const userOf = (ctx, id) => ctx.world.users.find((u) => u.id === id) ?? null;
const text = (v) => (typeof v === "string" ? v : "");

function readers(c) {
  return c.server.members.map((m) => m.userId).filter((u) => can(c.server, u, "VIEW_CHANNELS", c.channel.id));
}

/** Tells the channel's other readers that `user` started (or stopped) typing; false when they may not. */
export function relayChannelTyping(ctx, user, payload, started) {
  const channelId = text(payload?.channelId);
  const c = channelContext(ctx, channelId);
  if (!c || !readers(c).includes(user.id)) return false;
  const member = c.server.members.find((m) => m.userId === user.id);
  const threadPostId = text(payload?.threadPostId) || null;
  const event = started
    ? {
        channelId,
        threadPostId,
        userId: user.id,
        userName: user.username,
        displayName: text(payload?.displayName).slice(0, 64) || member?.nickname || user.displayName,
        userAvatar: user.avatarUrl ?? "",
      }
    : { channelId, threadPostId, userId: user.id };
  for (const u of readers(c)) if (u !== user.id) deliverToUser(ctx, u, started ? "TYPING_START" : "TYPING_STOP", event);
  return true;
}

export function relayDmTyping(ctx, user, payload, started) {
  const peer = userOf(ctx, text(payload?.recipientId));
  if (!peer || peer.id === user.id) return false;
  const event = started
    ? { userId: user.id, userName: user.username, displayName: text(payload?.displayName).slice(0, 64) || user.displayName, userAvatar: user.avatarUrl ?? "" }
    : { userId: user.id };
  deliverToUser(ctx, peer.id, started ? "DM_TYPING_START" : "DM_TYPING_STOP", event);
  return true;
}

export function register(ctx) {
  ctx.io.on("connection", (socket) => {
    const who = () => {
      const id = socket.data.session?.userId;
      return id ? userOf(ctx, id) : null;
    };
    const on = (event, relay, started) =>
      socket.on(event, (payload) => {
        const user = who();
        if (user) relay(ctx, user, payload, started);
      });
    on("startTyping", relayChannelTyping, true);
    on("stopTyping", relayChannelTyping, false);
    on("startDMTyping", relayDmTyping, true);
    on("stopDMTyping", relayDmTyping, false);
  });
}
