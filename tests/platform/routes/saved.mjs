// Each account's saved messages, newest first, paged by an opaque cursor. A record is made
// from the stored message itself, and only for someone who can read it.
import { bearerUser, unauthorized } from "./auth.mjs";
import { channelContext } from "./servers.mjs";
import { can } from "./serverRules.mjs";
import { storedMessage } from "./messages.mjs";
import { seedSaved } from "../fixtures/pinsSaved.mjs";

const MAX_PAGE = 100;
const missing = (message) => ({ status: 404, body: { success: false, message } });
const invalid = (message) => ({ status: 400, body: { success: false, message } });

// Newest first; equal times by id, so the cursor's place is always well defined.
const order = (a, b) => Date.parse(b.savedAt) - Date.parse(a.savedAt) || (a.messageId < b.messageId ? 1 : a.messageId > b.messageId ? -1 : 0);
const cursorOf = (r) => `${Date.parse(r.savedAt)}_${r.messageId}`;
const afterCursor = (r, cursor) => {
  const [ms, ...rest] = cursor.split("_");
  const probe = { savedAt: new Date(Number(ms)).toISOString(), messageId: rest.join("_") };
  return order(probe, r) < 0;
};

export function register(ctx) {
  const { app } = ctx;
  const userOf = (id) => ctx.world.users.find((u) => u.id === id) ?? null;

  /** The record of a message `userId` can read, or null. */
  const recordFor = (userId, messageId, savedAt) => {
    const found = storedMessage(ctx, messageId);
    if (!found) return null;
    const { m } = found;
    let place;
    if (m.isDirect) {
      if (![m.senderId, m.receiverId].includes(userId)) return null;
      place = { channelId: m.senderId === userId ? m.receiverId : m.senderId };
    } else {
      const c = channelContext(ctx, m.channelId);
      if (!c || !c.server.members.some((x) => x.userId === userId) || !can(c.server, userId, "VIEW_CHANNELS", c.channel.id)) return null;
      place = { channelId: c.channel.id, serverId: c.server.id };
    }
    const author = userOf(m.senderId);
    return {
      messageId: m.id, ...place, content: m.content ?? "", authorId: m.senderId,
      authorName: author?.displayName ?? m.author?.displayName ?? null, authorAvatar: author?.avatarUrl || m.author?.avatarUrl || null, savedAt,
    };
  };

  const state = () => {
    if (!ctx.model.savedArea) {
      const byUser = new Map();
      for (const [userId, list] of Object.entries(seedSaved())) {
        byUser.set(userId, list.map((s) => recordFor(userId, s.messageId, s.savedAt)).filter(Boolean).sort(order));
      }
      ctx.model.savedArea = { byUser };
    }
    return ctx.model.savedArea;
  };
  const listOf = (userId) => {
    const { byUser } = state();
    if (!byUser.has(userId)) byUser.set(userId, []);
    return byUser.get(userId);
  };

  app.get("/api/users/saved-messages", ({ req, query }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    const limit = Math.max(1, Math.min(MAX_PAGE, Number(query.get("limit")) || 50));
    const before = query.get("before");
    const all = listOf(user.id);
    const rest = before ? all.filter((r) => afterCursor(r, before)) : all;
    const page = rest.slice(0, limit);
    const hasMore = rest.length > limit;
    return { success: true, savedMessages: structuredClone(page), hasMore, nextCursor: hasMore ? cursorOf(page.at(-1)) : null };
  });

  app.post("/api/users/saved-messages", ({ req, body }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    const messageId = typeof body?.messageId === "string" ? body.messageId : "";
    if (!messageId) return invalid("messageId is required");
    const list = listOf(user.id);
    const had = list.find((r) => r.messageId === messageId);
    if (had) return { success: true, savedMessage: structuredClone(had) };
    // The sent copy of the text and author is not trusted: the record is the stored message's.
    const record = recordFor(user.id, messageId, new Date().toISOString());
    if (!record) return missing("Message not found");
    list.unshift(record);
    list.sort(order);
    return { success: true, savedMessage: structuredClone(record) };
  });

  app.delete("/api/users/saved-messages/:messageId", ({ req, params }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    const list = listOf(user.id);
    const at = list.findIndex((r) => r.messageId === params.messageId);
    if (at < 0) return missing("Saved message not found");
    list.splice(at, 1);
    return { success: true };
  });
}
