// Test builds only: a server as its page decides between the screening gate and the server,
// for browser tests that run before the server page lands.
import { useParams } from "react-router";
import { ScreeningGate, showsScreeningGate, useScreeningStatus, useServerStore } from "../servers";

export default function TestScreeningPage() {
  const { serverId = "" } = useParams();
  const server = useServerStore((s) => s.servers.find((x) => x.id === serverId) ?? null);
  const status = useScreeningStatus(serverId);
  if (!server) return <div data-test-screening="unknown" />;
  return showsScreeningGate(server, status) ? <ScreeningGate server={server} /> : <div data-test-screening="admitted">{server.name}</div>;
}
