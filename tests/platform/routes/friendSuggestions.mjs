// People the user might know: members of the user's servers who are neither friends nor on
// either side of a block, the most servers in common first.
import { bearerUser, unauthorized } from "./auth.mjs";
import { socialState } from "./social.mjs";
import { publicProfile } from "../gateway/social.mjs";

export function register(ctx) {
  ctx.app.get("/friends/suggestions", ({ req, query }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    const limit = Math.max(1, Math.min(50, Number(query.get("limit")) || 6));
    const st = socialState(ctx);
    const friends = new Set(st.friendships.flatMap((f) => (f.a === user.id ? [f.b] : f.b === user.id ? [f.a] : [])));
    const blocked = new Set(st.blocks.flatMap((b) => (b.by === user.id ? [b.user] : b.user === user.id ? [b.by] : [])));
    const shared = new Map();
    for (const s of ctx.world.servers) {
      if (!s.members.some((m) => m.userId === user.id)) continue;
      for (const m of s.members) if (m.userId !== user.id) shared.set(m.userId, (shared.get(m.userId) ?? 0) + 1);
    }
    const suggestions = [...shared]
      .filter(([id]) => !friends.has(id) && !blocked.has(id))
      .map(([id, count]) => ({ u: ctx.world.users.find((x) => x.id === id), count }))
      .filter(({ u }) => u)
      .sort((x, y) => y.count - x.count || x.u.username.localeCompare(y.u.username))
      .slice(0, limit)
      .map(({ u, count }) => {
        const p = publicProfile(ctx, u);
        return { userId: u.id, name: p.name, username: p.username, avatarUrl: p.avatarUrl, isOnline: p.isOnline, mutualServers: count, mutualServerCount: count };
      });
    return { success: true, suggestions };
  });
}
