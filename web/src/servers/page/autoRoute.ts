// When the page may replace a bare server address by a channel's: once per server per
// visit, and on narrow screens not within a second of the previous automatic move.
export const NARROW_AUTO_ROUTE_GAP_MS = 1000;

export type AutoRouteMemory = { routed: Set<string>; lastAt: number };

export function autoRouteAllowed(m: AutoRouteMemory, serverId: string, narrow: boolean, now: number): boolean {
  if (m.routed.has(serverId)) return false;
  return !narrow || now - m.lastAt >= NARROW_AUTO_ROUTE_GAP_MS;
}

export function noteAutoRoute(m: AutoRouteMemory, serverId: string, now: number): void {
  m.routed.add(serverId);
  m.lastAt = now;
}

/** The channel id of a server path: the segment after `/channels/`. */
export function channelIdFromPath(pathname: string): string | null {
  const m = /\/channels\/([^/?#]+)/.exec(pathname);
  if (!m) return null;
  try {
    return decodeURIComponent(m[1]);
  } catch {
    return null;
  }
}

export const channelPath = (serverId: string, channelId: string) => `/servers/${encodeURIComponent(serverId)}/channels/${encodeURIComponent(channelId)}`;
