// What the server page shows for a text channel (and any type without a view of its own).
import { useMemo } from "react";
import { ConversationPane, type ConversationRef } from "../../messages";
import { useServerStore } from "../serverStoreState";

export type ChannelViewProps = { serverId: string; channelId: string; postId?: string | null };

export function ChannelView({ serverId, channelId, postId = null }: ChannelViewProps) {
  const channel = useServerStore((s) => (s.serverChannels[serverId] ?? []).find((c) => c.id === channelId) ?? null);
  const conversation = useMemo<ConversationRef>(
    () => ({
      key: channelId,
      isDM: false,
      channelId,
      serverId,
      peerId: null,
      channelName: channel?.name ?? null,
      channelType: channel?.type ?? null,
      threadPostId: postId,
    }),
    [channelId, serverId, channel?.name, channel?.type, postId],
  );
  return <ConversationPane conversation={conversation} />;
}
