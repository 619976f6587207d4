// The signed-in user's own status: picked from the panel's menu or set in "Set a status".
import { presenceState, updatePresence, presenceIn } from "../presenceState";
import { putOwnStatus, type OwnStatus } from "../card/profileRequests";

export const CHOOSABLE = ["online", "idle", "dnd", "invisible"] as const;
export type Choosable = (typeof CHOOSABLE)[number];
export const MAX_STATUS_TEXT = 128;

export function ownStatus(userId: string): OwnStatus {
  const p = presenceIn(presenceState.getState(), userId);
  const type = p?.statusType;
  return {
    statusType: type && (CHOOSABLE as readonly string[]).includes(type) ? type : "online",
    statusText: typeof p?.statusText === "string" ? p.statusText : "",
    statusEmoji: typeof p?.statusEmoji === "string" ? p.statusEmoji : "",
  };
}

/** Sends the whole status and, once the platform took it, shows it in the own entry. */
export async function saveOwnStatus(userId: string, next: OwnStatus, put = putOwnStatus): Promise<void> {
  await put(next);
  updatePresence(userId, {
    statusType: next.statusType,
    isOnline: next.statusType !== "invisible",
    statusText: next.statusText || null,
    statusEmoji: next.statusEmoji || null,
  });
}

/** A status picked in the menu, keeping the custom text; the status in use sends nothing. */
export async function pickOwnStatus(userId: string, type: Choosable, put = putOwnStatus): Promise<"unchanged" | "saved"> {
  const now = ownStatus(userId);
  if (now.statusType === type) return "unchanged";
  await saveOwnStatus(userId, { ...now, statusType: type }, put);
  return "saved";
}
