// Opens the invite dialog for a server's link (the channel list's header, the guide).
import { openModal } from "../../ui/overlays";

export type InviteDialogRequest = { serverId: string; inviteCode: string };

export const openInviteDialog = (request: InviteDialogRequest) => {
  void import("./InviteDialog").then(({ InviteDialog }) => openModal(InviteDialog, request));
};
