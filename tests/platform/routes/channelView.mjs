// What the channel view asks of the platform beyond the message routes: slow mode on sends,
// reports to a server's moderators, and forwarding a message to another channel. Every call
// checks the caller's membership and rights with the platform's own rules.
import { bearerUser, unauthorized } from "./auth.mjs";
import { channelContext, serverRecord, timedOutUntil } from "./servers.mjs";
import { can } from "./serverRules.mjs";
import { conversationKeys, storedMessage } from "./messages.mjs";

const REASONS = ["spam", "harassment", "inappropriate", "other"];
const DESCRIPTION_MAX = 1000;

const refuse = (message, type) => ({ status: 403, body: { success: false, message, ...(type ? { type } : {}) } });
const missing = (message) => ({ status: 404, body: { success: false, message } });
const invalid = (message) => ({ status: 400, body: { success: false, message } });

function state(ctx) {
  ctx.model.channelViewArea ??= { lastSends: {}, reports: [], counter: 0 };
  return ctx.model.channelViewArea;
}

const isMember = (server, userId) => server.members.some((m) => m.userId === userId);
const mayRead = (c, userId) => isMember(c.server, userId) && can(c.server, userId, "VIEW_CHANNELS", c.channel.id) && can(c.server, userId, "READ_MESSAGE_HISTORY", c.channel.id);
const maySend = (c, userId) => isMember(c.server, userId) && can(c.server, userId, "VIEW_CHANNELS", c.channel.id) && can(c.server, userId, "SEND_MESSAGES", c.channel.id);

export function register(ctx) {
  const { app } = ctx;

  // Slow mode: one send per member per channel within the channel's seconds, unless the
  // member's rights there bypass it. Called by the send route once a send would go through.
  ctx.channelSendRefusal = (user, channelId) => {
    const c = channelContext(ctx, channelId);
    const seconds = Number(c?.channel.slowModeSeconds) || 0;
    if (!c || seconds <= 0 || can(c.server, user.id, "BYPASS_SLOWMODE", channelId)) return null;
    const key = `${channelId}|${user.id}`;
    const last = state(ctx).lastSends[key] ?? 0;
    const left = seconds * 1000 - (Date.now() - last);
    if (left > 0) {
      return { status: 429, body: { success: false, message: "Slow mode is active. Please wait.", type: "slowmode_active", retryAfter: Math.ceil(left / 1000) } };
    }
    state(ctx).lastSends[key] = Date.now();
    return null;
  };

  const inServer = (fn) => ({ req, params, body }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    const server = serverRecord(ctx, params.serverId);
    if (!server) return missing("Server not found");
    if (!isMember(server, user.id)) return refuse("You are not a member of this server");
    const b = body && typeof body === "object" ? body : {};
    if (!REASONS.includes(b.reason)) return invalid("Please select a reason");
    const description = b.description === undefined ? "" : b.description;
    if (typeof description !== "string") return invalid("Description must be text");
    if (description.length > DESCRIPTION_MAX) return invalid("Description must be 1000 characters or less");
    return fn({ user, server, body: b, description: description.trim() });
  };
  const file = (report) => {
    const st = state(ctx);
    st.counter += 1;
    const stored = { id: `rep_${st.counter}`, status: "open", createdAt: new Date().toISOString(), ...report };
    st.reports.push(stored);
    return { success: true, report: { id: stored.id, status: stored.status } };
  };

  app.post("/api/servers/:serverId/reports/user", inServer(({ user, server, body, description }) => {
    const target = String(body.target_user_id ?? "");
    if (!target || !isMember(server, target)) return missing("User not found");
    if (target === user.id) return invalid("You can't report yourself");
    return file({ type: "user", serverId: server.id, reporterId: user.id, targetUserId: target, reason: body.reason, description });
  }));

  app.post("/api/servers/:serverId/reports/message", inServer(({ user, server, body, description }) => {
    const c = channelContext(ctx, String(body.channel_id ?? ""));
    // A channel of another server, or one the reporter cannot read, is not theirs to report from.
    if (!c || c.server.id !== server.id || !mayRead(c, user.id)) return missing("Channel not found");
    const found = storedMessage(ctx, body.message_id);
    if (!found || found.key !== conversationKeys.channel(c.channel.id)) return missing("Message not found");
    if (found.m.senderId === user.id) return invalid("You can't report your own message");
    return file({ type: "message", serverId: server.id, reporterId: user.id, channelId: c.channel.id, messageId: found.m.id, authorId: found.m.senderId, reason: body.reason, description });
  }));

  app.post("/api/channels/:channelId/messages/:messageId/forward", ({ req, params, body }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    const source = channelContext(ctx, params.channelId);
    if (!source || !mayRead(source, user.id)) return missing("Channel not found");
    const found = storedMessage(ctx, params.messageId);
    if (!found || found.key !== conversationKeys.channel(source.channel.id)) return missing("Message not found");
    const targetId = String(body?.targetChannelId ?? "");
    if (!targetId) return invalid("targetChannelId is required");
    if (targetId === source.channel.id) return invalid("Can't forward to the same channel");
    const target = channelContext(ctx, targetId);
    if (!target || (body?.serverId && body.serverId !== target.server.id) || !isMember(target.server, user.id) || !can(target.server, user.id, "VIEW_CHANNELS", targetId)) {
      return missing("Channel not found");
    }
    if (!maySend(target, user.id)) return refuse("You don't have permission to send messages there.", "user_forbidden_no_send_permission");
    if (timedOutUntil(ctx, target.server.id, user.id)) return refuse("You are timed out in this server.", "user_forbidden_timed_out");
    const m = found.m;
    const author = ctx.world.users.find((u) => u.id === m.senderId);
    const forwardedFrom = {
      authorName: author?.displayName ?? m.author?.displayName ?? "",
      channelId: source.channel.id,
      channelName: source.channel.name,
      serverId: source.server.id,
      serverName: source.server.name,
      messageId: m.id,
    };
    const out = ctx.postMessage(user, { channelId: targetId, serverId: target.server.id, content: m.content, attachmentIds: m.attachmentIds, forwardedFrom });
    return { success: true, ...out };
  });
}

export function control(ctx) {
  return {
    // The reports filed since the last reset, oldest first.
    "GET /reports/model": () => ({ reports: structuredClone(state(ctx).reports) }),
  };
}
