// The socket library loads with the first connection rather than with the page: nothing
// before the session is restored needs it, and it is a large part of the page's script.
import type { io as ioFn } from "socket.io-client";

type Io = typeof ioFn;

let io: Io | null = null;
let loading: Promise<Io> | null = null;

export function loadTransport(): Promise<Io> {
  loading ??= import("socket.io-client").then(
    (m) => (io = m.io),
    (e: unknown) => {
      loading = null; // a later connection tries again
      throw e;
    },
  );
  return loading;
}

/** The library once loaded, else null. */
export function transport(): Io | null {
  return io;
}
