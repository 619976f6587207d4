// Test builds only: lets browser tests look into the connection and watch routed events.
import { registerTestHook } from "./testHooks";
import { eventRouter } from "../core/gateway/eventRouter";
import { setGatewayHooks } from "../core/gateway/gatewayHooks";
import { socketService } from "../core/gateway/socketService";

export function registerGatewayTestHooks(): void {
  const seen: Array<{ event: string; payload: unknown; at: number }> = [];
  const watched = new Set<string>();
  const direct: Array<{ event: string; payload: unknown; at: number }> = [];
  registerTestHook("socketService", socketService);
  registerTestHook("eventRouter", eventRouter);
  registerTestHook("gateway", {
    state: () => socketService.snapshot(),
    /** Registers a recording processor for each event (once per event). */
    watch: (...events: string[]) => {
      for (const event of events) {
        if (watched.has(event)) continue;
        watched.add(event);
        eventRouter.register(event, (payload) => void seen.push({ event, payload, at: performance.now() }));
      }
    },
    seen: () => seen,
    listen: (event: string) => socketService.on(event, (payload: unknown) => void direct.push({ event, payload, at: Date.now() })),
    heard: () => direct,
    emit: (event: string, payload: unknown) => socketService.emit(event, payload),
    emitAsync: (event: string, payload: unknown) =>
      socketService.emitAsync(event, payload).then(
        (value) => ({ ok: true, value }),
        (e: Error) => ({ ok: false, error: e.message }),
      ),
    refresh: () => socketService.refresh(),
    setInCall: (inCall: boolean) => setGatewayHooks({ isInCall: () => inCall }),
  });
}
