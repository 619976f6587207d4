import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  dispatchIntegrationEvent,
  initialIntegrationFields,
  integrationStore,
  isFeatureOn,
  onIntegrationEvent,
  PREFS_KEY,
  readIntegrationPrefs,
  type IntegrationEvent,
  type IntegrationManifest,
} from "./integrationStore";
import { dismissSetupPrompt, isSnoozed, setFeature } from "./gameIntegrations";

const manifest = (features: IntegrationManifest["features"]): IntegrationManifest => ({
  id: "cs2", version: "1.0.0", name: "Game", module: "m.js", receiver: { type: "valve-gsi" }, match: { steamAppIds: ["730"] }, features,
});

beforeEach(() => {
  localStorage.clear();
  integrationStore.setState(initialIntegrationFields());
});
afterEach(() => vi.useRealTimers());

describe("live dispatch", () => {
  const start: IntegrationEvent = { type: "matchStart", map: "de_dust2", mode: "competitive" };
  it.each<[string, IntegrationEvent[], unknown]>([
    ["a status before any match start changes nothing", [{ type: "status", details: "d", state: "s" }], undefined],
    ["a match start opens the match", [start], { map: "de_dust2", mode: "competitive" }],
    ["a second match start replaces the first", [start, { type: "status", details: "d", state: "s" }, { type: "matchStart", map: "m2", mode: "x" }], { map: "m2", mode: "x" }],
    ["status, phase and squad fill the match", [start, { type: "status", details: "d", state: "s" }, { type: "roundPhase", phase: "live", round: 2 }], { map: "de_dust2", mode: "competitive", details: "d", state: "s", roundPhase: "live" }],
    ["death and match end leave it", [start, { type: "death", round: 1 }], { map: "de_dust2", mode: "competitive" }],
    ["clear removes it", [start, { type: "clear" }], undefined],
  ])("%s", (_what, events, want) => {
    for (const e of events) dispatchIntegrationEvent("cs2", e);
    expect(integrationStore.getState().live.cs2).toEqual(want);
  });

  it("updates live before the handlers, which all run in order though one throws", () => {
    const seen: string[] = [];
    const offs = [
      onIntegrationEvent((id, e) => seen.push(`a:${id}:${e.type}:${integrationStore.getState().live.cs2?.map}`)),
      onIntegrationEvent(() => {
        throw new Error("boom");
      }),
      onIntegrationEvent((_id, e) => seen.push(`c:${e.type}`)),
    ];
    const err = vi.spyOn(console, "error").mockImplementation(() => {});
    dispatchIntegrationEvent("cs2", { type: "matchStart", map: "m", mode: "x" });
    offs.forEach((off) => off());
    dispatchIntegrationEvent("cs2", { type: "clear" });
    expect(seen).toEqual(["a:cs2:matchStart:m", "c:matchStart"]);
    expect(err).toHaveBeenCalled();
    err.mockRestore();
  });
});

describe("the store's choices", () => {
  it.each<[string, Record<string, unknown>, boolean]>([
    ["not installed, default on", { installed: false, default: true }, false],
    ["installed, default on", { installed: true, default: true }, true],
    ["installed, no default", { installed: true }, false],
    ["installed, default on, chosen off", { installed: true, default: true, chosen: false }, false],
    ["installed, default off, chosen on", { installed: true, default: false, chosen: true }, true],
  ])("isFeatureOn: %s", (_what, c, want) => {
    integrationStore.setState({
      registry: [manifest([{ id: "status", default: c.default as boolean | undefined }])],
      installed: c.installed ? { cs2: { steamAppId: "730", cfgPath: "/x", cfgPresent: true } } : {},
      features: c.chosen === undefined ? {} : { cs2: { status: c.chosen as boolean } },
    });
    expect(isFeatureOn("cs2", "status")).toBe(want);
  });

  it.each([
    ["nothing stored", null, { features: {}, dismissed: {} }],
    ["unreadable text", "{nope", { features: {}, dismissed: {} }],
    ["a list", "[1]", { features: {}, dismissed: {} }],
    ["missing parts", JSON.stringify({ features: { cs2: { status: true } } }), { features: { cs2: { status: true } }, dismissed: {} }],
    ["values of the wrong kind", JSON.stringify({ features: { cs2: { status: "yes", squad: false }, x: 3 }, dismissed: { cs2: "0", dota: 0 } }), { features: { cs2: { squad: false } }, dismissed: { dota: 0 } }],
  ])("reads %s", (_what, text, want) => {
    if (text !== null) localStorage.setItem(PREFS_KEY, text);
    expect(readIntegrationPrefs()).toEqual(want);
  });

  it("snoozes for 168 hours or for good, and keeps both with the choices in storage", () => {
    vi.useFakeTimers({ now: new Date("2026-12-01T00:00:00Z") });
    setFeature("cs2", "squad", false);
    dismissSetupPrompt("cs2", false);
    dismissSetupPrompt("dota", true);
    const week = Date.parse("2026-12-08T00:00:00Z");
    expect(JSON.parse(localStorage.getItem(PREFS_KEY)!)).toEqual({ features: { cs2: { squad: false } }, dismissed: { cs2: week, dota: 0 } });
    expect(readIntegrationPrefs()).toEqual({ features: { cs2: { squad: false } }, dismissed: { cs2: week, dota: 0 } });
    expect([isSnoozed("cs2", week - 1), isSnoozed("cs2", week + 1), isSnoozed("dota", week * 2), isSnoozed("other")]).toEqual([true, false, true, false]);
  });
});
