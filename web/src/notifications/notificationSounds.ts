// stub: replaced by the sounds module
export type SoundKind = "dm" | "channel";
export type SoundPref = { enabled: boolean; fileName: string | null };
export type SoundPrefs = Record<SoundKind, SoundPref>;
export type SoundError = "not-audio" | "too-big" | "too-long" | "unplayable" | "storage";

export const DEFAULT_SOUND_URL = "/sounds/notification.mp3";
export const MAX_SOUND_BYTES = 1048576;
export const MAX_SOUND_SECONDS = 6;

let prefs: SoundPrefs = { dm: { enabled: true, fileName: null }, channel: { enabled: true, fileName: null } };

export function getSoundPrefs(): SoundPrefs {
  return prefs;
}

export function setSoundEnabled(kind: SoundKind, enabled: boolean): SoundPrefs {
  prefs = { ...prefs, [kind]: { ...prefs[kind], enabled } };
  return prefs;
}

export async function setCustomSound(_kind: SoundKind, _file: File): Promise<SoundError | null> {
  return "storage";
}

export async function resetSound(kind: SoundKind): Promise<void> {
  prefs = { ...prefs, [kind]: { ...prefs[kind], fileName: null } };
}

export async function playNotificationSound(_kind: SoundKind, _opts: { preview?: boolean } = {}): Promise<void> {}
