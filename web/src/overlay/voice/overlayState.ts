// The voice overlay page's state: what the main window last told it, and how a row reads it.

export const CALL_STATE_EVENT = "overlay://call-state";
export const STATE_UPDATE_EVENT = "overlay://state-update";
export const MEDIA_STATE_EVENT = "overlay://media-state";
export const SET_POSITION_EVENT = "overlay://set-position";
export const READY_EVENT = "overlay://ready";

export type MediaFlags = {
  isMuted?: boolean;
  isDeafened?: boolean;
  isCameraOn?: boolean;
  isScreenSharing?: boolean;
};

export type OverlayParticipant = MediaFlags & {
  identity?: string;
  userId?: string;
  id?: string;
  userName?: string;
  name?: string;
  username?: string;
  avatarUrl?: string | null;
};

export type CallState = {
  isInCall: boolean;
  participants: OverlayParticipant[];
  channelName: string;
  callType: string;
};

export type SpeakerState = {
  activeSpeakers: string[];
  activeSpeakerNames: string[];
  dominantSpeaker: string | null;
};

export type MediaMap = Record<string, MediaFlags>;

export const INITIAL_CALL_STATE: CallState = { isInCall: false, participants: [], channelName: "", callType: "voice" };
export const INITIAL_SPEAKER_STATE: SpeakerState = { activeSpeakers: [], activeSpeakerNames: [], dominantSpeaker: null };

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** Merges a call-state payload key by key; undefined values keep what was there. */
export function mergeCallState(prev: CallState, payload: unknown): CallState {
  const next: Record<string, unknown> = { ...prev };
  if (isObject(payload)) {
    for (const [k, v] of Object.entries(payload)) if (v !== undefined) next[k] = v;
  }
  return next as CallState;
}

/** A call-state payload that says the call is over drops every media override. */
export function endsCall(payload: unknown): boolean {
  return isObject(payload) && payload.isInCall === false;
}

export function applyMediaState(prev: MediaMap, payload: unknown): MediaMap {
  if (!isObject(payload) || typeof payload.identity !== "string" || !payload.identity) return prev;
  const { identity, ...flags } = payload;
  return { ...prev, [identity]: { ...prev[identity], ...(flags as MediaFlags) } };
}

export function readSpeakerState(payload: unknown): SpeakerState {
  const p = isObject(payload) ? payload : {};
  const texts = (v: unknown) => (Array.isArray(v) ? v.filter((s): s is string => typeof s === "string") : []);
  return {
    activeSpeakers: texts(p.activeSpeakers),
    activeSpeakerNames: texts(p.activeSpeakerNames),
    dominantSpeaker: typeof p.dominantSpeaker === "string" ? p.dominantSpeaker : null,
  };
}

const text = (v: unknown): string | undefined => (typeof v === "string" && v !== "" ? v : undefined);

export function participantKey(p: OverlayParticipant): string | undefined {
  return text(p.identity) ?? text(p.userId) ?? text(p.id);
}

export function displayName(p: OverlayParticipant): string {
  return text(p.userName) ?? text(p.name) ?? text(p.username) ?? participantKey(p) ?? "Unknown";
}

/** First character of each space-separated word, upper-cased, at most two. */
export function nameInitials(name: string): string {
  return name
    .split(" ")
    .filter(Boolean)
    .slice(0, 2)
    .map((w) => String.fromCodePoint(w.codePointAt(0)!).toUpperCase())
    .join("");
}

export function isSpeaking(p: OverlayParticipant, speakers: SpeakerState): boolean {
  const key = participantKey(p);
  const name = displayName(p);
  const has = (list: string[], v: string | undefined) => v !== undefined && list.includes(v);
  return (
    has(speakers.activeSpeakers, key) ||
    has(speakers.activeSpeakers, name) ||
    has(speakers.activeSpeakerNames, name) ||
    has(speakers.activeSpeakerNames, key)
  );
}

/** Each flag from the media map when set there, else from the participant, else false. */
export function mediaFlags(p: OverlayParticipant, media: MediaMap): Required<MediaFlags> {
  const key = participantKey(p);
  const over = key !== undefined ? media[key] : undefined;
  const pick = (k: keyof MediaFlags) => {
    const v = over?.[k];
    if (typeof v === "boolean") return v;
    return p[k] === true;
  };
  return {
    isMuted: pick("isMuted"),
    isDeafened: pick("isDeafened"),
    isCameraOn: pick("isCameraOn"),
    isScreenSharing: pick("isScreenSharing"),
  };
}
