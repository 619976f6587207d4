// Open pages of the client share fresh tokens and sign-outs over one broadcast channel.
export const AUTH_CHANNEL_NAME = "corvel-auth";

export type AuthMessage =
  | { type: "refreshed"; accessToken: string; refreshToken?: string; sessionId?: string | null; at: number }
  | { type: "logged-out"; at: number };

let channel: BroadcastChannel | null | undefined;
const handlers = new Set<(msg: Record<string, unknown>) => void>();

function open(): BroadcastChannel | null {
  if (channel !== undefined) return channel;
  try {
    channel = typeof BroadcastChannel === "undefined" ? null : new BroadcastChannel(AUTH_CHANNEL_NAME);
  } catch {
    channel = null;
  }
  // Node's channel (unit tests) would otherwise keep the process alive.
  (channel as unknown as { unref?: () => void } | null)?.unref?.();
  if (channel) {
    channel.onmessage = (e: MessageEvent) => {
      const msg: unknown = e.data;
      if (!msg || typeof msg !== "object" || Array.isArray(msg)) return;
      for (const h of handlers) h(msg as Record<string, unknown>);
    };
  }
  return channel;
}

export function postAuthMessage(msg: AuthMessage): void {
  try {
    open()?.postMessage(msg);
  } catch {
    /* a closed channel: the other pages catch up on their next refresh */
  }
}

export function onAuthMessage(handler: (msg: Record<string, unknown>) => void): () => void {
  open();
  handlers.add(handler);
  return () => handlers.delete(handler);
}
