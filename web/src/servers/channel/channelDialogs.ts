// Dialogs of the channel view that the channel list and the message menu open.
import type { Channel } from "../types";

export type ChannelDialogs = {
  editChannel: (serverId: string, channel: Channel) => void;
};

export const channelDialogs: ChannelDialogs = { editChannel: () => {} };
export function setChannelDialogs(d: Partial<ChannelDialogs>): void {
  Object.assign(channelDialogs, d);
}
