// Channel and direct messages over the seeded world: history pages by cursor, single
// messages, sending, editing and deleting. Every change reaches the people concerned through
// their gateway sessions (so `_seq` and resume hold), and every call checks the caller's
// membership and rights with the platform's own rules.
import { bearerUser, unauthorized } from "./auth.mjs";
import { channelContext, readModel, timedOutUntil } from "./servers.mjs";
import { can } from "./serverRules.mjs";
import { deliverToUser } from "../gateway/realtime.mjs";
import { relayChannelTyping } from "../gateway/typing.mjs";
import { SEED_MEDIA } from "../fixtures/history.mjs";
import { mediaFile } from "../fixtures/mediaFiles.mjs";
import { previewEmbeds } from "./linkPreviews.mjs";
import { rawAnswer } from "../raw.mjs";

const MAX_PAGE = 100;
const pairKey = (a, b) => `d:${[a, b].sort().join("|")}`;
const channelKey = (channelId) => `c:${channelId}`;
const byTime = (a, b) => a.ms - b.ms || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);

function stored(fields) {
  return { reactions: {}, mentions: [], attachments: [], attachmentIds: [], isEdited: false, replyToId: null, ...fields, ms: Date.parse(fields.createdAt) };
}

const pick = (o, keys) => Object.fromEntries(keys.filter((k) => o[k] !== undefined).map((k) => [k, structuredClone(o[k])]));

function build(world) {
  const lists = new Map();
  const add = (key, m) => {
    if (!lists.has(key)) lists.set(key, []);
    lists.get(key).push(m);
  };
  const serverOf = new Map(world.servers.flatMap((s) => s.channels.map((c) => [c.id, s.id])));
  for (const m of world.messages ?? []) {
    add(channelKey(m.channelId), stored({
      id: m.id, channelId: m.channelId, serverId: serverOf.get(m.channelId) ?? null, senderId: m.authorId, content: m.content, createdAt: m.at,
      ...(m.replyToId ? { replyToId: m.replyToId } : {}), ...(m.mentions ? { mentions: m.mentions } : {}),
      ...(m.attachments ? { attachments: m.attachments } : {}), ...(m.reactions ? { reactions: m.reactions } : {}),
      ...pick(m, ["attachmentIds", "embeds", "stickerItems", "isNsfw", "flags", "isEdited", "editedAt"]),
      ...pick(m, ["messageType", "systemMessageData", "callData", "forwardedFrom", "threadInfo", "spamFlagged"]),
    }));
  }
  for (const c of world.conversations ?? []) {
    for (const m of c.messages) {
      const receiverId = c.users.find((u) => u !== m.authorId);
      add(pairKey(...c.users), stored({ id: m.id, isDirect: true, senderId: m.authorId, receiverId, content: m.content, createdAt: m.at, ...pick(m, ["embeds"]) }));
    }
  }
  const byId = new Map();
  for (const [key, list] of lists) {
    list.sort(byTime);
    for (const m of list) byId.set(m.id, { key, m });
  }
  // echo: when the gateway hears of a sent message, relative to the HTTP answer.
  return { lists, byId, config: { echo: "before" }, counter: 0 };
}

function state(ctx) {
  ctx.model.messageArea ??= build(ctx.world);
  return ctx.model.messageArea;
}

const userOf = (ctx, id) => ctx.world.users.find((u) => u.id === id) ?? null;

function author(ctx, m) {
  const u = userOf(ctx, m.senderId);
  const a = m.author ?? {};
  return {
    displayName: u?.displayName ?? a.displayName ?? null,
    name: u?.displayName ?? a.displayName ?? null,
    username: u?.username ?? a.username ?? null,
    avatarUrl: u?.avatarUrl || a.avatarUrl || null,
    isBot: false,
  };
}

