// Mounted by the main page's root: the gateway connection with its upkeep, the realtime
// start once per session, and, while signed in, the connection banner and overlay.
import { useEffect } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { ConnectionNotices } from "./layout/ConnectionNotices";
import { gatewayHooks } from "../core/gateway/gatewayHooks";
import { initRealtime } from "./realtime";
import { useSignedInUserId } from "../core/gateway/sessionAdapter";
import { useConnectionUpkeep } from "../core/gateway/useConnectionUpkeep";
import { useSocket } from "../core/gateway/useSocket";

export function RealtimeLayer() {
  useSocket();
  useConnectionUpkeep();
  const userId = useSignedInUserId();
  const queryClient = useQueryClient();

  useEffect(() => {
    if (userId) initRealtime(userId, queryClient);
  }, [userId, queryClient]);

  useEffect(() => {
    if (!userId) return;
    gatewayHooks.startIdleDetection(userId);
    return () => gatewayHooks.stopIdleDetection();
  }, [userId]);

  return userId ? <ConnectionNotices /> : null;
}
