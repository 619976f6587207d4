// The realtime start: registers every module's processors in table order, binds the
// router to the connection and keeps the context on the signed-in user. Runs once per
// page; later runs only refresh the context.
import type { QueryClient } from "@tanstack/react-query";
import { createLogger } from "../core/logger";
import { eventRouter } from "../core/gateway/eventRouter";
import { gatewayHooks } from "../core/gateway/gatewayHooks";
import { ROUTING_TABLE } from "../core/gateway/routingTable";
import { gatewaySession } from "../core/gateway/sessionAdapter";
import { socketService } from "../core/gateway/socketService";

const log = createLogger("Realtime");

let initialized = false;

export function initRealtime(userId: string | null, queryClient: QueryClient): void {
  if (initialized) {
    log.log("Already initialized, updating context only");
    eventRouter.setContext({ userId: userId ?? "", queryClient });
    return;
  }
  initialized = true;
  log.log("Initializing realtime event system");
  eventRouter.setContext({ userId: userId ?? "", queryClient });
  for (const route of ROUTING_TABLE) {
    for (const event of route.events) {
      const processor = route.processors[event];
      if (processor) eventRouter.register(event, processor);
    }
  }
  socketService.setRouter((event, payload) => eventRouter.dispatch(event, payload));
  gatewayHooks.setCallStateUser(userId);
  gatewaySession.onUserChange((id) => {
    eventRouter.setContext({ userId: id ?? "" });
    gatewayHooks.setCallStateUser(id);
  });
  gatewayHooks.startReadAckService();
  log.log("Realtime event system ready");
}
