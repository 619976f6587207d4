// Links of the program's scheme that the desktop shell hands to the page, and the routes
// of notification clicks. Ids come from outside: each must stay one path segment.
import { useEffect } from "react";
import { createLogger } from "../core/logger";
import { isDesktopHost } from "../host";
import { getCurrent, onOpenUrl } from "../host/deepLink";

const log = createLogger("DeepLink");

export type RouteTarget = "invite" | "profile" | "dm" | "server" | "channel";

/** One id as a path segment, or null when it is missing or would leave its segment. */
function segment(id: unknown): string | null {
  if (typeof id !== "string" || id === "" || id === "." || id === "..") return null;
  return encodeURIComponent(id);
}

/** The route for a target and raw (decoded) ids; "/" when a needed id is missing. */
export function buildRoute(target: RouteTarget, first?: unknown, second?: unknown): string {
  const a = segment(first);
  if (a === null) return "/";
  switch (target) {
    case "invite":
      return `/invite/${a}`;
    case "profile":
      return `/profile/${a}`;
    case "dm":
      return `/dm/${a}`;
    case "server":
      return `/servers/${a}`;
    case "channel": {
      const b = segment(second);
      return b === null ? `/servers/${a}` : `/servers/${a}/channels/${b}`;
    }
  }
}

/** Where a clicked notification leads, from its data; null when nowhere. */
export function notificationRoute(data: unknown): string | null {
  const d = (data && typeof data === "object" ? data : {}) as Record<string, unknown>;
  if (d.type === "dm_message") return buildRoute("dm", d.senderId);
  if (d.type === "friend_request" || d.type === "friend_accepted") return "/dashboard";
  if (typeof d.serverId === "string" && typeof d.channelId === "string") return buildRoute("channel", d.serverId, d.channelId);
  if (typeof d.serverId === "string") return buildRoute("server", d.serverId);
  return null;
}

function decodeOnce(raw: string): string | null {
  try {
    return decodeURIComponent(raw);
  } catch {
    return null;
  }
}

const HOSTS: Record<string, (ids: (string | null)[]) => string> = {
  invite: ([a]) => buildRoute("invite", a),
  profile: ([a]) => buildRoute("profile", a),
  dm: ([a]) => buildRoute("dm", a),
  channels: ([a, b]) => (a == null ? "/" : buildRoute("channel", a, b)),
};

/** The route a link opens, or null when the text is not a link of our scheme. */
export function deepLinkRoute(text: string): string | null {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    log.error("Failed to parse deep-link URL:", text);
    return null;
  }
  if (url.protocol !== "corvel:") {
    log.error("Failed to parse deep-link URL:", text);
    return null;
  }
  // Read host and path from the text itself: engines differ on hosts of unknown schemes.
  const rest = text.slice(text.indexOf(":") + 1).replace(/[?#].*$/s, "");
  const parts = rest.replace(/^\/\//, "").split("/");
  const host = (parts.shift() ?? "").toLowerCase();
  const ids = parts.filter((p) => p !== "").map(decodeOnce);
  const route = HOSTS[host];
  if (!route) {
    log.warn(`Unknown deep-link host: ${host}`);
    return "/";
  }
  return route(ids);
}

const handled = new Set<string>();

/** Handles the first link of a batch, once per link text for the page's life. */
export function handleDeepLinks(links: readonly string[], navigate: (to: string) => void): void {
  const text = links[0];
  if (typeof text !== "string" || handled.has(text)) return;
  const route = deepLinkRoute(text);
  if (route === null) return;
  handled.add(text);
  log.log(`Deep link → ${route}`);
  navigate(route);
}

/** Unit tests only. */
export function resetDeepLinksForTests(): void {
  handled.clear();
}

/** Starts once the page shows its routes, so a link never races their first redirects. */
export function useDeepLinks(navigate: (to: string) => void, ready: boolean): void {
  useEffect(() => {
    if (!ready || !isDesktopHost()) return;
    let stop: (() => void) | null = null;
    let live = true;
    void (async () => {
      try {
        const current = await getCurrent();
        if (live && current) handleDeepLinks(current, navigate);
        const off = await onOpenUrl((links) => handleDeepLinks(links, navigate));
        if (live) stop = off;
        else off();
      } catch (e) {
        log.error("Deep-link init failed:", e);
      }
    })();
    return () => {
      live = false;
      stop?.();
    };
  }, [navigate, ready]);
}
