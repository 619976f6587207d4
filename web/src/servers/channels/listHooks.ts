// What the channel list asks of areas built later (voice people, the workspace). Mutes are the
// channel view's hook, shared with its header. Until their owners fill them from app/wiring.ts
// they answer "nothing".
export type VoicePerson = { userId: string; userName: string; joinedAt?: string | number | null };

export type ChannelListHooks = {
  /** People in a voice or video channel (voice states and game-lounge presence); the same list while nothing changed. */
  voicePeople: (serverId: string, channelId: string) => VoicePerson[];
  /** Told of every change of the above. */
  subscribe: (fn: () => void) => () => void;
  workspaceAvailable: () => boolean;
  openInSplitView: (serverId: string, channelId: string) => void;
  /** The voice channel view (later issues). */
  openVoiceView: (serverId: string, channelId: string) => void;
};

const NOBODY: VoicePerson[] = [];

export const channelListHooks: ChannelListHooks = {
  voicePeople: () => NOBODY,
  subscribe: () => () => {},
  workspaceAvailable: () => false,
  openInSplitView: () => {},
  openVoiceView: () => {},
};

export function setChannelListHooks(hooks: Partial<ChannelListHooks>): void {
  Object.assign(channelListHooks, hooks);
}
