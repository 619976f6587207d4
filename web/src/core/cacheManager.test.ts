import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

async function load() {
  vi.resetModules();
  return import("./cacheManager");
}

describe("cache manager", () => {
  beforeEach(() => {
    localStorage.clear();
    sessionStorage.clear();
    vi.useFakeTimers({ now: 1_700_000_000_000 });
  });
  afterEach(() => vi.useRealTimers());

  it("on a fresh page load clears the stale keys, then reports the same session as not new", async () => {
    localStorage.setItem("tessmar-message-cache", "x");
    localStorage.setItem("tessmar-other", "y");
    localStorage.setItem("tessmar_lastVisitedChannels", "kept");
    localStorage.setItem("corvel_zoom_v1", "1.25");
    const cm = await load();
    expect(cm.isNewSession()).toBe(true);
    expect(Object.keys(localStorage).sort()).toEqual(["corvel_zoom_v1", "tessmar-last-activity", "tessmar_lastVisitedChannels"]);
    expect(sessionStorage.getItem("tessmar-session-tracker")).toBe(cm.getSessionId());
    expect(cm.getSessionId()).toMatch(/^1700000000000-[0-9a-z]{9}$/);
    const r = cm.initializeCacheManagement();
    expect([r.isNewSession, r.sessionId]).toEqual([false, cm.getSessionId()]);
    r.cleanup();
  });

  it.each([
    ["120 s", 120_000, false],
    ["120.001 s", 120_001, true],
  ])("a tracked session idle for %s is new: %s", async (_l, idle, isNew) => {
    sessionStorage.setItem("tessmar-session-tracker", "old");
    localStorage.setItem("tessmar-last-activity", String(Date.now() - idle));
    localStorage.setItem("tessmar-message-cache", "x");
    const cm = await load();
    expect(cm.isNewSession()).toBe(isNew);
    expect(localStorage.getItem("tessmar-message-cache")).toBe(isNew ? null : "x");
  });

  it("writes the activity time at most once per 10 s, deferring the rest to the window's end", async () => {
    const cm = await load();
    const { cleanup } = cm.initializeCacheManagement();
    const activity = () => Number(localStorage.getItem("tessmar-last-activity"));
    const start = Date.now();
    vi.advanceTimersByTime(1000);
    window.dispatchEvent(new Event("click"));
    expect(activity()).toBe(start + 1000);
    vi.advanceTimersByTime(2000);
    window.dispatchEvent(new Event("mousemove"));
    window.dispatchEvent(new Event("scroll"));
    expect(activity()).toBe(start + 1000);
    vi.advanceTimersByTime(8000);
    expect(activity()).toBe(start + 11000);
    vi.advanceTimersByTime(19000); // the 30 s heartbeat
    expect(activity()).toBe(start + 30000);
    cleanup();
    vi.advanceTimersByTime(60000);
    expect(activity()).toBe(start + 30000);
  });

  it("reports not new and logs when storage fails", async () => {
    const err = vi.spyOn(console, "error").mockImplementation(() => {});
    const spy = vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    const cm = await load();
    expect(cm.isNewSession()).toBe(false);
    expect(err.mock.calls[0][1]).toBe("Error detecting session:");
    spy.mockRestore();
    err.mockRestore();
  });
});
