// Mounted by the main page's root: the gateway connection with its upkeep, the realtime
// start once per session, and, while signed in, the connection banner and overlay.
import { useEffect } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { TEST_HOOKS } from "../core/config";
import { ConnectionNotices } from "./layout/ConnectionNotices";
import { gatewayHooks } from "../core/gateway/gatewayHooks";
import { registerGatewayTestHooks } from "./gatewayTestHooks";
import { initRealtime } from "./realtime";
import { gatewaySession, useSignedInUserId } from "../core/gateway/sessionAdapter";
import { socketService } from "../core/gateway/socketService";
import { useConnectionUpkeep } from "../core/gateway/useConnectionUpkeep";
import { useSocket } from "../core/gateway/useSocket";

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