/** The message as the API and the gateway send it. */
function wire(ctx, m) {
  const { ms: _ms, author: _a, ...rest } = m;
  const out = { ...rest, author: author(ctx, m), senderName: author(ctx, m).displayName };
  if (ctx.isPinned?.(m)) out.isPinned = true;
  if (m.replyToId) {
    const parent = state(ctx).byId.get(m.replyToId)?.m;
    if (parent) {
      const pa = author(ctx, parent);
      out.replySnapshot = {
        senderId: parent.senderId, senderName: pa.displayName, senderAvatar: pa.avatarUrl, content: parent.content, mentions: parent.mentions,
        attachmentCount: parent.attachments.length,
        ...(parent.attachments[0] ? { firstAttachment: { filename: parent.attachments[0].filename, url: parent.attachments[0].url, contentType: parent.attachments[0].contentType } } : {}),
      };
    }
  }
  return out;
}

/** A history page: the newest (`page`), before or after a time cursor, or around a message. */
export function historyPage(list, query) {
  const limit = Math.max(1, Math.min(MAX_PAGE, Number(query.get("limit")) || 50));
  const around = query.get("around");
  if (around) {
    const at = list.findIndex((m) => m.id === around);
    if (at < 0) return null;
    const from = Math.max(0, Math.min(at - Math.floor(limit / 2), list.length - limit));
    const items = list.slice(from, from + limit);
    const to = from + items.length;
    return { messages: items, hasMore: from > 0, hasMoreBefore: from > 0, hasMoreAfter: to < list.length, before_ts: items[0]?.createdAt ?? null, after_ts: items.at(-1)?.createdAt ?? null };
  }
  const after = query.get("after");
  if (after) {
    const t = Date.parse(after);
    const start = list.findIndex((m) => m.ms > t);
    const items = start < 0 ? [] : list.slice(start, start + limit);
    const hasMore = start >= 0 && start + limit < list.length;
    return { messages: items, hasMore, after_ts: items.at(-1)?.createdAt ?? null };
  }
  const before = query.get("before");
  let end = list.length;
  if (before) {
    const t = Date.parse(before);
    end = list.findIndex((m) => m.ms >= t);
    if (end < 0) end = list.length;
  }
  const start = Math.max(0, end - limit);
  const items = list.slice(start, end);
  // Newest first, as the platform lists history.
  return { messages: [...items].reverse(), hasMore: start > 0, before_ts: items[0]?.createdAt ?? null, after_ts: before ? undefined : items.at(-1)?.createdAt ?? null };
}

const refuse = (message, type) => ({ status: 403, body: { success: false, message, ...(type ? { type } : {}) } });
const missing = (message, type) => ({ status: 404, body: { success: false, message, ...(type ? { type } : {}) } });
const invalid = (message, type) => ({ status: 400, body: { success: false, message, ...(type ? { type } : {}) } });

const MENTION = /<@!?(\w+)>/g;

