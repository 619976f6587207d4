// Refreshes the access token ahead of expiry while signed in; between timers getJWT
// refreshes any token that expires within 30 s.
import { useEffect } from "react";
import { createLogger } from "../logger";
import { authState, useAuthState } from "./authState";
import { refreshAccessToken } from "./refresh";
import { tokenExpiresAt } from "./tokens";

const log = createLogger("Auth");

/** 5 minutes without an expiry; otherwise 80% of the time left, at least 60 s. */
export function proactiveRefreshDelay(token: string | null, now = Date.now()): number {
  const exp = tokenExpiresAt(token);
  if (exp === null) return 5 * 60_000;
  return Math.max(60_000, 0.8 * (exp - now));
}

export function useTokenRefresh(): void {
  const isAuthenticated = useAuthState((s) => s.isAuthenticated);
  useEffect(() => {
    if (!isAuthenticated) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let stopped = false;
    const schedule = () => {
      timer = setTimeout(async () => {
        try {
          await refreshAccessToken();
        } catch (e) {
          log.warn("Proactive refresh failed (apiFetch will retry lazily):", e);
        }
        if (!stopped && authState.getState().isAuthenticated) schedule();
      }, proactiveRefreshDelay(authState.getState().jwt));
    };
    schedule();
    return () => {
      stopped = true;
      clearTimeout(timer);
    };
  }, [isAuthenticated]);
}
