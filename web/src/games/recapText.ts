// Texts and numbers the recap dialog and the two cards share.
import { API_BACKEND } from "../core/api/backends";
import { pathSegment } from "../core/api/paths";

/** Minutes rounded; under an hour "{m}m", else "{h}h {m}m". */
export function formatLength(durationSec: number): string {
  const minutes = Math.round(durationSec / 60);
  if (minutes < 60) return `${minutes}m`;
  return `${Math.floor(minutes / 60)}h ${minutes % 60}m`;
}

/** A Steam app id is used only when it is 1 to 10 decimal digits. */
export const usableSteamAppId = (v: unknown): string | null => (typeof v === "string" && /^[0-9]{1,10}$/.test(v) ? v : null);
/** An app id is used only when it is all digits. */
export const usableAppId = (v: unknown): string | null => (typeof v === "string" && /^[0-9]+$/.test(v) ? v : null);

// The hashes come from other people's messages: each is one encoded segment, never a path.
const segment = (v: unknown): string | null => {
  if (typeof v !== "string" || !v) return null;
  try {
    return pathSegment(v);
  } catch {
    return null;
  }
};

const base = () => API_BACKEND.replace(/\/+$/, "");

export type SteamArt = "hero" | "logo" | "header";

export function steamArtUrl(steamAppId: unknown, kind: SteamArt): string | null {
  const id = usableSteamAppId(steamAppId);
  return id ? `${base()}/api/game-art/steam/${id}/${kind}` : null;
}

export function coverUrl(appId: unknown, coverHash: unknown): string | null {
  const id = usableAppId(appId);
  const hash = segment(coverHash);
  return id && hash ? `${base()}/api/game-art/discord/${id}/${hash}` : null;
}

export function iconUrl(appId: unknown, iconHash: unknown): string | null {
  const id = usableAppId(appId);
  const hash = segment(iconHash);
  return id && hash ? `${base()}/api/game-icon/${id}/${hash}` : null;
}

/** The invite's age in whole minutes, or null when its time cannot be read. */
export function minutesSince(timestamp: unknown, now: number): number | null {
  if (typeof timestamp !== "string" && typeof timestamp !== "number") return null;
  const at = typeof timestamp === "number" ? timestamp : Date.parse(timestamp);
  if (!Number.isFinite(at)) return null;
  return (now - at) / 60_000;
}

export const INVITE_FRESH_MINUTES = 720;

export function inviteFresh(timestamp: unknown, now: number): boolean {
  const age = minutesSince(timestamp, now);
  return age !== null && age < INVITE_FRESH_MINUTES;
}

export type InviterPresence = { activityName?: string | null; activityAppId?: string | null } | undefined;

/** Unknown presence counts as still playing; a known one must show this game. */
export function stillPlaying(presence: InviterPresence, appId: unknown): boolean {
  if (!presence || !("activityName" in presence) || presence.activityName === undefined) return true;
  return !!presence.activityName && presence.activityAppId === appId;
}

export type Elapsed = { kind: "just" } | { kind: "min"; mins: number } | { kind: "hours"; h: number; m: number };

export function elapsedSince(startedAt: unknown, now: number): Elapsed | null {
  const mins = minutesSince(startedAt, now);
  if (mins === null) return null;
  if (mins < 1) return { kind: "just" };
  const whole = Math.floor(mins);
  if (whole < 60) return { kind: "min", mins: whole };
  return { kind: "hours", h: Math.floor(whole / 60), m: whole % 60 };
}
