// Dialogs of the channel view that the channel list and the message menu open.
import { openModal } from "../../ui/overlays";
import { getServerState } from "../serverStoreState";
import type { Channel } from "../types";
import { EditChannelModal } from "./EditChannelModal";
import { ForwardDialog } from "./ForwardDialog";
import { ReportModal, type ReportTarget } from "./ReportModal";

export type ChannelDialogs = {
  editChannel: (serverId: string, channel: Channel) => void;
};

export const channelDialogs: ChannelDialogs = {
  editChannel: (serverId, channel) => void openModal(EditChannelModal, { serverId, channel }),
};
export function setChannelDialogs(d: Partial<ChannelDialogs>): void {
  Object.assign(channelDialogs, d);
}

/** The message menu's "Forward Message": only channel messages have a source to forward from. */
export function openForwardDialog(message: { id: string; channelId?: string | null }): void {
  if (!message.channelId) return;
  openModal(ForwardDialog, { messageId: message.id, channelId: message.channelId });
}

/** The message menu's "Report Message", to the moderators of the message's server. */
export function openReportDialog(message: { id: string; channelId?: string | null; serverId?: string | null }): void {
  const channelId = message.channelId;
  if (!channelId) return;
  const byChannel = Object.entries(getServerState().serverChannels).find(([, list]) => list.some((c) => c.id === channelId))?.[0];
  const serverId = message.serverId || byChannel;
  if (!serverId) return;
  openModal(ReportModal, { serverId, target: { kind: "message", messageId: message.id, channelId } });
}

/** A member's report (the member card and list). */
export function openUserReport(serverId: string, userId: string): void {
  const target: ReportTarget = { kind: "user", userId };
  openModal(ReportModal, { serverId, target });
}
