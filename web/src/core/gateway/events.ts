// The connection's own processor: catching up after a reconnection.
import { processReconnect } from "./reconnectProc";
import type { OwnerProcessors } from "./routingTable";

export const gatewayProcessors: OwnerProcessors = {
  reconnect: { SOCKET_RECONNECTED: processReconnect },
};