export function register(ctx) {
  const { app } = ctx;
  const st = () => state(ctx);
  const listOf = (key) => {
    if (!st().lists.has(key)) st().lists.set(key, []);
    return st().lists.get(key);
  };
  const mayRead = (c, userId) => c.server.members.some((m) => m.userId === userId) && can(c.server, userId, "VIEW_CHANNELS", c.channel.id);
  const readersOf = (c) => c.server.members.map((m) => m.userId).filter((u) => can(c.server, u, "VIEW_CHANNELS", c.channel.id));

  // Where a request for a conversation points: its list, or the refusal.
  const channelTarget = (user, channelId) => {
    const c = channelContext(ctx, channelId);
    if (!c) return { error: missing("Channel not found") };
    if (!mayRead(c, user.id)) return { error: refuse("You do not have access to this channel") };
    return { c, key: channelKey(channelId) };
  };
  const dmTarget = (user, peerId) => {
    if (!userOf(ctx, peerId) || peerId === user.id) return { error: missing("Recipient not found.", "recipient_not_found") };
    return { key: pairKey(user.id, peerId) };
  };

  const history = (target) => (r) => {
    const user = bearerUser(ctx, r.req);
    if (!user) return unauthorized;
    const t = target(user, r.params.id);
    if (t.error) return t.error;
    const page = historyPage(listOf(t.key), r.query);
    if (!page) return missing("Message not found");
    return { success: true, ...page, messages: page.messages.map((m) => wire(ctx, m)) };
  };
  const single = (target) => (r) => {
    const user = bearerUser(ctx, r.req);
    if (!user) return unauthorized;
    const t = target(user, r.params.id);
    if (t.error) return t.error;
    const found = st().byId.get(r.params.messageId);
    if (!found || found.key !== t.key) return missing("Message not found");
    return { success: true, message: wire(ctx, found.m) };
  };
  app.get("/api/messages/:id", history(channelTarget));
  app.get("/api/messages/:id/:messageId", single(channelTarget));
  app.get("/api/dm/:id", history(dmTarget));
  app.get("/api/dm/:id/:messageId", single(dmTarget));

  // The seeded attachments' files.
  app.get("/seed-media/:name", ({ params }) => {
    const f = SEED_MEDIA[params.name] ?? mediaFile(params.name);
    return f ? rawAnswer(f.type, f.body) : missing("File not found");
  });

  /** Stores a new message from `user` and tells everyone concerned; returns the wire form. */
  const post = (user, fields, { echo = st().config.echo, res } = {}) => {
    const key = fields.isDirect ? pairKey(user.id, fields.receiverId) : channelKey(fields.channelId);
    const list = listOf(key);
    const ms = Math.max(Date.now(), (list.at(-1)?.ms ?? 0) + 1);
    st().counter += 1;
    const mentions = [...String(fields.content).matchAll(MENTION)]
      .map((x) => userOf(ctx, x[1]))
      .filter(Boolean)
      .map((u) => ({ id: u.id, username: u.username }));
    const m = stored({
      id: `m${ms.toString(36).padStart(9, "0")}${st().counter.toString(36).padStart(4, "0")}`,
      content: String(fields.content ?? ""),
      senderId: user.id,
      createdAt: new Date(ms).toISOString(),
      author: { displayName: user.displayName, username: user.username, avatarUrl: user.avatarUrl },
      mentions,
      attachmentIds: fields.attachmentIds ?? [],
      attachments: (fields.attachmentIds ?? []).map((url) => ctx.attachmentRecord?.(url) ?? { url, filename: String(url).split("/").pop() || "File", size: 0, contentType: "", fileType: "" }),
      // A reply names a message of the same conversation: ids are guessable, and the parent's
      // text goes out with the reply.
      ...(fields.replyToId && st().byId.get(fields.replyToId)?.key === key ? { replyToId: fields.replyToId } : {}),
      ...(fields.nonce ? { nonce: String(fields.nonce) } : {}),
      ...(fields.embeds ? { embeds: fields.embeds } : {}),
      ...(fields.system ? { messageType: "system", systemMessageData: fields.system } : {}),
      ...(fields.forwardedFrom ? { messageType: "forwarded", forwardedFrom: fields.forwardedFrom } : {}),
      ...(fields.isDirect ? { isDirect: true, receiverId: fields.receiverId } : { channelId: fields.channelId, serverId: fields.serverId }),
    });
    list.push(m);
    st().byId.set(m.id, { key, m });
    const out = wire(ctx, m);
    const model = readModel(ctx);
    const deliver = () => {
      if (fields.isDirect) {
        for (const u of [user.id, fields.receiverId]) deliverToUser(ctx, u, "MESSAGE_CREATE", out);
        deliverToUser(ctx, fields.receiverId, "UNREAD_COUNT_UPDATE", {
          channelId: user.id, action: "increment", contentType: "dm", count: model.dmUnread[fields.receiverId]?.[user.id] ?? 0,
        });
        return;
      }
      const c = channelContext(ctx, fields.channelId);
      for (const u of readersOf(c)) {
        deliverToUser(ctx, u, "MESSAGE_CREATE", out);
        if (u === user.id) continue;
        const mentioned = mentions.some((x) => x.id === u);
        deliverToUser(ctx, u, "UNREAD_COUNT_UPDATE", {
          channelId: fields.channelId, serverId: c.server.id, action: "increment", contentType: "channel",
          ...(mentioned ? { mentionCount: model.readStates[u]?.[fields.channelId]?.mentionCount ?? 0 } : {}),
        });
      }
    };
    // Other routes (pushes, inbox entries) hear of the message once it has been delivered.
    const tell = () => {
      deliver();
      for (const fn of ctx.messagePosted ?? []) fn(m, user);
    };
    // The counts change with the message; only the telling follows the echo setting.
    if (fields.isDirect) {
      const row = (model.dmUnread[fields.receiverId] ??= {});
      row[user.id] = (row[user.id] ?? 0) + 1;
    } else {
      for (const u of readersOf(channelContext(ctx, fields.channelId))) {
        if (u === user.id) continue;
        const row = (model.unread[u] ??= {});
        row[fields.channelId] = (row[fields.channelId] ?? 0) + 1;
        if (mentions.some((x) => x.id === u)) {
          const rs = ((model.readStates[u] ??= {})[fields.channelId] ??= { lastReadMessageId: null, lastReadAt: null, mentionCount: 0 });
          rs.mentionCount = (rs.mentionCount ?? 0) + 1;
        }
      }
    }
    // The link-preview stand-in: a link to one of its pages gets its embeds a moment later.
    const embeds = previewEmbeds(m.content);
    if (embeds.length) {
      setTimeout(() => {
        if (st().byId.get(m.id)?.m !== m) return;
        m.embeds = embeds;
        const update = { messageId: m.id, embeds, ...(m.isDirect ? { isDirect: true, senderId: m.senderId, receiverId: m.receiverId } : { channelId: m.channelId, serverId: m.serverId }) };
        const people = m.isDirect ? [m.senderId, m.receiverId] : readersOf(channelContext(ctx, m.channelId));
        for (const u of people) deliverToUser(ctx, u, "MESSAGE_EMBEDS_UPDATE", update);
      }, 300).unref?.();
    }
    if (echo === "before") tell();
    else if (echo === "after") {
      // Once the answer is out, with room for the client to read it first.
      if (res) res.once("finish", () => setTimeout(tell, 150));
      else setTimeout(tell, 150);
    }
    return out;
  };
  ctx.postMessage = post;

  app.post("/send_message", ({ req, res, body }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    const b = body && typeof body === "object" ? body : {};
    const content = typeof b.content === "string" ? b.content : "";
    const attachmentIds = Array.isArray(b.attachmentIds) ? b.attachmentIds.filter((x) => typeof x === "string" && x) : [];
    const stickers = (Array.isArray(b.stickerIds) ? b.stickerIds.length : 0) + (Array.isArray(b.externalStickers) ? b.externalStickers.length : 0);
    const fields = { content, attachmentIds, replyToId: typeof b.replyToId === "string" ? b.replyToId : null, nonce: b.nonce };
    // A play invite or a match recap: the games area turns the field into the message's card.
    const gameEmbed = ctx.gameEmbed?.(user, b) ?? null;
    if (gameEmbed?.error) return gameEmbed.error;
    if (gameEmbed) fields.embeds = [gameEmbed];
    if (b.isDirect === true || b.isDirect === "true") {
      const t = dmTarget(user, String(b.receiverId ?? ""));
      if (t.error) return t.error;
      // Blocks and the receiver's privacy setting (the social area's rules).
      const refusal = ctx.dmSendRefusal?.(user.id, String(b.receiverId));
      if (refusal) return refusal;
      Object.assign(fields, { isDirect: true, receiverId: String(b.receiverId) });
    } else {
      const c = channelContext(ctx, String(b.channelId ?? ""));
      if (!c) return missing("Channel not found");
      if (!c.server.members.some((m) => m.userId === user.id)) return refuse("You're not a member of this server.", "user_forbidden_not_member");
      if (!can(c.server, user.id, "VIEW_CHANNELS", c.channel.id) || !can(c.server, user.id, "SEND_MESSAGES", c.channel.id)) {
        return refuse("You don't have permission to send messages here.", "user_forbidden_no_send_permission");
      }
      if (timedOutUntil(ctx, c.server.id, user.id)) return refuse("You are timed out in this server.", "user_forbidden_timed_out");
      if (attachmentIds.length && !can(c.server, user.id, "ATTACH_FILES", c.channel.id)) {
        return refuse("You don't have permission to attach files here.", "user_forbidden_no_attach_permission");
      }
      Object.assign(fields, { channelId: c.channel.id, serverId: c.server.id });
    }
    if (!content.trim() && attachmentIds.length === 0 && stickers === 0 && !fields.embeds) return invalid("Message must have content or attachments.", "validation_error_empty_message");
    const slowed = !fields.isDirect && ctx.channelSendRefusal?.(user, fields.channelId);
    if (slowed) return slowed;
    return { success: true, ...post(user, fields, { res }) };
  });

  // Author, or for channel messages someone with the manage-messages right.
  const mayChange = (user, m) => m.senderId === user.id || (!m.isDirect && can(channelContext(ctx, m.channelId).server, user.id, "MANAGE_MESSAGES", m.channelId));
  const audience = (m) => (m.isDirect ? [m.senderId, m.receiverId] : readersOf(channelContext(ctx, m.channelId)));
  const findOwn = (user, messageId) => {
    const found = st().byId.get(String(messageId ?? ""));
    if (!found) return { error: missing("Message not found") };
    const { m } = found;
    if (m.isDirect ? ![m.senderId, m.receiverId].includes(user.id) : !mayRead(channelContext(ctx, m.channelId), user.id)) return { error: missing("Message not found") };
    if (!mayChange(user, m)) return { error: refuse("You can only change your own messages") };
    return { found };
  };
  const removeFrom = ({ key, m }) => {
    const list = listOf(key);
    list.splice(list.indexOf(m), 1);
    st().byId.delete(m.id);
  };

  app.post("/update_message", ({ req, body }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    const r = findOwn(user, body?.message_id);
    if (r.error) return r.error;
    const { m } = r.found;
    if (typeof body.content === "string") m.content = body.content;
    if (Array.isArray(body.attachments)) {
      m.attachments = m.attachments.filter((a) => body.attachments.includes(a.url));
      m.attachmentIds = m.attachmentIds.filter((u) => body.attachments.includes(u));
    }
    m.isEdited = true;
    m.editedAt = m.updatedAt = new Date().toISOString();
    const out = wire(ctx, m);
    for (const u of audience(m)) deliverToUser(ctx, u, "MESSAGE_UPDATE", out);
    return { success: true, ...out };
  });

  app.post("/delete_message", ({ req, body }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    const r = findOwn(user, body?.message_id);
    if (r.error) return r.error;
    const { m } = r.found;
    const people = audience(m);
    removeFrom(r.found);
    const event = { id: m.id, channelId: m.channelId ?? null, serverId: m.serverId ?? null, isDirect: !!m.isDirect, senderId: m.senderId, receiverId: m.receiverId ?? null };
    for (const u of people) deliverToUser(ctx, u, "MESSAGE_DELETE", event);
    return { success: true };
  });

  app.delete("/api/channels/:channelId/messages/bulk", ({ req, body, params }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    const t = channelTarget(user, params.channelId);
    if (t.error) return t.error;
    if (!can(t.c.server, user.id, "MANAGE_MESSAGES", params.channelId)) return refuse("You do not have permission to do that");
    const ids = (Array.isArray(body?.messageIds) ? body.messageIds : []).filter((x) => st().byId.get(x)?.key === t.key);
    for (const x of ids) removeFrom(st().byId.get(x));
    for (const u of readersOf(t.c)) deliverToUser(ctx, u, "MESSAGE_DELETE_BULK", { channelId: params.channelId, serverId: t.c.server.id, messageIds: ids });
    return { success: true, deleted: ids.length };
  });

  // Live mode: the seeded members talk in Demo HQ's #general now and then.
  if (ctx.live) {
    const lines = ["Anyone up for a round?", "GG!", "Who's on tonight?", "New patch looks good.", "brb"];
    let i = 0;
    setInterval(() => {
      const from = userOf(ctx, i % 2 ? "u_cara" : "u_alice");
      const content = lines[i++ % lines.length];
      // They type a moment first, as people do.
      relayChannelTyping(ctx, from, { channelId: "c_hq_general" }, true);
      setTimeout(() => post(from, { content, channelId: "c_hq_general", serverId: "s_hq" }, { echo: "before" }), 2000).unref();
    }, 25_000 + Math.floor(Math.random() * 10_000)).unref();
  }
}

