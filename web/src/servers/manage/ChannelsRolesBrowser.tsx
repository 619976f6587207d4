// The read-only browser of a server's channels and roles.
export type ChannelsRolesBrowserProps = { serverId: string; onOpenChannel: (channelId: string) => void };

export function ChannelsRolesBrowser(_props: ChannelsRolesBrowserProps) {
  return null;
}
