// Shared by the session's unit tests: tokens and a scripted fetch.
import { vi } from "vitest";

export const jwt = (claims: Record<string, unknown>) =>
  `h.${btoa(JSON.stringify(claims)).replace(/=+$/, "").replace(/\+/g, "-").replace(/\//g, "_")}.s`;
export const accessToken = (n = 1, ttlSec = 3600) => jwt({ uid: "u1", username: "alice", email: "a@x", exp: Math.floor(Date.now() / 1000) + ttlSec, n });

export const json = (status: number, body: unknown) =>
  new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });

export type Call = { url: string; body: unknown; headers: Record<string, string> };

export function scriptFetch(answer: (url: string, body: unknown, n: number) => Response | Promise<Response>): Call[] {
  const calls: Call[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit = {}) => {
      const body = typeof init.body === "string" ? JSON.parse(init.body) : init.body;
      calls.push({ url, body, headers: (init.headers ?? {}) as Record<string, string> });
      return answer(url, body, calls.length);
    }),
  );
  return calls;
}
