// Keeps the main page's connection up while signed in: early refreshes after sign-in,
// the browser's online and visibility changes, a periodic check, and the read-ack flush
// before the page goes away.
import { useEffect } from "react";
import { gatewayHooks } from "./gatewayHooks";
import { onlineState } from "./onlineState";
import { useSignedInUserId } from "./sessionAdapter";
import { socketService } from "./socketService";

export const FIRST_REFRESH_MS = 1000;
export const SECOND_REFRESH_MS = 2000;
export const PERIODIC_REFRESH_MS = 300_000;
export const HIDDEN_CATCH_UP_MS = 2000;

// The first authentication answer after the page loaded restores an interrupted call,
// once per page (not again after a later sign-in).
let callRestoreArmed = false;
function armCallRestore(): void {
  if (callRestoreArmed) return;
  callRestoreArmed = true;
  const off = socketService.on("authenticated", () => {
    off();
    gatewayHooks.restoreInterruptedCall();
  });
}

function fetchViewedChannels(): void {
  for (const id of new Set(gatewayHooks.viewedChannelIds())) {
    void Promise.resolve()
      .then(() => gatewayHooks.fetchNewerMessages(id))
      .catch(() => {});
  }
}

export function useConnectionUpkeep(): void {
  const userId = useSignedInUserId();

  useEffect(() => {
    if (!userId) return;
    armCallRestore();
    let second: ReturnType<typeof setTimeout> | null = null;
    const first = setTimeout(() => {
      socketService.refresh();
      second = setTimeout(() => {
        if (!socketService.connected) socketService.refresh();
      }, SECOND_REFRESH_MS);
    }, FIRST_REFRESH_MS);

    const onOnline = () => {
      socketService.refresh();
      gatewayHooks.restoreInterruptedCall();
    };
    let hiddenAt: number | null = null;
    const onVisibility = () => {
      if (document.visibilityState === "hidden") {
        hiddenAt = Date.now();
        return;
      }
      socketService.refresh();
      if (hiddenAt !== null && Date.now() - hiddenAt > HIDDEN_CATCH_UP_MS) fetchViewedChannels();
      hiddenAt = null;
    };
    const periodic = setInterval(() => {
      if (onlineState.getState().online) socketService.refresh();
    }, PERIODIC_REFRESH_MS);
    const onUnload = () => gatewayHooks.flushReadAcks();

    window.addEventListener("online", onOnline);
    document.addEventListener("visibilitychange", onVisibility);
    window.addEventListener("beforeunload", onUnload);
    return () => {
      clearTimeout(first);
      if (second) clearTimeout(second);
      clearInterval(periodic);
      window.removeEventListener("online", onOnline);
      document.removeEventListener("visibilitychange", onVisibility);
      window.removeEventListener("beforeunload", onUnload);
    };
  }, [userId]);
}
