// Opens the invite dialog for a server's link (the channel list's header, the guide).
export type InviteDialogRequest = { serverId: string; inviteCode: string };

let opener: (request: InviteDialogRequest) => void = () => {};

export const openInviteDialog = (request: InviteDialogRequest) => opener(request);
export function setInviteDialogOpener(fn: (request: InviteDialogRequest) => void): void {
  opener = fn;
}
