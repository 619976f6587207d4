import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { authState, initialAuthFields } from "../../core/session/authState";
import { accessToken, json, scriptFetch } from "../../core/session/testSupport";
import { createSendPromise, enqueue, getQueueStats, cancelPendingSends, resetQueue, setQueueSink, type SendFailure } from "./messageQueue";

const failed: { nonce: string; failure: SendFailure }[] = [];
const timedOut: string[] = [];

function setOnline(online: boolean) {
  Object.defineProperty(navigator, "onLine", { configurable: true, get: () => online });
  window.dispatchEvent(new Event(online ? "online" : "offline"));
}

const send = (nonce: string, key = "c1", extra: Record<string, unknown> = {}) => {
  enqueue(nonce, key, { nonce, content: "hi", channelId: key, serverId: "s1", ...extra }, "tok");
  return createSendPromise(nonce);
};

/** Runs the timers up to `ms` from now and lets the answers settle. */
const advance = (ms: number) => vi.advanceTimersByTimeAsync(ms);

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date", "setTimeout", "clearTimeout"] });
  authState.setState({ ...initialAuthFields(), isAuthenticated: true, isLoading: false, jwt: accessToken(0), user: { id: "u1" } as never });
  failed.length = 0;
  timedOut.length = 0;
  setQueueSink({
    delivered: (_e, body) => body,
    failed: (entry, failure) => failed.push({ nonce: entry.nonce, failure }),
    timedOut: (serverId) => timedOut.push(serverId),
  });
  setOnline(true);
});
afterEach(() => {
  resetQueue();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("the send queue", () => {
  it("retries server errors three times after 200, 400 and 800 ms, then fails the copy with the last error", async () => {
    const at: number[] = [];
    scriptFetch((_u, _b, n) => {
      at.push(Date.now());
      return json(503, { message: `busy ${n}` });
    });
    const start = Date.now();
    const result = send("temp_a");
    await advance(2000);
    expect(at.map((t) => t - start)).toEqual([0, 200, 600, 1400]);
    expect(await result).toEqual({ success: false, error: "busy 4" });
    expect(failed).toEqual([{ nonce: "temp_a", failure: { success: false, error: "busy 4" } }]);
  });

  it("sends with the token and hands a success with an id to the sink; one without an id fails", async () => {
    const calls = scriptFetch((_u, body) => json(200, (body as { content: string }).content === "hi" ? { id: "m1", content: "hi" } : { message: "no id" }));
    const ok = send("temp_ok");
    const bad = send("temp_bad", "c1", { content: "other" });
    await advance(0);
    expect(await ok).toEqual({ success: true, message: { id: "m1", content: "hi" } });
    expect(await bad).toEqual({ success: false, error: "no id" });
    expect(calls[0]).toMatchObject({ url: expect.stringMatching(/\/send_message$/), body: { nonce: "temp_ok" }, headers: { Authorization: "Bearer tok" } });
  });

  it.each([
    ["the body's retryAfter", { type: "slowmode_active", message: "Slow down", reason: "r", retryAfter: 7 }, { "Retry-After": "30" }, 7, "Slow down"],
    ["the Retry-After header", { type: "slowmode_active" }, { "Retry-After": "12" }, 12, "Rate limited"],
    ["5 s", { type: "slowmode_active", error: "Too fast" }, {}, 5, "Too fast"],
  ])("a 429 with a type fails at once, waiting %s", async (_n, body, headers, retryAfter, error) => {
    const calls = scriptFetch(() => new Response(JSON.stringify(body), { status: 429, headers }));
    const result = send("temp_r");
    await advance(0);
    expect(await result).toMatchObject({ success: false, error, type: "slowmode_active", retryAfter });
    await advance(60_000);
    expect(calls).toHaveLength(1);
  });

  it("waits out a 429 without a type and resends without using a retry", async () => {
    const at: number[] = [];
    scriptFetch((_u, _b, n) => {
      at.push(Date.now());
      return n === 1 ? json(429, { retryAfter: 2 }) : json(503, { message: "down" });
    });
    const start = Date.now();
    const result = send("temp_w");
    await advance(10_000);
    // The wait, then the first try and its three retries.
    expect(at.map((t) => t - start)).toEqual([0, 2000, 2200, 2600, 3400]);
    expect(await result).toMatchObject({ error: "down" });
  });

  it("fails other 4xx at once and asks for the time-out state when a timed-out member is refused", async () => {
    const calls = scriptFetch(() => json(403, { message: "You are timed out", type: "user_forbidden_timed_out", reason: "timeout" }));
    const result = send("temp_t");
    await advance(5000);
    expect(await result).toEqual({ success: false, error: "You are timed out", type: "user_forbidden_timed_out", reason: "timeout" });
    expect(calls).toHaveLength(1);
    expect(timedOut).toEqual(["s1"]);
  });

  it("sends nothing while offline and drains once back online", async () => {
    setOnline(false);
    const calls = scriptFetch(() => json(200, { id: "m1" }));
    const result = send("temp_o");
    await advance(5000);
    expect(calls).toHaveLength(0);
    expect(getQueueStats()).toEqual({ queued: 1, active: 0, retrying: 0 });
    setOnline(true);
    await advance(0);
    expect(await result).toMatchObject({ success: true });
    expect(calls).toHaveLength(1);
  });

  it("puts a send that failed while offline back at the front without counting a retry", async () => {
    let n = 0;
    scriptFetch(() => {
      n += 1;
      if (n === 1) {
        setOnline(false);
        throw new TypeError("Failed to fetch");
      }
      return json(503, {});
    });
    const result = send("temp_f");
    await advance(0);
    expect(getQueueStats()).toEqual({ queued: 1, active: 0, retrying: 0 });
    setOnline(true);
    await advance(2000);
    expect(n).toBe(5);
    expect(await result).toMatchObject({ error: "HTTP 503" });
  });

  it("runs at most five at once and puts a retried send back in front of the waiting ones", async () => {
    const order: string[] = [];
    const release: Array<() => void> = [];
    scriptFetch((_u, body) => {
      const nonce = (body as { nonce: string }).nonce;
      order.push(nonce);
      if (nonce === "n1" && order.filter((x) => x === "n1").length === 1) return json(500, {});
      return new Promise<Response>((r) => release.push(() => r(json(200, { id: `id_${nonce}` }))));
    });
    for (const n of ["n1", "n2", "n3", "n4", "n5", "n6", "n7"]) send(n);
    await advance(0);
    expect(order).toEqual(["n1", "n2", "n3", "n4", "n5", "n6"]);
    expect(getQueueStats()).toEqual({ queued: 1, active: 5, retrying: 1 });
    await advance(200);
    release.shift()!();
    await advance(0);
    expect(order.slice(6)).toEqual(["n1"]);
    release.shift()!();
    await advance(0);
    expect(order.slice(7)).toEqual(["n7"]);
  });

  it.each([
    ["cancelPendingSends", () => cancelPendingSends("c1"), "Cancelled", ["temp_x2"]],
    ["resetQueue", () => resetQueue(), "Logged out", []],
  ])("%s answers the open sends with %j", async (_n, act, error, stillOpen) => {
    setOnline(false);
    scriptFetch(() => json(200, { id: "m" }));
    const a = send("temp_x1", "c1");
    const b = send("temp_x2", "c2");
    await advance(0);
    act();
    expect(await a).toEqual({ success: false, error });
    const stats = getQueueStats();
    expect(stats.queued).toBe(stillOpen.length);
    if (stillOpen.length === 0) expect(await b).toEqual({ success: false, error });
  });

  it("lets a send that was in flight at sign-out change nothing", async () => {
    let answer!: (r: Response) => void;
    scriptFetch(() => new Promise<Response>((r) => (answer = r)));
    const result = send("temp_s");
    await advance(0);
    resetQueue();
    expect(await result).toEqual({ success: false, error: "Logged out" });
    answer(json(503, {}));
    await advance(5000);
    expect(getQueueStats()).toEqual({ queued: 0, active: 0, retrying: 0 });
    expect(failed).toEqual([]);
  });
});
