// The root's start-up clean-up and the small rules it shows by (title, legacy paths).
import { createLogger } from "../core/logger";

const log = createLogger("App");

/** Session-storage keys that must outlive a page load. */
export const KEPT_SESSION_KEYS = ["corvel:chunk-reload-attempted", "corvel_auth_handoff", "corvel:underage-signout"];

// Stale caches of earlier builds. zustand's persist has no default prefix, so no rule for it.
const STALE_LOCAL = [
  "servers-fetch-attempted",
  "tessmar-last-activity",
  "channel-categories-",
  "collapsed-categories-",
  "bulk-data",
  "server-list",
  "channel-list",
  "tessmar-message-cache",
  "tessmar_unread_counts_",
  "tessmar_dm_unread_counts_",
];
const KEPT_LOCAL = "tessmar-theme";

export function isStaleLocalKey(key: string): boolean {
  return key !== KEPT_LOCAL && STALE_LOCAL.some((p) => key.includes(p));
}

export function clearSessionStorageExceptKept(): void {
  const kept = KEPT_SESSION_KEYS.map((k) => [k, sessionStorage.getItem(k)] as const);
  sessionStorage.clear();
  for (const [k, v] of kept) if (v !== null) sessionStorage.setItem(k, v);
}

/** Step one of start-up; runs before the cache manager's module is first loaded. */
export function cleanStorage(): void {
  try {
    clearSessionStorageExceptKept();
    const stale: string[] = [];
    for (let i = 0; i < localStorage.length; i++) {
      const k = localStorage.key(i);
      if (k !== null && isStaleLocalKey(k)) stale.push(k);
    }
    stale.forEach((k) => localStorage.removeItem(k));
  } catch (e) {
    log.warn("Storage clean-up failed:", e);
  }
}

export function documentTitle(channels: number, directMessages: number): string {
  const n = channels + directMessages;
  if (!(n > 0)) return "Corvel";
  return `(${n > 99 ? "99+" : n}) Corvel`;
}

/** /server/… → /servers/…, query and fragment kept. */
export function legacyServerPath(pathname: string, search: string, hash: string): string {
  return pathname.replace("/server/", "/servers/") + search + hash;
}
