// Older server events name the user picture `userAvatar` or `userAvatarUrl`; processors
// only read `avatarUrl`. Rewrites the payload in place before anyone sees it.
const FLAT = new Set(["USER_UPDATE", "VOICE_STATE_UPDATE", "TYPING_START", "TYPING_STOP", "MESSAGE_CREATE", "MESSAGE_UPDATE"]);

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

function normaliseOne(p: unknown): void {
  if (!isObject(p)) return;
  if (!p.avatarUrl) {
    const older = p.userAvatar || p.userAvatarUrl;
    if (older) p.avatarUrl = older;
  }
  delete p.userAvatar;
  delete p.userAvatarUrl;
}

export function normaliseAvatars(event: string, payload: unknown): void {
  if (FLAT.has(event)) return normaliseOne(payload);
  if (event !== "VOICE_STATE_SYNC" || !isObject(payload)) return;
  normaliseOne(payload);
  // `states` is a map of maps of voice states (by channel, then by user).
  if (!isObject(payload.states)) return;
  for (const inner of Object.values(payload.states)) {
    if (isObject(inner)) for (const state of Object.values(inner)) normaliseOne(state);
  }
}
