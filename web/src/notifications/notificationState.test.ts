import { afterEach, describe, expect, it, vi } from "vitest";
import { apiFetch } from "../core/api/apiFetch";
import {
  getAdminRestrictions,
  isChannelMuted,
  loadAdminDefaults,
  loadChannelNotificationLevel,
  muteChannel,
  muteServer,
  setAdminDefaultsFromBulk,
  setServerNotificationLevel,
  setUserPrefsFromBulk,
} from "./notificationState";
import { notificationState, resetNotificationPrefs } from "./store";

vi.mock("../core/api/apiFetch", () => ({ apiFetch: vi.fn() }));
const fetchMock = vi.mocked(apiFetch);
const state = () => notificationState.getState();
const HOUR = 3_600_000;

function held<T>() {
  let settle!: (v: T | Error) => void;
  const p = new Promise<T>((resolve, reject) => (settle = (v) => (v instanceof Error ? reject(v) : resolve(v))));
  return { p, settle };
}

afterEach(() => {
  resetNotificationPrefs();
  fetchMock.mockReset();
  vi.useRealTimers();
});

describe("mutes", () => {
  it("a 15 minute mute shows a day at once, then the platform's end", async () => {
    vi.useFakeTimers({ now: Date.parse("2026-12-17T10:00:00.000Z"), toFake: ["Date"] });
    const answer = held<object>();
    fetchMock.mockReturnValueOnce(answer.p as never);
    const done = muteChannel("c1", "15m");
    expect(state().channelMuteExpiry.c1).toBe("2026-12-18T10:00:00.000Z");
    expect(isChannelMuted("c1")).toBe(true);
    expect(fetchMock).toHaveBeenCalledWith(expect.stringMatching(/\/api\/notifications\/channel\/c1\/mute$/), { method: "PUT", body: { duration: "15m" } });
    answer.settle({ success: true, mutedUntil: "2026-12-17T10:15:00.000Z" });
    expect(await done).toEqual({ success: true });
    expect(state().channelMuteExpiry.c1).toBe("2026-12-17T10:15:00.000Z");
  });

  it.each<[string, string | undefined, "15m" | "1h" | "unmute"]>([
    ["no earlier mute", undefined, "15m"],
    ["an earlier mute", "2030-01-01T00:00:00.000Z", "1h"],
    ["an unmute of an earlier mute", "2030-01-01T00:00:00.000Z", "unmute"],
  ])("a failed mute restores the expiry: %s", async (_n, before, duration) => {
    if (before) notificationState.setState({ serverMuteExpiry: { s1: before } });
    const answer = held<object>();
    fetchMock.mockReturnValueOnce(answer.p as never);
    const done = muteServer("s1", duration);
    expect(state().serverMuteExpiry.s1 ?? null).toEqual(duration === "unmute" ? null : expect.stringMatching(/^20\d\d-/));
    answer.settle(new Error("Server error"));
    expect(await done).toEqual({ success: false, error: "Server error" });
    expect(state().serverMuteExpiry.s1 ?? null).toBe(before ?? null);
  });

  it("an older request's answer does not undo a newer one", async () => {
    const first = held<object>();
    const second = held<object>();
    fetchMock.mockReturnValueOnce(first.p as never).mockReturnValueOnce(second.p as never);
    const a = muteChannel("c1", "permanent");
    const b = muteChannel("c1", "unmute");
    first.settle(new Error("late failure"));
    await a;
    expect(state().channelMuteExpiry.c1).toBeNull();
    second.settle({ mutedUntil: null });
    await b;
    expect(isChannelMuted("c1")).toBe(false);
  });

  it("an answer that arrives after sign-out changes nothing", async () => {
    const answer = held<object>();
    fetchMock.mockReturnValueOnce(answer.p as never);
    const done = muteChannel("c1", "8h");
    resetNotificationPrefs();
    answer.settle({ mutedUntil: new Date(Date.now() + 8 * HOUR).toISOString() });
    await done;
    expect(state().channelMuteExpiry).toEqual({});
  });

  it("an expiry in the past is not muted", () => {
    setUserPrefsFromBulk({ channelMutes: { old: new Date(Date.now() - HOUR).toISOString(), on: new Date(Date.now() + HOUR).toISOString(), off: null } });
    expect(["old", "on", "off", "none"].map(isChannelMuted)).toEqual([false, true, false, false]);
  });
});

describe("levels and server defaults", () => {
  it("hydrates from the initial state, ignoring what is not a map", async () => {
    setUserPrefsFromBulk({ servers: { s1: "mentions" }, channels: { c1: "nothing", bad: 3 }, serverMutes: "x" });
    setUserPrefsFromBulk(null);
    setAdminDefaultsFromBulk({ s1: { defaultLevel: "mentions", suppressEveryone: true }, s2: "junk" });
    setAdminDefaultsFromBulk([1, 2]);
    expect(state()).toMatchObject({ serverPreferences: { s1: "mentions" }, channelPreferences: { c1: "nothing" }, serverMuteExpiry: {}, adminDefaults: { s1: { defaultLevel: "mentions" } } });
    expect(Object.keys(state().adminDefaults)).toEqual(["s1"]);
    expect((await loadChannelNotificationLevel("c1")).level).toBe("nothing");
    expect((await loadChannelNotificationLevel("c9")).level).toBe("inherit");
    expect([getAdminRestrictions("s1"), getAdminRestrictions("s9")]).toEqual([
      { suppressEveryone: true, suppressRoles: false },
      { suppressEveryone: false, suppressRoles: false },
    ]);
  });

  it("a level is stored only after the platform took it", async () => {
    fetchMock.mockRejectedValueOnce(new Error("no")).mockResolvedValueOnce({ success: true });
    expect(await setServerNotificationLevel("s1", "nothing")).toEqual({ success: false, error: "no" });
    expect(state().serverPreferences).toEqual({});
    expect(await setServerNotificationLevel("s1", "nothing")).toEqual({ success: true });
    expect(state().serverPreferences).toEqual({ s1: "nothing" });
  });

  it("loads defaults of unknown servers only, skipping those that fail", async () => {
    setAdminDefaultsFromBulk({ known: { defaultLevel: "all" } });
    fetchMock.mockImplementation(async (url) => {
      if (String(url).includes("/broken/")) throw new Error("403");
      return { success: true, defaults: { defaultLevel: "mentions", suppressRoles: true } };
    });
    expect(await loadAdminDefaults(["known", "fresh", "broken"])).toEqual({ success: true });
    expect(fetchMock.mock.calls.map((c) => String(c[0]).replace(/^.*\/api\//, "/api/"))).toEqual([
      "/api/admin/notifications/server/fresh/defaults",
      "/api/admin/notifications/server/broken/defaults",
    ]);
    expect(Object.keys(state().adminDefaults).sort()).toEqual(["fresh", "known"]);
    expect(state()._loadingAdminDefaults).toEqual({});
    fetchMock.mockClear();
    await loadAdminDefaults(["known"], true);
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(state().adminDefaults.known).toEqual({ defaultLevel: "mentions", suppressRoles: true });
  });
});
