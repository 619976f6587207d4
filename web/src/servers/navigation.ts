// Where the client goes: the router's navigate once the root registers it, the last
// channel visited per server, and the channel to open in a server.
import { createLogger } from "../core/logger";
import { getServerState } from "./serverStoreState";
import { categoryOf, pos, type Category, type Channel } from "./types";

const log = createLogger("ServerNavigation");
const LAST_VISITED = "tessmar_lastVisitedChannels";

type Navigate = (path: string) => void;
let navigate: Navigate | null = null;

export function setNavigationFunction(fn: Navigate | null): void {
  navigate = fn;
}

export function navigateTo(path: string): void {
  if (navigate) navigate(path);
  else window.location.assign(path);
}

export const navigateToApp = () => navigateTo("/app");

export function navigateToServerChannel(serverId: string, channelId: string): void {
  navigateTo(`/servers/${encodeURIComponent(serverId)}/channels/${encodeURIComponent(channelId)}`);
}

export function onChannelNotificationClick(channel: Pick<Channel, "id" | "serverId">): void {
  navigateToServerChannel(channel.serverId, channel.id);
}

export function getLastVisitedChannels(): Record<string, string> {
  try {
    const v: unknown = JSON.parse(localStorage.getItem(LAST_VISITED) ?? "{}");
    return v && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, string>) : {};
  } catch {
    return {};
  }
}

/** Sign-out: the last channel per server and the open channel are the account's. */
export function forgetVisitedChannels(): void {
  try {
    localStorage.removeItem(LAST_VISITED);
    localStorage.removeItem("currentChannelId");
  } catch {
    // Without storage there is nothing to forget.
  }
}

export function saveLastVisitedChannel(serverId: string, channelId: string): void {
  try {
    localStorage.setItem(LAST_VISITED, JSON.stringify({ ...getLastVisitedChannels(), [serverId]: channelId }));
  } catch (e) {
    log.warn("Saving the last visited channel failed:", e);
  }
}

const byPosition = <T extends { position?: unknown }>(list: readonly T[]) => [...list].sort((a, b) => pos(a) - pos(b));
const firstText = (list: readonly Channel[]) => byPosition(list.filter((c) => c.type === "text"))[0] ?? null;

/** The channel to open in a server, or null when none is known. */
export function pickChannel(channels: readonly Channel[], categories: readonly Category[], lastVisited: string | undefined, defaultId: string | undefined): Channel | null {
  if (channels.length === 0) return null;
  const byId = (id: string | undefined) => (id ? channels.find((c) => c.id === id) : undefined);
  const found = byId(lastVisited) ?? byId(defaultId);
  if (found) return found;
  for (const category of byPosition(categories)) {
    const text = firstText(channels.filter((c) => categoryOf(c) === category.id));
    if (text) return text;
  }
  return firstText(channels.filter((c) => categoryOf(c) === null)) ?? firstText(channels) ?? channels[0];
}

export function resolveChannelForServer(serverId: string): Channel | null {
  const s = getServerState();
  const server = s.servers.find((x) => x.id === serverId) ?? (s.currentServer?.id === serverId ? s.currentServer : null);
  return pickChannel(s.serverChannels[serverId] ?? [], s.serverCategories[serverId] ?? [], getLastVisitedChannels()[serverId], server?.defaultChannelId);
}
