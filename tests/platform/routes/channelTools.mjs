// The server page's tools: category overwrites and a channel's sync with its category,
// webhooks, and the server guide with its limits. Every call checks the caller's rights
// with the platform's own rules.
import { randomBytes } from "node:crypto";
import { bearerUser, unauthorized } from "./auth.mjs";
import { channelContext, permissionUpdate, serverRecord } from "./servers.mjs";
import { bits, can } from "./serverRules.mjs";
import { HOST, PORTS } from "../ports.mjs";

const NO_RIGHT = "You do not have permission to do that";
const fail = (status, message) => ({ status, body: { success: false, message } });
export const GUIDE_LIMITS = { title: 100, body: 2000, resources: 30, resourceTitle: 100, resourceDescription: 300 };
const WEBHOOK_NAME_MAX = 80;

function state(ctx) {
  if (!ctx.model.channelTools) {
    const seed = ctx.world.channelTools ?? { guides: {}, webhooks: [] };
    ctx.model.channelTools = { guides: structuredClone(seed.guides), webhooks: structuredClone(seed.webhooks), categoryOverwrites: {} };
  }
  return ctx.model.channelTools;
}

// --- Overwrites ---

const stored = (o) => ({ type: (o.target_type ?? o.type) === "role" ? "role" : "user", targetId: String(o.target_id ?? o.targetId ?? ""), allow: String(bits(o.allow)), deny: String(bits(o.deny)) });
const toWire = (o) => ({ target_id: o.targetId, target_type: o.type === "role" ? "role" : "user", allow: Number(bits(o.allow)), deny: Number(bits(o.deny)) });
const toSeed = (o) => ({ type: o.type, targetId: o.targetId, allow: Number(bits(o.allow)), deny: Number(bits(o.deny)) });
// Two lists grant the same when they hold the same non-empty overwrites, in any order.
const key = (list) => list.filter((o) => bits(o.allow) || bits(o.deny)).map((o) => `${o.type === "role" ? "role" : "user"}|${o.targetId}|${bits(o.allow)}|${bits(o.deny)}`).sort().join(",");

const categoryOverwrites = (ctx, categoryId) => state(ctx).categoryOverwrites[categoryId] ?? [];

/** The category part of a channel's overwrite answer: its category, and whether the two agree. */
export function categorySync(ctx, server, channel) {
  const category = channel.categoryId && server.categories.find((k) => k.id === channel.categoryId);
  if (!category) return { category_id: null, category_name: null, synced: false };
  return { category_id: category.id, category_name: category.name, synced: key(channel.overwrites) === key(categoryOverwrites(ctx, category.id)) };
}

