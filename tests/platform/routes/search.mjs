// SEARCH_GLOBAL: the caller's servers, their channels, and people who share a server with
// the caller or are friends.
import { bearerUser } from "./auth.mjs";
import { directConversations } from "./messages.mjs";

const unauthorized = { status: 401, body: { success: false, error: "UNAUTHORIZED", message: "Authentication required" } };

export function register(ctx) {
  ctx.app.get("/api/search/global", ({ req, query }) => {
    const me = bearerUser(ctx, req);
    if (!me) return unauthorized;
    const q = (query.get("q") ?? "").trim().toLowerCase();
    if (!q) return { success: true, results: [], users: [], conversations: [] };
    const { world } = ctx;
    const mine = world.servers.filter((s) => s.members.some((m) => m.userId === me.id));
    const results = [];
    for (const s of mine) if (s.name.toLowerCase().includes(q)) results.push({ id: s.id, type: "server", name: s.name, serverId: s.id });
    for (const s of mine) {
      for (const c of s.channels) {
        if (c.name.toLowerCase().includes(q)) results.push({ id: c.id, type: "channel", channelName: c.name, serverId: s.id, serverName: s.name });
      }
    }
    const known = new Set(mine.flatMap((s) => s.members.map((m) => m.userId)));
    for (const f of world.friendships) {
      if (f.a === me.id) known.add(f.b);
      if (f.b === me.id) known.add(f.a);
    }
    known.delete(me.id);
    for (const u of world.users) {
      if (!known.has(u.id)) continue;
      if (u.username.toLowerCase().includes(q) || (u.displayName ?? "").toLowerCase().includes(q)) {
        results.push({ id: u.id, type: "user", username: u.username, name: u.displayName, avatarUrl: u.avatarUrl || undefined });
      }
    }
    // The conversation sidebar reads people and matching direct messages.
    const limit = Math.max(1, Math.min(50, Number(query.get("limit")) || 10));
    const users = results.filter((r) => r.type === "user").slice(0, limit).map((r) => ({
      userId: r.id, name: r.name, username: r.username, avatarUrl: r.avatarUrl ?? "", isFriend: world.friendships.some((f) => (f.a === me.id && f.b === r.id) || (f.b === me.id && f.a === r.id)),
    }));
    const conversations = [];
    for (const { peerId, list } of directConversations(ctx, me.id)) {
      const peer = world.users.find((u) => u.id === peerId);
      const hits = list.filter((m) => String(m.content).toLowerCase().includes(q));
      if (!peer || hits.length === 0) continue;
      conversations.push({
        userId: peer.id, name: peer.displayName, username: peer.username, avatarUrl: peer.avatarUrl ?? "", messageCount: hits.length,
        matchingMessages: hits.slice(-3).reverse().map((m) => ({ messageId: m.id, contentPreview: String(m.content).slice(0, 100), timestamp: m.createdAt })),
      });
      if (conversations.length >= limit) break;
    }
    return { success: true, results, users, conversations };
  });
}
