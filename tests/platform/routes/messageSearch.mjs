// SEARCH_MESSAGES and SEARCH_DM over the stored messages: a channel the caller may view, the
// viewable channels of a server the caller is in, or the caller's own conversation with a
// peer. Every filter key the client sends is honoured; pages by `limit` and `offset`.
import { bearerUser, unauthorized } from "./auth.mjs";
import { channelContext, serverRecord } from "./servers.mjs";
import { can } from "./serverRules.mjs";
import { conversationKeys, storedConversations, wireMessage } from "./messages.mjs";

const MAX_LIMIT = 100;
const LINK = /https?:\/\/\S/i;

const refuse = (message) => ({ status: 403, body: { success: false, message } });
const missing = (message) => ({ status: 404, body: { success: false, message } });
const invalid = (message) => ({ status: 400, body: { success: false, message } });

function area(ctx) {
  // Held in the model so a reset clears the test's delays.
  ctx.model.searchArea ??= { delays: [] };
  return ctx.model.searchArea;
}

/** Search words: quoted phrases whole, the rest split on spaces; `*` alone means everything. */
export function queryTerms(q) {
  const text = String(q ?? "").trim();
  if (!text || text === "*") return [];
  const out = [];
  for (const m of text.matchAll(/"([^"]*)"?|(\S+)/g)) {
    const term = (m[1] ?? m[2] ?? "").trim().toLowerCase();
    if (term) out.push(term);
  }
  return out;
}

const kindOf = (a) => {
  const type = String(a.contentType ?? a.mimeType ?? "");
  if (a.fileType === "image" || type.startsWith("image/")) return "image";
  if (a.fileType === "video" || type.startsWith("video/")) return "video";
  return "file";
};

const HAS = {
  link: (m) => LINK.test(m.content ?? ""),
  image: (m) => m.attachments.some((a) => kindOf(a) === "image") || (m.embeds ?? []).some((e) => e?.image || e?.thumbnail || e?.type === "image"),
  video: (m) => m.attachments.some((a) => kindOf(a) === "video") || (m.embeds ?? []).some((e) => e?.video || e?.type === "video"),
  file: (m) => m.attachments.length > 0,
  embed: (m) => (m.embeds ?? []).length > 0,
  sticker: (m) => (m.stickerItems ?? []).length > 0 || (m.stickerIds ?? []).length > 0 || (m.externalStickers ?? []).length > 0,
};

function userMatches(u, name) {
  const n = name.toLowerCase().replace(/^@/, "");
  return !!u && (u.username.toLowerCase() === n || (u.displayName ?? "").toLowerCase() === n);
}

/** A filter over one stored message, from the request's query; null when a value is unusable. */
function matcher(ctx, query) {
  const terms = queryTerms(query.get("q"));
  const userOf = (id) => ctx.world.users.find((u) => u.id === id) ?? null;
  const checks = [];
  if (terms.length) checks.push((m) => terms.every((t) => (m.content ?? "").toLowerCase().includes(t)));
  const author = query.get("author_name")?.trim();
  if (author) checks.push((m) => userMatches(userOf(m.senderId), author) || userMatches(m.author, author));
  const mentioned = query.get("mentions")?.trim();
  if (mentioned) {
    const ids = ctx.world.users.filter((u) => userMatches(u, mentioned)).map((u) => u.id);
    checks.push((m) => ids.some((id) => (m.mentions ?? []).some((x) => x.id === id) || (m.content ?? "").includes(`<@${id}>`)));
  }
  const has = (query.get("has") ?? "").split(",").map((x) => x.trim().toLowerCase()).filter(Boolean);
  for (const h of has) {
    if (!HAS[h]) return null;
    checks.push(HAS[h]);
  }
  for (const [key, keep] of [["before", (ms, t) => ms < t], ["after", (ms, t) => ms >= t]]) {
    const v = query.get(key);
    if (!v) continue;
    const t = Date.parse(v);
    if (!Number.isFinite(t)) return null;
    checks.push((m) => keep(m.ms, t));
  }
  const pinned = query.get("pinned");
  if (pinned === "true" || pinned === "false") {
    const want = pinned === "true";
    const isPinned = (m) => (ctx.isPinned ? !!ctx.isPinned(m) : !!(m.isPinned || m.pinned));
    checks.push((m) => isPinned(m) === want);
  }
  return { terms, test: (m) => checks.every((c) => c(m)) };
}

