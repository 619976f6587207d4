// What other areas may ask of the current call. Until calls exist there is never one:
// the adapter answers "not in a call", nothing is muted, and its leave does nothing.
export type CallConnection = "connected" | "reconnecting" | "lost";

/** Where the call is: a direct call with its two people, or a server's voice channel. */
export type CallPlace =
  | { kind: "direct"; recipientId?: string | null; initiatorId?: string | null }
  | { kind: "channel"; serverId?: string | null; channelId?: string | null; serverName?: string | null; channelName?: string | null };

export type CallView = {
  connection: CallConnection;
  /** null: the call carries no place. */
  place: CallPlace | null;
  /** The place is still being worked out. */
  resolving?: boolean;
  /** The media room's own record of its server and channel. */
  roomPlace?: { serverId?: string | null; channelId?: string | null } | null;
  latencyMs?: number | null;
  quality?: string | null;
  videoOn?: boolean;
  screenOn?: boolean;
  canVideo?: boolean;
  canScreen?: boolean;
};

export type VoiceState = { muted: boolean; deafened: boolean; serverMuted: boolean; serverDeafened: boolean; permissionMuted: boolean };

export type VoiceMember = { userName?: string | null; userAvatar?: string | null };

export type CallAdapter = {
  inCall: () => boolean;
  /** The current call's id, or null outside a call. */
  currentCallId: () => string | null;
  /** A member's name and picture from the voice states of the channel they are in; null when unknown. */
  voiceMember: (userId: string) => VoiceMember | null;
  /** The server and channel of the current call, or null. */
  callLocation: () => { serverId: string | null; channelId: string | null } | null;
  /** Tells the platform the user leaves, without waiting for an answer; never throws. */
  leaveBestEffort: () => void;
  /** Forgets the voice connection's details (the user left the call's server). */
  clearVoiceDetails: () => void;
  /** What the user panel's call strip shows; null outside a call. */
  callView: () => CallView | null;
  /** Leaves the current call; rejects when that failed. */
  leaveCall: () => Promise<void>;
  /** Whether a call is still current (after leaving one, another may be). */
  hasCurrentCall: () => boolean;
  disconnectRoom: () => void;
  retryConnection: () => void;
  toggleVideo: () => void;
  toggleScreenShare: () => void;
  voiceState: () => VoiceState;
  toggleMute: () => void;
  toggleDeafen: () => void;
  /** 0 to 100. */
  micVolume: () => number;
  setMicVolume: (v: number) => void;
  speakerVolume: () => number;
  setSpeakerVolume: (v: number) => void;
  /** People in the server's voice channels. */
  voiceCount: (serverId: string) => number;
  /** Told of every change of the above. */
  subscribe: (fn: () => void) => () => void;
};

const NOT_MUTED: VoiceState = Object.freeze({ muted: false, deafened: false, serverMuted: false, serverDeafened: false, permissionMuted: false });
const noop = () => {};

export const callAdapter: CallAdapter = {
  inCall: () => false,
  currentCallId: () => null,
  voiceMember: () => null,
  callLocation: () => null,
  leaveBestEffort: noop,
  clearVoiceDetails: noop,
  callView: () => null,
  leaveCall: async () => {},
  hasCurrentCall: () => false,
  disconnectRoom: noop,
  retryConnection: noop,
  toggleVideo: noop,
  toggleScreenShare: noop,
  voiceState: () => NOT_MUTED,
  toggleMute: noop,
  toggleDeafen: noop,
  micVolume: () => 100,
  setMicVolume: noop,
  speakerVolume: () => 100,
  setSpeakerVolume: noop,
  voiceCount: () => 0,
  subscribe: () => noop,
};

export function setCallAdapter(parts: Partial<CallAdapter>): void {
  Object.assign(callAdapter, parts);
}