export function register(ctx) {
  const { app } = ctx;

  const inServer = (fn) => (r) => {
    const user = bearerUser(ctx, r.req);
    if (!user) return unauthorized;
    const server = serverRecord(ctx, r.params.serverId);
    if (!server) return fail(404, "Server not found");
    if (!server.members.some((m) => m.userId === user.id)) return fail(403, "You are not a member of this server");
    return fn({ ...r, user, server });
  };
  const mayEditOverwrites = (server, userId, channelId) => can(server, userId, "MANAGE_CHANNELS", channelId) || can(server, userId, "MANAGE_ROLES");
  const channelsChanged = (server, channels) => {
    if (channels.length === 0) return;
    permissionUpdate(ctx, server, { reason: "channel_overwrites_updated", channelOverwrites: Object.fromEntries(channels.map((c) => [c.id, c.overwrites.map(toSeed)])) });
  };

  app.post("/channels/:channelId/permissions/sync", (r) => {
    const found = channelContext(ctx, r.params.channelId);
    if (!found) return fail(404, "Channel not found");
    return inServer(({ user, server }) => {
      const { channel } = found;
      if (!mayEditOverwrites(server, user.id, channel.id)) return fail(403, NO_RIGHT);
      if (!channel.categoryId || !server.categories.some((k) => k.id === channel.categoryId)) return fail(400, "The channel is not in a category");
      channel.overwrites = structuredClone(categoryOverwrites(ctx, channel.categoryId));
      channelsChanged(server, [channel]);
      return { success: true, permission_overrides: channel.overwrites.map(toWire), synced: true };
    })({ ...r, params: { ...r.params, serverId: found.server.id } });
  });

  const categoryOf = (server, categoryId) => server.categories.find((k) => k.id === categoryId);
  app.get("/api/servers/:serverId/categories/:categoryId/permissions", inServer(({ server, params }) => {
    if (!categoryOf(server, params.categoryId)) return fail(404, "Category not found");
    return { success: true, permission_overrides: categoryOverwrites(ctx, params.categoryId).map(toWire) };
  }));
  app.put("/api/servers/:serverId/categories/:categoryId/permissions", inServer(({ user, server, params, body }) => {
    if (!mayEditOverwrites(server, user.id)) return fail(403, NO_RIGHT);
    const category = categoryOf(server, params.categoryId);
    if (!category) return fail(404, "Category not found");
    if (!Array.isArray(body?.permission_overrides)) return fail(400, "permission_overrides must be a list");
    const before = key(categoryOverwrites(ctx, category.id));
    const next = body.permission_overrides.map(stored).filter((o) => o.targetId);
    state(ctx).categoryOverwrites[category.id] = next;
    // Channels that were in step with the category follow it.
    const following = server.channels.filter((c) => c.categoryId === category.id && key(c.overwrites) === before);
    for (const c of following) c.overwrites = structuredClone(next);
    channelsChanged(server, following);
    return { success: true, permission_overrides: next.map(toWire) };
  }));

  // --- Webhooks: the posting address is a credential, so only managers see any of them. ---

  const hookUrl = (h) => `http://${HOST}:${PORTS.rest}/api/webhooks/${h.id}/${h.token}`;
  const wireHook = (h) => ({ id: h.id, name: h.name, channelId: h.channelId, url: hookUrl(h) });
  const withWebhooks = (fn) => inServer((x) => (can(x.server, x.user.id, "MANAGE_WEBHOOKS") ? fn(x) : fail(403, NO_RIGHT)));
  const nameOf = (v) => (typeof v === "string" ? v.trim() : "");

  app.get("/api/servers/:serverId/webhooks", withWebhooks(({ server }) => ({
    success: true,
    webhooks: state(ctx).webhooks.filter((h) => h.serverId === server.id).map(wireHook),
  })));
  app.post("/api/servers/:serverId/webhooks", withWebhooks(({ server, body }) => {
    const name = nameOf(body?.name);
    if (!name || name.length > WEBHOOK_NAME_MAX) return fail(400, `A webhook's name must be 1 to ${WEBHOOK_NAME_MAX} characters`);
    const channel = server.channels.find((c) => c.id === body?.channelId);
    if (!channel) return fail(404, "Channel not found");
    if (!["text", "announcement", undefined, null, ""].includes(channel.type)) return fail(400, "Webhooks post only into text channels");
    const hook = { id: `wh_${randomBytes(5).toString("hex")}`, serverId: server.id, channelId: channel.id, name, token: randomBytes(24).toString("base64url") };
    state(ctx).webhooks.push(hook);
    return { success: true, webhook: wireHook(hook) };
  }));
  const hookOf = (server, id) => state(ctx).webhooks.find((h) => h.id === id && h.serverId === server.id);
  app.patch("/api/servers/:serverId/webhooks/:webhookId", withWebhooks(({ server, params, body }) => {
    const hook = hookOf(server, params.webhookId);
    if (!hook) return fail(404, "Webhook not found");
    const name = nameOf(body?.name);
    if (!name || name.length > WEBHOOK_NAME_MAX) return fail(400, `A webhook's name must be 1 to ${WEBHOOK_NAME_MAX} characters`);
    hook.name = name;
    return { success: true, webhook: wireHook(hook) };
  }));
  app.delete("/api/servers/:serverId/webhooks/:webhookId", withWebhooks(({ server, params }) => {
    const hook = hookOf(server, params.webhookId);
    if (!hook) return fail(404, "Webhook not found");
    state(ctx).webhooks = state(ctx).webhooks.filter((h) => h !== hook);
    return { success: true };
  }));

  // --- Server guide ---

  const EMPTY_GUIDE = { exists: false, enabled: true, welcome_title: "", welcome_body: "", resources: [] };
  const str = (v) => typeof v === "string";
  function readGuide(server, body) {
    const { enabled = true, welcome_title = "", welcome_body = "", resources = [] } = body ?? {};
    if (typeof enabled !== "boolean") return "enabled must be true or false";
    if (!str(welcome_title) || welcome_title.length > GUIDE_LIMITS.title) return `The heading must be at most ${GUIDE_LIMITS.title} characters`;
    if (!str(welcome_body) || welcome_body.length > GUIDE_LIMITS.body) return `The welcome text must be at most ${GUIDE_LIMITS.body} characters`;
    if (!Array.isArray(resources) || resources.length > GUIDE_LIMITS.resources) return `A guide lists at most ${GUIDE_LIMITS.resources} channels`;
    const list = [];
    for (const r of resources) {
      if (!r || typeof r !== "object" || !server.channels.some((c) => c.id === r.channel_id)) return "A resource names a channel this server does not have";
      const { title = "", description = "", emoji = "" } = r;
      if (!str(title) || title.length > GUIDE_LIMITS.resourceTitle) return `A resource's title must be at most ${GUIDE_LIMITS.resourceTitle} characters`;
      if (!str(description) || description.length > GUIDE_LIMITS.resourceDescription) return `A resource's description must be at most ${GUIDE_LIMITS.resourceDescription} characters`;
      if (!str(emoji) || emoji.length > 32) return "A resource's emoji must be short text";
      list.push({ channel_id: r.channel_id, title, description, emoji });
    }
    return { enabled, welcome_title, welcome_body, resources: list };
  }

  app.get("/api/servers/:serverId/guide", inServer(({ user, server }) => {
    const guide = state(ctx).guides[server.id];
    if (!guide) return { success: true, guide: EMPTY_GUIDE };
    // A switched-off guide is a draft: only those who may write it read it.
    if (!guide.enabled && !can(server, user.id, "MANAGE_SERVER")) return { success: true, guide: { ...EMPTY_GUIDE, enabled: false } };
    return { success: true, guide: { exists: true, ...structuredClone(guide) } };
  }));
  app.put("/api/servers/:serverId/guide", inServer(({ user, server, body }) => {
    if (!can(server, user.id, "MANAGE_SERVER")) return fail(403, NO_RIGHT);
    const guide = readGuide(server, body);
    if (typeof guide === "string") return fail(400, guide);
    state(ctx).guides[server.id] = guide;
    return { success: true, guide: { exists: true, ...structuredClone(guide) } };
  }));
}
