// A stand-in for the host's page object in unit tests: records calls and fires bus events.
import { vi } from "vitest";

type Handler = (e: { event: string; id: number; payload: unknown }) => void;

export function installHost(
  invokeImpl: (cmd: string, args: Record<string, unknown>) => Promise<unknown> = async () => null,
  label = "main",
) {
  const handlers = new Map<number, { event: string; fn: Handler }>();
  let next = 1;
  const host = {
    label,
    invoke: vi.fn(invokeImpl),
    __register: (event: string, fn: Handler) => {
      handlers.set(next, { event, fn });
      return next++;
    },
    __unregister: (id: number) => handlers.delete(id),
    fire(event: string, payload: unknown) {
      for (const [id, h] of handlers) if (h.event === event) h.fn({ event, id, payload });
    },
    listening(event: string) {
      return [...handlers.values()].filter((h) => h.event === event).length;
    },
  };
  (window as unknown as { __CORVEL_HOST__?: unknown }).__CORVEL_HOST__ = host;
  return host;
}

export function removeHost() {
  delete (window as unknown as { __CORVEL_HOST__?: unknown }).__CORVEL_HOST__;
}
