// Test builds only: the search panel for a scope named in the address, for browser tests
// that run before the channel and direct-message views mount it.
import { useMemo } from "react";
import { useSearchParams } from "react-router";
import { MessageSearchPanel, type SearchScope } from "../messages/search";

/** ?dm={peer}, ?channel={id}&name={name}&server={id}, or ?server={id}. */
export function scopeFromParams(p: URLSearchParams): SearchScope | null {
  const dm = p.get("dm");
  if (dm) return { kind: "dm", userId: dm };
  const channel = p.get("channel");
  if (channel) return { kind: "channel", channelId: channel, channelName: p.get("name") ?? channel, serverId: p.get("server") };
  const server = p.get("server");
  return server ? { kind: "server", serverId: server } : null;
}

export default function TestSearchPage() {
  const [params] = useSearchParams();
  const key = params.toString();
  const scope = useMemo(() => scopeFromParams(new URLSearchParams(key)), [key]);
  if (!scope) return null;
  return (
    <div className="test-search-page" style={{ height: "100%", maxWidth: 480 }}>
      <MessageSearchPanel key={key} scope={scope} />
    </div>
  );
}
