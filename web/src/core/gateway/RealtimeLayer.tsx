// Mounted by the main page's root: the gateway connection with its upkeep, the realtime
// start once per session, and, while signed in, the connection banner and overlay.
import { useEffect } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { TEST_HOOKS } from "../config";
import { ConnectionNotices } from "./ConnectionNotices";
import { gatewayHooks } from "./gatewayHooks";
import { registerGatewayTestHooks } from "./gatewayTestHooks";
import { initRealtime } from "./realtime";
import { gatewaySession, useSignedInUserId } from "./sessionAdapter";
import { socketService } from "./socketService";
import { useConnectionUpkeep } from "./useConnectionUpkeep";
import { useSocket } from "./useSocket";

gatewaySession.bindGateway(
  (userId) => void socketService.connect(userId),
  () => socketService.disconnect(),
);
if (TEST_HOOKS) registerGatewayTestHooks();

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
