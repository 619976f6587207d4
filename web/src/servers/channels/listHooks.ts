// What the channel list asks of areas built later (mutes, voice people, the workspace).
// Until their owners fill them from app/wiring.ts they answer "nothing".
export type VoicePerson = { userId: string; userName: string; joinedAt?: string | number | null };
export type MuteDuration = "15m" | "1h" | "3h" | "8h" | "24h" | "permanent";

export type ChannelListHooks = {
  isChannelMuted: (serverId: string, channelId: string) => boolean;
  muteChannel: (serverId: string, channelId: string, duration: MuteDuration) => Promise<{ success: boolean; error?: string }>;
  unmuteChannel: (serverId: string, channelId: string) => Promise<{ success: boolean; error?: string }>;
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
const noneYet = async () => ({ success: false, error: "" });

export const channelListHooks: ChannelListHooks = {
  isChannelMuted: () => false,
  muteChannel: noneYet,
  unmuteChannel: noneYet,
  voicePeople: () => NOBODY,
  subscribe: () => () => {},
  workspaceAvailable: () => false,
  openInSplitView: () => {},
  openVoiceView: () => {},
};

export function setChannelListHooks(hooks: Partial<ChannelListHooks>): void {
  Object.assign(channelListHooks, hooks);
}
