// The server guide: what a new member reads first.
export type ServerGuideProps = { serverId: string; onOpenChannel: (channelId: string) => void };

export function ServerGuide(_props: ServerGuideProps) {
  return null;
}
