import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

const requests = vi.hoisted(() => [] as { url: string; body: Record<string, unknown> }[]);
const failNext = vi.hoisted(() => ({ error: null as unknown }));
vi.mock("../core/api/apiFetch", () => ({
  apiFetch: async (url: string, o: { body: Record<string, unknown> }) => {
    if (failNext.error) {
      const e = failNext.error;
      failNext.error = null;
      throw e;
    }
    requests.push({ url, body: o.body });
    return { success: true };
  },
}));
const toasts = vi.hoisted(() => [] as { kind: string; text: string; opts?: { duration?: number; action?: { label: string; onClick: () => void } } }[]);
vi.mock("sonner", () => {
  const toast = Object.assign((text: string, opts: never) => (toasts.push({ kind: "plain", text, opts }), toasts.length), {
    success: (text: string) => toasts.push({ kind: "success", text }),
    error: (text: string) => toasts.push({ kind: "error", text }),
    dismiss: () => {},
  });
  return { toast };
});

import { ApiError } from "../core/api/apiError";
import { initI18n } from "../i18n";
import { dispatchIntegrationEvent, initialIntegrationFields, integrationStore, type IntegrationManifest, type MatchRecap } from "./integrationStore";
import { setPlayingGame, type PlayingGame } from "./playingGame";
import { getRememberedDestination, postRecap, rememberDestination, resetRecaps, startRecapsFeature, type RecapDestination } from "./recaps";

const entry = (id: string, steamAppIds: string[]): IntegrationManifest => ({
  id, version: "1.0.0", name: id, module: "m.js", receiver: { type: "valve-gsi" }, match: { steamAppIds }, features: [{ id: "recaps", default: true }],
});
const installed = { steamAppId: "730", cfgPath: "/x", cfgPresent: true };
const recap: MatchRecap = {
  map: "de_dust2", mapLabel: "Dust II", mode: "competitive", modeLabel: "Competitive", team: "CT", result: "win",
  myScore: 13, theirScore: 7, kills: 20, assists: 3, deaths: 10, mvps: 2, score: 55, headshotPct: 40, rounds: 20, durationSec: 1800,
};
const cs: PlayingGame = { appId: "111", name: "Counter", iconHash: "ih", coverHash: "ch", steamAppId: "730" };
const other: PlayingGame = { appId: "222", name: "Other", iconHash: null, coverHash: null, steamAppId: "999" };
const dm: RecapDestination = { kind: "dm", userId: "u_alice", label: "Alice", avatarUrl: null };
const channel: RecapDestination = { kind: "channel", serverId: "s1", channelId: "c1", label: "general", serverName: "HQ" };

beforeAll(() => initI18n());

let stop: () => void;
beforeEach(() => {
  vi.useFakeTimers();
  requests.length = 0;
  toasts.length = 0;
  localStorage.clear();
  setPlayingGame(null);
  integrationStore.setState({ ...initialIntegrationFields(), registry: [entry("cs2", ["730"]), entry("dota", ["570"])], installed: { cs2: installed, dota: installed } });
  stop = startRecapsFeature();
});
afterEach(() => {
  stop();
  resetRecaps();
  setPlayingGame(null);
  vi.useRealTimers();
});

const end = (id = "cs2") => dispatchIntegrationEvent(id, { type: "matchEnd", recap });
const pending = () => integrationStore.getState().pendingRecap;

describe("recap capture", () => {
  it.each<[string, (PlayingGame | null)[], string, string | null]>([
    ["the detected game the entry lists", [cs], "cs2", "111"],
    ["the last game on record after the game quit", [cs, null], "cs2", "111"],
    ["the last one on record when another game runs now", [cs, other], "cs2", "111"],
    ["no game on record for this integration", [cs], "dota", null],
    ["nothing ever detected", [], "cs2", null],
  ])("%s", (_what, detected, id, appId) => {
    for (const g of detected) setPlayingGame(g);
    end(id);
    expect(pending()?.game.appId ?? null).toBe(appId);
    if (appId) expect(pending()).toMatchObject({ integrationId: id, recap });
  });

  it("with recaps off: no dialog and no message", () => {
    setPlayingGame(cs);
    integrationStore.setState({ features: { cs2: { recaps: false } } });
    rememberDestination("cs2", dm);
    end();
    vi.advanceTimersByTime(20_000);
    expect([pending(), requests, toasts]).toEqual([null, [], []]);
  });

  it("a second match end replaces the pending recap", () => {
    setPlayingGame(cs);
    end();
    const first = pending();
    end();
    expect(pending()).not.toBe(first);
    expect(pending()).not.toBeNull();
  });
});

