// Friend events to the people concerned: each side gets its own copy (the other side's
// details), with the caller's nonce so its own client can drop the echo.
import { deliverToUser, isOnline } from "./realtime.mjs";
import { seededPresence } from "../fixtures/social.mjs";
import { presenceOf as gatewayPresence } from "./presence.mjs";

/** How a user shows to others: live when connected, else as seeded. */
export function presenceOf(ctx, userId) {
  // Live mode: the gateway's one rule, so the REST lists agree with its events and member lists.
  if (ctx.live) return gatewayPresence(ctx, userId);
  const seeded = seededPresence[userId];
  if (isOnline(ctx, userId)) return { statusType: seeded && seeded.statusType !== "offline" && seeded.statusType !== "invisible" ? seeded.statusType : "online", ...(seeded?.activityName ? { activityName: seeded.activityName, activityType: seeded.activityType } : {}) };
  if (!seeded) return { statusType: "offline" };
  // Invisible people show as offline to everyone else.
  return seeded.statusType === "invisible" ? { statusType: "offline" } : { ...seeded };
}

export function publicProfile(ctx, user) {
  const p = presenceOf(ctx, user.id);
  return {
    id: user.id, name: user.displayName, username: user.username, avatarUrl: user.avatarUrl || "",
    isOnline: ["online", "idle", "dnd"].includes(p.statusType), ...p, bio: `bio of ${user.username}`,
  };
}

/** One event to both sides; `each(userId)` gives the extra fields that side reads. */
export function tellBoth(ctx, [a, b], event, payload, each = () => ({})) {
  for (const u of new Set([a, b])) deliverToUser(ctx, u, event, { ...payload, ...each(u) });
}
