// What other areas may ask of the current call. Until calls exist there is never one:
// the adapter answers "not in a call" and its leave does nothing.
export type CallAdapter = {
  inCall: () => boolean;
  /** The server and channel of the current call, or null. */
  callLocation: () => { serverId: string | null; channelId: string | null } | null;
  /** Tells the platform the user leaves, without waiting for an answer; never throws. */
  leaveBestEffort: () => void;
  /** Forgets the voice connection's details (the user left the call's server). */
  clearVoiceDetails: () => void;
};

export const callAdapter: CallAdapter = {
  inCall: () => false,
  callLocation: () => null,
  leaveBestEffort: () => {},
  clearVoiceDetails: () => {},
};

export function setCallAdapter(parts: Partial<CallAdapter>): void {
  Object.assign(callAdapter, parts);
}
