// A server's own address opens one of its channels (the last visited, else the default or the
// first the user may read) until the server page exists.
import { useEffect, useState } from "react";
import { Navigate, useParams } from "react-router";
import { Trans } from "@lingui/react/macro";
import { fetchChannels, resolveChannelForServer } from "../../servers";

export function ServerLanding() {
  const { serverId = "" } = useParams();
  const [target, setTarget] = useState<string | null | undefined>(() => resolveChannelForServer(serverId)?.id);
  useEffect(() => {
    let live = true;
    void fetchChannels(serverId).then(() => {
      if (live) setTarget(resolveChannelForServer(serverId)?.id ?? null);
    });
    return () => {
      live = false;
    };
  }, [serverId]);
  if (target) return <Navigate to={`/servers/${encodeURIComponent(serverId)}/channels/${encodeURIComponent(target)}`} replace />;
  if (target === null)
    return (
      <div className="screen-empty" data-screen="server">
        <Trans>No channels you can read here yet.</Trans>
      </div>
    );
  return null;
}
