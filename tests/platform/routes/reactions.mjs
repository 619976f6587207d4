// Reactions on channel and direct messages: the toggle, which tells the conversation's
// members, and the batch read. Both check that the caller may see the message; adding also
// needs the add-reactions right in a server.
import { bearerUser, unauthorized } from "./auth.mjs";
import { channelContext } from "./servers.mjs";
import { can } from "./serverRules.mjs";
import { conversationList } from "./messages.mjs";
import { deliverToUser } from "../gateway/realtime.mjs";

const MAX_BATCH = 100;
const MAX_KEY = 100;

const refuse = (message) => ({ status: 403, body: { success: false, message } });
const missing = (message) => ({ status: 404, body: { success: false, message } });
const invalid = (message) => ({ status: 400, body: { success: false, message } });

export function register(ctx) {
  const { app } = ctx;
  const byId = () => {
    // The message area builds its records on first use.
    conversationList(ctx, { channelId: "" });
    return ctx.model.messageArea.byId;
  };
  const readersOf = (c) => c.server.members.map((m) => m.userId).filter((u) => can(c.server, u, "VIEW_CHANNELS", c.channel.id));
  const mayRead = (m, userId) => {
    if (m.isDirect) return m.senderId === userId || m.receiverId === userId;
    const c = channelContext(ctx, m.channelId);
    return !!c && c.server.members.some((x) => x.userId === userId) && can(c.server, userId, "VIEW_CHANNELS", c.channel.id);
  };
  const audience = (m) => (m.isDirect ? [m.senderId, m.receiverId] : readersOf(channelContext(ctx, m.channelId)));

  app.post("/message_react", ({ req, body }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    const b = body && typeof body === "object" ? body : {};
    const key = typeof b.reactionType === "string" ? b.reactionType : "";
    if (!key || key.length > MAX_KEY) return invalid("A reaction is required");
    const m = byId().get(String(b.messageId ?? ""))?.m;
    if (!m || !mayRead(m, user.id)) return missing("Message not found");
    const list = Array.isArray(m.reactions[key]) ? m.reactions[key] : [];
    const had = list.some((e) => e.userId === user.id);
    if (!had && !m.isDirect && !can(channelContext(ctx, m.channelId).server, user.id, "ADD_REACTIONS", m.channelId)) {
      return refuse("You don't have permission to add reactions");
    }
    // The name comes from the account, not from the request.
    const userName = user.displayName || user.username || "User";
    // A fresh map each time: the seeded records share theirs with the fixture, which a reset restores.
    const next = { ...m.reactions };
    const rest = list.filter((e) => e.userId !== user.id);
    if (!had) next[key] = [...list, { userId: user.id, userName }];
    else if (rest.length) next[key] = rest;
    else delete next[key];
    m.reactions = next;
    const event = {
      messageId: m.id, reactionType: key, userId: user.id, userName, displayName: userName,
      ...(m.isDirect ? { isDirect: true, senderId: m.senderId, receiverId: m.receiverId } : { channelId: m.channelId, serverId: m.serverId }),
    };
    for (const u of audience(m)) deliverToUser(ctx, u, had ? "MESSAGE_REACTION_REMOVE" : "MESSAGE_REACTION_ADD", event);
    return { success: true, action: had ? "removed" : "added" };
  });

  app.post("/api/reactions/batch", ({ req, body }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    const ids = Array.isArray(body?.messageIds) ? body.messageIds.filter((x) => typeof x === "string").slice(0, MAX_BATCH) : [];
    const reactions = {};
    for (const id of ids) {
      const m = byId().get(id)?.m;
      if (m && mayRead(m, user.id)) reactions[id] = structuredClone(m.reactions);
    }
    return { success: true, reactions };
  });
}
