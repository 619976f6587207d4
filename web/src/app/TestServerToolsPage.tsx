// Test builds only: the server guide (?view=guide) or the Channels & Roles browser
// (?view=roles) of the server in the address, before the server page hosts them.
import { useParams, useSearchParams } from "react-router";
import { ChannelsRolesBrowser } from "../servers/manage/ChannelsRolesBrowser";
import { ServerGuide } from "../servers/manage/ServerGuide";
import { openedFromTools } from "./channelToolsTestHooks";

export default function TestServerToolsPage() {
  const { serverId = "" } = useParams();
  const [params] = useSearchParams();
  const open = (channelId: string) => void openedFromTools.push(channelId);
  return (
    <div className="test-server-tools" style={{ height: "100%", overflow: "auto" }}>
      {params.get("view") === "roles" ? <ChannelsRolesBrowser serverId={serverId} onOpenChannel={open} /> : <ServerGuide serverId={serverId} onOpenChannel={open} />}
    </div>
  );
}
