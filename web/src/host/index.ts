// The web client's only door to the desktop host: commands, events, the window's label.
import { bridge, type HostEvent } from "./bridge";

export type { HostEvent } from "./bridge";

export class HostUnavailableError extends Error {
  constructor(command: string) {
    super(`The desktop host is not available (command ${command})`);
    this.name = "HostUnavailableError";
  }
}

export function isDesktopHost(): boolean {
  return bridge() !== undefined;
}

/** The calling window's label ("main", "overlay", "chat-overlay"), or null outside the host. */
export function currentLabel(): string | null {
  return bridge()?.label ?? null;
}

/** Calls a host command; rejects with the host's error string, or at once without the host. */
export function invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T> {
  const b = bridge();
  if (!b) return Promise.reject(new HostUnavailableError(command));
  return b.invoke(command, args ?? {}) as Promise<T>;
}

/** Listens to a bus event; resolves to the function that stops listening. */
export async function listen<T>(
  event: string,
  handler: (event: HostEvent<T>) => void,
): Promise<() => void> {
  const b = bridge();
  if (!b) throw new HostUnavailableError("plugin:event|listen");
  const id = b.__register(event, handler as (e: HostEvent<unknown>) => void);
  try {
    await b.invoke("plugin:event|listen", { event, handler: id });
  } catch (e) {
    b.__unregister(id);
    throw e;
  }
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    b.__unregister(id);
    void b.invoke("plugin:event|unlisten", { event, eventId: id }).catch(() => {});
  };
}

/** Sends an event to every web view (this one included). */
export async function emit(event: string, payload?: unknown): Promise<void> {
  await invoke("plugin:event|emit", { event, payload: payload ?? null });
}

/** Sends an event to the web view of one window. */
export async function emitTo(target: string, event: string, payload?: unknown): Promise<void> {
  await invoke("plugin:event|emit_to", { target, event, payload: payload ?? null });
}
