// The server channel route's pane.
import { useEffect, useMemo } from "react";
import { useParams } from "react-router";
import { fetchChannels, getServerState, setCurrentChannel, setCurrentServer, useServerStore } from "../../servers";
import { clearActiveChannel, setActiveChannel } from "../store/messageActions";
import type { ConversationRef } from "../list/listContext";
import { ConversationPane } from "./ConversationPane";

export function ServerChannelPane() {
  const { serverId = "", channelId = "", postId } = useParams();
  const channel = useServerStore((s) => (s.serverChannels[serverId] ?? []).find((c) => c.id === channelId) ?? null);
  useEffect(() => {
    const server = getServerState().servers.find((s) => s.id === serverId) ?? null;
    setCurrentServer(server);
    void fetchChannels(serverId);
  }, [serverId]);
  useEffect(() => {
    if (channel) setCurrentChannel(channel);
  }, [channel]);
  useEffect(() => {
    setActiveChannel(channelId, false);
    return () => clearActiveChannel();
  }, [channelId]);
  const conversation = useMemo<ConversationRef>(
    () => ({
      key: channelId,
      isDM: false,
      channelId,
      serverId,
      peerId: null,
      channelName: channel?.name ?? null,
      channelType: channel?.type ?? null,
      threadPostId: postId ?? null,
    }),
    [channelId, serverId, channel?.name, channel?.type, postId],
  );
  if (!channelId) return null;
  return <ConversationPane conversation={conversation} />;
}