/** A stored message by id with its conversation key, or null. */
export function storedMessage(ctx, id) {
  return state(ctx).byId.get(String(id ?? "")) ?? null;
}

/** The message as the API sends it. */
export const wireMessage = (ctx, m) => wire(ctx, m);

/** The user's direct conversations: the peer and the stored list (oldest first) of each. */
export function directConversations(ctx, userId) {
  const out = [];
  for (const [key, list] of state(ctx).lists) {
    if (!key.startsWith("d:") || list.length === 0) continue;
    const pair = key.slice(2).split("|");
    if (!pair.includes(userId)) continue;
    out.push({ peerId: pair[0] === userId ? pair[1] : pair[0], list });
  }
  return out;
}

/** The stored list of a conversation, oldest first (for the read-state routes). */
export function conversationList(ctx, { channelId, userId, peerId }) {
  const key = channelId ? channelKey(channelId) : pairKey(userId, peerId);
  return state(ctx).lists.get(key) ?? [];
}

export function control(ctx) {
  return {
    // { echo: "before" | "after" | "never" }: when the gateway tells of a sent message.
    "POST /messages/mode": (body) => {
      if (["before", "after", "never"].includes(body?.echo)) state(ctx).config.echo = body.echo;
      return { ok: true, echo: state(ctx).config.echo };
    },
    // Someone posts as a test needs: { from, channelId | to, content, replyToId }.
    "POST /messages/post": (body) => {
      const from = userOf(ctx, body?.from);
      if (!from) return { ok: false, error: "Unknown user" };
      const fields = body.to ? { isDirect: true, receiverId: body.to } : { channelId: body.channelId, serverId: channelContext(ctx, body.channelId)?.server.id };
      const count = Number.isInteger(body.count) && body.count > 0 ? body.count : 1;
      const made = [];
      for (let i = 0; i < count; i++) made.push(ctx.postMessage(from, { ...fields, content: count > 1 ? `${body.content ?? ""} ${i + 1}` : body.content ?? "", replyToId: body.replyToId }, { echo: "before" }));
      return { ok: true, messages: made };
    },
    // A conversation as stored: { channel } or { a, b } user ids; ids oldest first.
    "GET /messages/model": (_b, url) => {
      const q = url.searchParams;
      const list = q.get("channel") ? state(ctx).lists.get(channelKey(q.get("channel"))) : state(ctx).lists.get(pairKey(q.get("a"), q.get("b")));
      return { count: list?.length ?? 0, ids: (list ?? []).map((m) => m.id) };
    },
  };
}

/** Every stored conversation by key (`c:{channelId}` or `d:{a}|{b}`), for the search routes. */
export function storedConversations(ctx) {
  return state(ctx).lists;
}

export const conversationKeys = { channel: channelKey, pair: pairKey };