const occurrences = (text, term) => {
  let n = 0;
  for (let i = text.indexOf(term); i >= 0; i = text.indexOf(term, i + term.length)) n += 1;
  return n;
};

function answer(ctx, query, lists) {
  const match = matcher(ctx, query);
  if (!match) return invalid("Invalid search filter");
  const found = lists.flatMap(({ list, channel }) => list.filter(match.test).map((m) => ({ m, channel })));
  const sort = query.get("sort") ?? "newest";
  if (sort === "oldest") found.sort((a, b) => a.m.ms - b.m.ms);
  else if (sort === "relevant") {
    const score = (m) => match.terms.reduce((n, t) => n + occurrences((m.content ?? "").toLowerCase(), t), 0);
    found.sort((a, b) => score(b.m) - score(a.m) || b.m.ms - a.m.ms);
  } else found.sort((a, b) => b.m.ms - a.m.ms);
  const limit = Math.max(1, Math.min(MAX_LIMIT, Number(query.get("limit")) || 25));
  const offset = Math.max(0, Math.floor(Number(query.get("offset")) || 0));
  const page = found.slice(offset, offset + limit).map(({ m, channel }) => ({ ...wireMessage(ctx, m), ...(channel ? { channelName: channel.name } : {}) }));
  return { success: true, messages: page, total: found.length };
}

async function held(ctx, q) {
  const d = area(ctx).delays.find((x) => x.q === q && x.times !== 0);
  if (!d) return;
  if (d.times > 0) d.times -= 1;
  await new Promise((r) => setTimeout(r, d.ms));
}

export function register(ctx) {
  const lists = () => storedConversations(ctx);
  const mayView = (server, channel, userId) => server.members.some((x) => x.userId === userId) && can(server, userId, "VIEW_CHANNELS", channel.id);

  ctx.app.get("/api/search/messages", async ({ req, query }) => {
    const me = bearerUser(ctx, req);
    if (!me) return unauthorized;
    const channelId = query.get("channel_id");
    const serverId = query.get("server_id");
    let channels;
    if (channelId) {
      const c = channelContext(ctx, channelId);
      if (!c) return missing("Channel not found");
      if (!mayView(c.server, c.channel, me.id)) return refuse("You do not have access to this channel");
      channels = [c.channel];
    } else if (serverId) {
      const server = serverRecord(ctx, serverId);
      if (!server) return missing("Server not found");
      if (!server.members.some((x) => x.userId === me.id)) return refuse("You're not a member of this server.");
      channels = server.channels.filter((c) => mayView(server, c, me.id));
    } else return invalid("channel_id or server_id is required");
    const name = query.get("channel_name")?.trim().replace(/^#/, "").toLowerCase();
    if (name) channels = channels.filter((c) => c.name.toLowerCase() === name);
    await held(ctx, query.get("q"));
    const picked = channels.map((channel) => ({ channel, list: lists().get(conversationKeys.channel(channel.id)) ?? [] }));
    return answer(ctx, query, picked);
  });

  ctx.app.get("/api/search/dm", async ({ req, query }) => {
    const me = bearerUser(ctx, req);
    if (!me) return unauthorized;
    const peer = query.get("user_id");
    if (!peer) return invalid("user_id is required");
    if (peer === me.id || !ctx.world.users.some((u) => u.id === peer)) return missing("Recipient not found.");
    await held(ctx, query.get("q"));
    return answer(ctx, query, [{ channel: null, list: lists().get(conversationKeys.pair(me.id, peer)) ?? [] }]);
  });
}

export function control(ctx) {
  return {
    // { q, ms, times }: hold back the answer to searches for `q` (times: -1 for always).
    "POST /search/delay": (body) => {
      if (typeof body?.q !== "string" || !(Number(body.ms) > 0)) return { ok: false, error: "q and ms are needed" };
      area(ctx).delays.unshift({ q: body.q, ms: Number(body.ms), times: Number.isInteger(body.times) ? body.times : 1 });
      return { ok: true };
    },
  };
}
