// Wraps the main page's sign-in routes. On the website the server sends those paths to
// the separate sign-in page, so the main page hands them over with a full load; the
// marker in session storage stops a loop when the server sends the main page back.
import { useEffect, useState, type ReactNode } from "react";
import { useLocation } from "react-router";
import { isDesktopHost } from "../host";
import { safeReturnPath } from "../core/session/safeReturnPath";

export const HANDOFF_KEY = "corvel_auth_handoff";
const LOOP_WINDOW_MS = 5000;

function recentlyHandedOver(path: string): boolean {
  try {
    const raw = sessionStorage.getItem(HANDOFF_KEY);
    const mark: unknown = raw ? JSON.parse(raw) : null;
    if (!mark || typeof mark !== "object") return false;
    const { path: p, at } = mark as { path?: unknown; at?: unknown };
    return p === path && typeof at === "number" && Date.now() - at < LOOP_WINDOW_MS;
  } catch {
    return false;
  }
}

/** The address to load for the hand-over, or null to render here. */
export function handoffTarget(path: string, search: string, hash: string, returnUrl: unknown): string | null {
  if (recentlyHandedOver(path)) return null;
  const query = new URLSearchParams(search);
  const safe = typeof returnUrl === "string" ? safeReturnPath(returnUrl) : null;
  if (safe && !query.has("return_to")) query.set("return_to", safe);
  const q = query.toString();
  return path + (q ? `?${q}` : "") + hash;
}

function markHandoff(path: string): void {
  try {
    sessionStorage.setItem(HANDOFF_KEY, JSON.stringify({ path, at: Date.now() }));
  } catch {
    /* without the marker a loop is still cut by the server's routing */
  }
}

export function AuthHandoffGuard({ children }: { children: ReactNode }) {
  const location = useLocation();
  const desktop = isDesktopHost();
  const [target] = useState(() =>
    desktop
      ? null
      : handoffTarget(location.pathname, location.search, location.hash, (location.state as { returnUrl?: unknown } | null)?.returnUrl),
  );
  useEffect(() => {
    if (target === null) return;
    markHandoff(location.pathname);
    window.location.replace(target);
  }, [target, location.pathname]);
  if (desktop || target === null) return <>{children}</>;
  return <div className="auth-handoff" aria-busy="true" />;
}

/** The sign-in page's real path from its `__p` query: a local path, or "/". */
export function signInPagePath(search: string): string {
  const p = new URLSearchParams(search).get("__p");
  return p && p.startsWith("/") && !p.startsWith("//") && !p.startsWith("/\\") ? p : "/";
}
