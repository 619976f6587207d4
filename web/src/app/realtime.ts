// The realtime start: registers every area's processors in the routing table's order, binds
// the router to the connection and keeps the context on the signed-in user. Runs once per
// page; later runs only refresh the context.
import type { QueryClient } from "@tanstack/react-query";
import { createLogger } from "../core/logger";
import { eventRouter, type EventRouter, type Processor } from "../core/gateway/eventRouter";
import { gatewayProcessors } from "../core/gateway/events";
import { gatewayHooks } from "../core/gateway/gatewayHooks";
import { ROUTING_TABLE, type OwnerProcessors } from "../core/gateway/routingTable";
import { sessionProcessors } from "../core/session/events";
import { gatewaySession } from "../core/gateway/sessionAdapter";
import { socketService } from "../core/gateway/socketService";
import { serverProcessors } from "../servers";
import { messageProcessors } from "../messages";
import { socialProcessors } from "../social";
import { notificationProcessors } from "../notifications";
import { updateProcessors } from "../updates";

const log = createLogger("Realtime");

/** Every area's events.ts; this list's order does not matter, the table's does. */
export const AREA_PROCESSORS: readonly OwnerProcessors[] = [sessionProcessors, gatewayProcessors, serverProcessors, messageProcessors, socialProcessors, notificationProcessors, updateProcessors];

export function registerProcessors(router: Pick<EventRouter, "register">, sources: readonly OwnerProcessors[]): void {
  for (const { owner, events } of ROUTING_TABLE) {
    for (const event of events) {
      for (const source of sources) {
        const processor = (source[owner] as Partial<Record<string, Processor>> | undefined)?.[event];
        if (processor) router.register(event, processor);
      }
    }
  }
}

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
  registerProcessors(eventRouter, AREA_PROCESSORS);
  socketService.setRouter((event, payload) => eventRouter.dispatch(event, payload));
  gatewayHooks.setCallStateUser(userId);
  gatewaySession.onUserChange((id) => {
    eventRouter.setContext({ userId: id ?? "" });
    gatewayHooks.setCallStateUser(id);
  });
  gatewayHooks.startReadAckService();
  log.log("Realtime event system ready");
}
