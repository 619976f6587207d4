// Read state: acknowledgements (automatic and the manual mark-unread), marking read by time
// and the count reads, over the per-user counts the server area derives from the world.
// Every acknowledgement is echoed to all of the user's sockets as MESSAGE_ACK.
import { bearerUser, unauthorized } from "./auth.mjs";
import { channelContext, readModel } from "./servers.mjs";
import { can } from "./serverRules.mjs";
import { conversationList } from "./messages.mjs";
import { deliverToUser } from "../gateway/realtime.mjs";

const refuse = (message) => ({ status: 403, body: { success: false, message } });
const missing = (message) => ({ status: 404, body: { success: false, message } });
const invalid = (message) => ({ status: 400, body: { success: false, message } });

export function register(ctx) {
  const { app } = ctx;
  const users = () => ctx.world.users;

  // The conversation a read-state call names: a channel the user may view, or a peer.
  const target = (user, channelId, isDm) => {
    if (isDm) {
      if (!users().some((u) => u.id === channelId) || channelId === user.id) return { error: missing("Recipient not found.") };
      return { list: conversationList(ctx, { userId: user.id, peerId: channelId }) };
    }
    const c = channelContext(ctx, channelId);
    if (!c) return { error: missing("Channel not found") };
    if (!c.server.members.some((m) => m.userId === user.id) || !can(c.server, user.id, "VIEW_CHANNELS", channelId)) return { error: refuse("You do not have access to this channel") };
    return { c, list: conversationList(ctx, { channelId }) };
  };

  const setCount = (userId, channelId, isDm, count) => {
    const model = readModel(ctx);
    const table = isDm ? model.dmUnread : model.unread;
    (table[userId] ??= {})[channelId] = count;
  };
  const setReadState = (userId, key, patch) => {
    const rs = ((readModel(ctx).readStates[userId] ??= {})[key] ??= { lastReadMessageId: null, lastReadAt: null, mentionCount: 0 });
    Object.assign(rs, patch);
  };

  app.post("/api/unread/ack", ({ req, body }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    const channelId = String(body?.channelId ?? "");
    const isDm = body?.isDm === true;
    const t = target(user, channelId, isDm);
    if (t.error) return t.error;
    const at = t.list.findIndex((m) => m.id === body?.messageId);
    if (at < 0) return invalid("Unknown message");
    const manual = body?.manual === true;
    if (manual) {
      // Unread from the named message on (beforeMessage) or from the one after it.
      const from = body?.beforeMessage === true ? at : at + 1;
      setCount(user.id, channelId, isDm, t.list.length - from);
      setReadState(user.id, channelId, { lastReadMessageId: t.list[from - 1]?.id ?? null });
    } else {
      setCount(user.id, channelId, isDm, 0);
      setReadState(user.id, channelId, { lastReadMessageId: body.messageId, lastReadAt: new Date().toISOString(), mentionCount: 0 });
    }
    deliverToUser(ctx, user.id, "MESSAGE_ACK", {
      channelId, messageId: body.messageId, userId: user.id, isDm, manual, ...(t.c ? { serverId: t.c.server.id } : {}),
    });
    return { success: true };
  });

  app.post("/api/unread/mark-read", ({ req, body }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    const channelId = String(body?.channelId ?? "");
    const t = target(user, channelId, false);
    if (t.error) return t.error;
    setCount(user.id, channelId, false, 0);
    setReadState(user.id, channelId, { lastReadAt: new Date().toISOString(), mentionCount: 0 });
    return { success: true };
  });

  const count = (isDm) => ({ req, params }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    const t = target(user, params.id, isDm);
    if (t.error) return t.error;
    const model = readModel(ctx);
    return { success: true, count: (isDm ? model.dmUnread : model.unread)[user.id]?.[params.id] ?? 0 };
  };
  app.get("/api/unread/channel/:id", count(false));
  app.get("/api/unread/dm/:id", count(true));
}

export function control(ctx) {
  return {
    // One user's counts and read states as stored.
    "GET /unread/model": (_b, url) => {
      const u = url.searchParams.get("user");
      const model = readModel(ctx);
      return { unread: model.unread[u] ?? {}, dmUnread: model.dmUnread[u] ?? {}, readStates: model.readStates[u] ?? {} };
    },
  };
}
