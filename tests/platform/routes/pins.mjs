// A channel's pinned messages: the list for those who see the channel, and pinning and
// unpinning for those with the pin right, each told to the channel's readers and leaving a
// line in the channel.
import { bearerUser, unauthorized } from "./auth.mjs";
import { channelContext } from "./servers.mjs";
import { can } from "./serverRules.mjs";
import { storedMessage, wireMessage } from "./messages.mjs";
import { deliverToUser } from "../gateway/realtime.mjs";
import { seedPins } from "../fixtures/pinsSaved.mjs";

const refuse = (message) => ({ status: 403, body: { success: false, message } });
const missing = (message) => ({ status: 404, body: { success: false, message } });

function state(ctx) {
  ctx.model.pinArea ??= { byChannel: new Map(Object.entries(seedPins())), failing: { times: 0, status: 500, delayMs: 0 } };
  return ctx.model.pinArea;
}

const pinsOf = (ctx, channelId) => {
  const st = state(ctx);
  if (!st.byChannel.has(channelId)) st.byChannel.set(channelId, []);
  return st.byChannel.get(channelId);
};

/** The pin's message as stored in its channel, or null once deleted. */
function messageIn(ctx, channelId, messageId) {
  const found = storedMessage(ctx, messageId);
  return found && !found.m.isDirect && found.m.channelId === channelId ? found.m : null;
}

export function register(ctx) {
  const { app } = ctx;
  const readers = (c) => c.server.members.map((m) => m.userId).filter((u) => can(c.server, u, "VIEW_CHANNELS", c.channel.id));
  const mayRead = (c, userId) => c.server.members.some((m) => m.userId === userId) && can(c.server, userId, "VIEW_CHANNELS", c.channel.id);
  // Managing channels holds the pin right, as the client reads it.
  const mayPin = (c, userId) => can(c.server, userId, "PIN_MESSAGES", c.channel.id) || can(c.server, userId, "MANAGE_CHANNELS", c.channel.id);
  ctx.isPinned = (m) => !m.isDirect && !!state(ctx).byChannel.get(m.channelId)?.some((p) => p.messageId === m.id);

  const target = (req, params) => {
    const user = bearerUser(ctx, req);
    if (!user) return { error: unauthorized };
    const c = channelContext(ctx, params.channelId);
    if (!c || !mayRead(c, user.id)) return { error: missing("Channel not found") };
    return { user, c };
  };

  app.get("/api/channels/:channelId/pins", ({ req, params }) => {
    const t = target(req, params);
    if (t.error) return t.error;
    // Deleted messages leave the list.
    const list = pinsOf(ctx, params.channelId);
    const live = list.filter((p) => messageIn(ctx, params.channelId, p.messageId));
    list.splice(0, list.length, ...live);
    const pins = live.map((p) => ({ ...p, message: wireMessage(ctx, messageIn(ctx, params.channelId, p.messageId)) }));
    return { success: true, pins, hasMore: false };
  });

  const change = (pinned) => async ({ req, params, query }) => {
    const t = target(req, params);
    if (t.error) return t.error;
    const { user, c } = t;
    const serverId = query.get("serverId");
    if (serverId && serverId !== c.server.id) return missing("Channel not found");
    if (!mayPin(c, user.id)) return refuse("You do not have permission to pin messages here");
    const failing = state(ctx).failing;
    if (failing.times > 0) {
      failing.times -= 1;
      if (failing.delayMs > 0) await new Promise((r) => setTimeout(r, failing.delayMs));
      return { status: failing.status, body: { success: false, message: "Pinning is unavailable" } };
    }
    const m = messageIn(ctx, c.channel.id, params.messageId);
    if (!m) return missing("Message not found");
    const list = pinsOf(ctx, c.channel.id);
    const at = list.findIndex((p) => p.messageId === m.id);
    // Pinning a pinned message, or unpinning one that is not, changes nothing and tells no one.
    if (pinned === at >= 0) return { success: true };
    const pinnedAt = new Date().toISOString();
    if (pinned) list.unshift({ messageId: m.id, pinnedBy: user.id, pinnedAt });
    else list.splice(at, 1);
    const event = { channelId: c.channel.id, serverId: c.server.id, messageId: m.id, isPinned: pinned, pinnedBy: user.id, pinnedAt, message: wireMessage(ctx, m) };
    for (const u of readers(c)) deliverToUser(ctx, u, "CHANNEL_PINS_UPDATE", event);
    if (pinned) ctx.postMessage(user, { channelId: c.channel.id, serverId: c.server.id, content: "", system: { type: "pin_add", pinnedByName: user.displayName } }, { echo: "before" });
    return { success: true };
  };
  app.put("/api/channels/:channelId/pins/:messageId", change(true));
  app.delete("/api/channels/:channelId/pins/:messageId", change(false));
}

export function control(ctx) {
  return {
    // { times = 1, status = 500, delayMs = 0 }: the next pins and unpins the caller may make
    // fail instead, answered after the delay.
    "POST /pins/fail": (body) => {
      const failing = state(ctx).failing;
      failing.times = Number.isInteger(body?.times) && body.times >= 0 ? body.times : 1;
      failing.status = Number.isInteger(body?.status) ? body.status : 500;
      failing.delayMs = Number.isInteger(body?.delayMs) && body.delayMs > 0 ? body.delayMs : 0;
      return { ok: true, ...failing };
    },
    // The stored pins of a channel, newest first.
    "GET /pins/model": (_b, url) => ({ pins: structuredClone(state(ctx).byChannel.get(url.searchParams.get("channel")) ?? []) }),
  };
}
