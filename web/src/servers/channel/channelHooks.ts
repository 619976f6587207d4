// What the channel view asks of later areas: the channel mute belongs to the notifications
// area. Until it is filled the header offers no mute menu.
export type MuteDuration = "15m" | "1h" | "3h" | "8h" | "24h" | "permanent";
export type MuteOutcome = { success: boolean; error?: string };

export type ChannelMute = {
  isMuted: (serverId: string, channelId: string) => boolean;
  /** Told of every change of a mute. */
  subscribe: (fn: () => void) => () => void;
  mute: (serverId: string, channelId: string, duration: MuteDuration) => Promise<MuteOutcome>;
  unmute: (serverId: string, channelId: string) => Promise<MuteOutcome>;
};

export type ChannelViewHooks = { channelMute: ChannelMute | null };

export const channelViewHooks: ChannelViewHooks = { channelMute: null };

export function setChannelViewHooks(hooks: Partial<ChannelViewHooks>): void {
  Object.assign(channelViewHooks, hooks);
}
