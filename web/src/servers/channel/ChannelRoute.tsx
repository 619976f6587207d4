// The channel route's content until the server page hosts the view: it opens the route's
// server and channel, then shows the view.
import { useEffect } from "react";
import { useParams } from "react-router";
import { fetchChannels, setCurrentChannel } from "../channelActions";
import { setCurrentServer } from "../serverActions";
import { useServerStore } from "../serverStoreState";
import { ChannelView } from "./ChannelView";

export default function ChannelRoute() {
  const { serverId = "", channelId = "", postId } = useParams();
  const server = useServerStore((s) => s.servers.find((x) => x.id === serverId) ?? null);
  const channel = useServerStore((s) => (s.serverChannels[serverId] ?? []).find((c) => c.id === channelId) ?? null);
  useEffect(() => {
    setCurrentServer(server);
    if (server) void fetchChannels(serverId).catch(() => {});
  }, [server, serverId]);
  useEffect(() => {
    if (channel) setCurrentChannel(channel);
  }, [channel]);
  if (!channelId) return null;
  return <ChannelView serverId={serverId} channelId={channelId} postId={postId ?? null} />;
}
