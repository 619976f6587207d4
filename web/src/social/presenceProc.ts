// Live presence updates: an offline user, or one whose activity ended, loses the activity
// fields the event leaves out.
import { ACTIVITY_FIELDS, updatePresence } from "./presenceState";

const isObject = (v: unknown): v is Record<string, unknown> => !!v && typeof v === "object" && !Array.isArray(v);

export function processPresenceUpdate(payload: unknown): void {
  if (!isObject(payload) || typeof payload.userId !== "string" || !payload.userId) return;
  const fields = { ...payload };
  const ended = fields.isOnline === false || fields.statusType === "offline" || ("activityName" in fields && fields.activityName === null);
  if (ended) for (const k of ACTIVITY_FIELDS) if (!(k in fields)) fields[k] = null;
  updatePresence(payload.userId, fields);
}
