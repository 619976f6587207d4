import { afterEach, describe, expect, it, vi } from "vitest";
import { Backoff } from "./backoff";

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("heartbeat pacer", () => {
  it.each([
    [0, 30000],
    [0.9999, 31499], // the jitter stays below 1500 ms
  ])("with random %d beats at once, then every %d ms until stopped", async (r, period) => {
    vi.useFakeTimers();
    vi.spyOn(Math, "random").mockReturnValue(r);
    const posted = vi.fn();
    vi.stubGlobal("postMessage", posted);
    await import("./heartbeatWorker");
    const send = (data: unknown) => self.onmessage?.call(self as never, { data } as MessageEvent);
    send({ type: "start", intervalMs: 30000 });
    expect(posted).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(period - 1);
    expect(posted).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1);
    expect(posted).toHaveBeenLastCalledWith({ type: "beat" });
    vi.advanceTimersByTime(period);
    expect(posted).toHaveBeenCalledTimes(3);
    send({ type: "stop" });
    vi.advanceTimersByTime(period * 3);
    expect(posted).toHaveBeenCalledTimes(3);
  });
});

describe("back-off", () => {
  it("doubles from 1 s to at most 10 s within ±25 %, and reset starts over", () => {
    const rs = [0, 0.5, 0.99999, 0.5, 0.5, 0.5];
    const b = new Backoff(1000, 10000, 2, 0.25, () => rs.shift() ?? 0.5);
    expect([b.next(), b.next(), b.next(), b.next(), b.next(), b.next()]).toEqual([750, 2000, 5000, 8000, 10000, 10000]);
    b.reset();
    expect(b.next()).toBe(1000);
  });
});
