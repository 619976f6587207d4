// The notification preferences of each account: read whole, changed by the keys sent.
import { bearerUser, unauthorized } from "./auth.mjs";

export const DEFAULT_PREFERENCES = {
  globalMuted: false,
  mobilePush: true,
  suppressEveryone: false,
  suppressRoles: false,
  callPermission: "friends_only",
  dmPrivacy: "friends_only",
};

// The values each key may take; anything else is refused.
const ALLOWED = {
  globalMuted: "boolean",
  mobilePush: "boolean",
  suppressEveryone: "boolean",
  suppressRoles: "boolean",
  callPermission: ["friends_only", "nobody"],
  dmPrivacy: ["everyone", "server_members", "friends_only"],
};

const valid = (key, value) => {
  const rule = ALLOWED[key];
  return Array.isArray(rule) ? rule.includes(value) : typeof value === rule;
};

export function prefsOf(ctx, userId) {
  ctx.model.notificationPrefs ??= {};
  return (ctx.model.notificationPrefs[userId] ??= { ...DEFAULT_PREFERENCES });
}

export function register(ctx) {
  ctx.app.get("/api/notifications/preferences", ({ req }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    return { success: true, preferences: prefsOf(ctx, user.id) };
  });
  ctx.app.put("/api/notifications/preferences", ({ req, body }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    if (!body || typeof body !== "object" || Array.isArray(body)) return { status: 400, body: { success: false, message: "Invalid preferences" } };
    const entries = Object.entries(body);
    const bad = entries.find(([k, v]) => !Object.hasOwn(ALLOWED, k) || !valid(k, v));
    if (bad) return { status: 400, body: { success: false, message: `Invalid value for ${bad[0]}` } };
    const prefs = prefsOf(ctx, user.id);
    for (const [k, v] of entries) prefs[k] = v;
    return { success: true, preferences: prefs };
  });
}

export function control(ctx) {
  return {
    // { userId }: the account's stored preferences.
    "POST /notifications/preferences": (body) => prefsOf(ctx, String(body?.userId ?? "")),
  };
}
