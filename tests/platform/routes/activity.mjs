// The signed-in user's activity as the desktop client reports it: a game or a track, with the
// live match line. Stored with the user's presence and told to friends, peers and co-members.
import { bearerUser, unauthorized } from "./auth.mjs";
import { setPresence, state } from "../gateway/presence.mjs";

const TYPES = ["playing", "listening"];
const text = (v, max) => (typeof v === "string" ? v.slice(0, max) : null);

export function register(ctx) {
  ctx.app.post("/api/users/activity", ({ req, body }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    const name = text(body?.name, 128)?.trim();
    if (!name || !TYPES.includes(body?.type)) return { status: 400, body: { success: false, message: "name and type are required" } };
    const before = state(ctx).chosen.get(user.id) ?? {};
    // A new line for the same game keeps the time it started.
    const same = before.activityName === name && before.activityType === body.type && before.activityStartedAt;
    setPresence(ctx, user.id, {
      activityName: name,
      activityType: body.type,
      activityAppId: text(body.appId, 64) || null,
      activityIconHash: text(body.iconHash, 128) || null,
      activityDetails: text(body.details, 128) || null,
      activityState: text(body.state, 128) || null,
      activityStartedAt: same ? before.activityStartedAt : new Date().toISOString(),
    });
    return { success: true };
  });

  ctx.app.delete("/api/users/activity", ({ req }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    setPresence(ctx, user.id, { activityName: null, activityType: null, activityAppId: null, activityIconHash: null, activityDetails: null, activityState: null, activityStartedAt: null });
    return { success: true };
  });
}

export function control(ctx) {
  return {
    // What the user's client last reported, as stored.
    "GET /activity/of": (_b, url) => {
      const c = state(ctx).chosen.get(url.searchParams.get("userId")) ?? {};
      const keys = ["activityName", "activityType", "activityAppId", "activityIconHash", "activityDetails", "activityState", "activityStartedAt"];
      return Object.fromEntries(keys.map((k) => [k, c[k] ?? null]));
    },
  };
}