describe("automatic share", () => {
  beforeEach(() => {
    setPlayingGame(cs);
    rememberDestination("cs2", channel);
  });

  it("waits 10 seconds with an Undo, then posts the recap once and says where", async () => {
    end();
    expect(pending()).toBeNull();
    expect(toasts[0]).toMatchObject({ text: "Sharing your match to #general · HQ", opts: { duration: 10_000, action: { label: "Undo" } } });
    vi.advanceTimersByTime(9_999);
    expect(requests).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(requests).toHaveLength(1);
    expect(toasts.at(-1)).toEqual({ kind: "success", text: "Match shared to #general · HQ" });
  });

  it("Undo sends nothing and keeps the remembered destination", async () => {
    end();
    toasts[0].opts!.action!.onClick();
    await vi.advanceTimersByTimeAsync(20_000);
    expect(requests).toEqual([]);
    expect(getRememberedDestination("cs2")).toEqual(channel);
  });

  it("a sign-out during the wait sends nothing and drops the pending recap", async () => {
    end();
    integrationStore.setState({ pendingRecap: { integrationId: "dota", recap, game: cs } });
    resetRecaps();
    await vi.advanceTimersByTimeAsync(20_000);
    expect([requests, pending()]).toEqual([[], null]);
  });

  it.each([
    ["the server's text", new ApiError("Slow mode is on", 429, { message: "Slow mode is on" }), "Slow mode is on"],
    ["the fallback", new Error("offline"), "Couldn't share your match."],
  ])("a failure shows %s and is not retried", async (_what, error, text) => {
    failNext.error = error;
    end();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(toasts.at(-1)).toEqual({ kind: "error", text });
    await vi.advanceTimersByTimeAsync(30_000);
    expect([requests, pending()]).toEqual([[], null]);
  });
});

describe("postRecap and the remembered destination", () => {
  it.each<[string, RecapDestination, Record<string, unknown>]>([
    ["a direct message", dm, { isDirect: true, receiverId: "u_alice" }],
    ["a channel", channel, { serverId: "s1", channelId: "c1" }],
  ])("sends %s with empty content, a UUID nonce and the recap without team or score", async (_what, d, where) => {
    await postRecap(d, { recap, game: { appId: "111", name: "Counter", steamAppId: null, coverHash: null, iconHash: "ih" } });
    const { url, body } = requests[0];
    expect(url).toMatch(/\/send_message$/);
    expect(body).toMatchObject({ ...where, content: "" });
    expect(body.nonce).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(body.gameRecap).toEqual({
      appId: "111", steamAppId: "", coverHash: "", map: "de_dust2", mapLabel: "Dust II", mode: "competitive", modeLabel: "Competitive",
      result: "win", myScore: 13, theirScore: 7, kills: 20, assists: 3, deaths: 10, mvps: 2, headshotPct: 40, rounds: 20, durationSec: 1800,
    });
  });

  it.each([
    ["not JSON", "{"],
    ["an unknown kind", JSON.stringify({ kind: "group", id: "x" })],
    ["a channel without its server", JSON.stringify({ kind: "channel", channelId: "c1", label: "g", serverName: "HQ" })],
  ])("an unreadable stored destination (%s) counts as none", (_what, raw) => {
    localStorage.setItem("corvel-recap-destination:cs2", raw);
    expect(getRememberedDestination("cs2")).toBeNull();
  });

  it("stores, reads back and forgets a destination", () => {
    rememberDestination("cs2", dm);
    expect(getRememberedDestination("cs2")).toEqual(dm);
    rememberDestination("cs2", null);
    expect(localStorage.getItem("corvel-recap-destination:cs2")).toBeNull();
  });
});
