// What the card shows of a person: the caller's record completed by the fetched profile,
// and the pieces of its status and activity lines.
import type { CardUser } from "../profileCardState";
import type { UserProfile } from "../userProfileCache";

// The profile knows these better than any caller: a ban and the current decoration.
const PROFILE_WINS = ["bannedAt", "avatarDecoration", "avatarDecorationUrl"] as const;

export function mergeCardUser(caller: CardUser, profile: UserProfile | null): CardUser {
  if (!profile) return caller;
  const out: CardUser = { ...profile, id: caller.id };
  for (const [k, v] of Object.entries(caller)) if (v !== undefined && v !== null) out[k] = v;
  for (const k of PROFILE_WINS) {
    if (profile[k] !== undefined) out[k] = profile[k];
    else delete out[k];
  }
  return out;
}

export type LastSeen = { kind: "now" } | { kind: "minutes" | "hours" | "days"; n: number } | { kind: "date"; at: Date } | { kind: "never" };

const MINUTE = 60_000;

export function lastSeenOf(raw: unknown, now = Date.now()): LastSeen {
  const at = typeof raw === "number" ? raw : typeof raw === "string" ? Date.parse(raw) : NaN;
  if (!Number.isFinite(at)) return { kind: "never" };
  const diff = Math.max(0, now - at);
  if (diff < MINUTE) return { kind: "now" };
  if (diff < 60 * MINUTE) return { kind: "minutes", n: Math.floor(diff / MINUTE) };
  if (diff < 24 * 60 * MINUTE) return { kind: "hours", n: Math.floor(diff / (60 * MINUTE)) };
  if (diff < 7 * 24 * 60 * MINUTE) return { kind: "days", n: Math.floor(diff / (24 * 60 * MINUTE)) };
  return { kind: "date", at: new Date(at) };
}

/** Minutes and hours since an activity started; null when it has no start. */
export function elapsedOf(raw: unknown, now = Date.now()): { h: number; m: number } | null {
  const at = typeof raw === "number" ? raw : typeof raw === "string" ? Date.parse(raw) : NaN;
  if (!Number.isFinite(at)) return null;
  const mins = Math.max(0, Math.floor((now - at) / MINUTE));
  return { h: Math.floor(mins / 60), m: mins % 60 };
}

/** A birthday `YYYY-MM-DD`; a zero or missing year stays hidden. */
export function birthdayOf(raw: unknown): { month: number; day: number; year: number | null } | null {
  const m = typeof raw === "string" ? /^(\d{0,4})-(\d{1,2})-(\d{1,2})$/.exec(raw) : null;
  if (!m) return null;
  const year = Number(m[1]) || null;
  return { month: Number(m[2]), day: Number(m[3]), year };
}

export const str = (v: unknown): string | undefined => (typeof v === "string" && v ? v : undefined);
