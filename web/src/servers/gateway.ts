// The servers area's requests over the gateway.
import { socketService } from "../core/gateway/socketService";

/** Tells the gateway which server the user has open (null: none). */
export function setActiveServer(serverId: string | null): void {
  socketService.setActiveServer(serverId);
}
