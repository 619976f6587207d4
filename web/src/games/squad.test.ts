import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const sent = vi.hoisted(() => [] as [string, unknown][]);
const socketListeners = vi.hoisted(() => new Map<string, (p: unknown) => void>());
vi.mock("../core/gateway/socketService", () => ({
  socketService: {
    emit: (event: string, payload: unknown) => (sent.push([event, payload]), true),
    on: (event: string, fn: (p: unknown) => void) => (socketListeners.set(event, fn), () => socketListeners.delete(event)),
  },
}));

import { callAdapter, setCallAdapter } from "../calls";
import { dispatchIntegrationEvent, initialIntegrationFields, integrationStore, type IntegrationManifest, type SquadState } from "./integrationStore";
import { healthBar, resetSquad, squadRows, startSquadFeature, stopSharingSquadState } from "./squad";

const original = { ...callAdapter };
const manifest: IntegrationManifest = {
  id: "cs2", version: "1.0.0", name: "Game", module: "m.js", receiver: { type: "valve-gsi" }, match: { steamAppIds: ["730"] },
  features: [{ id: "squad", default: true }],
};
const squad = (health: number, extra: Partial<SquadState> = {}): SquadState => ({
  team: "CT", map: "de_dust2", alive: true, helmet: false, health, armor: 0, money: 800, equipValue: 0, roundKills: 0, kills: 0, assists: 0, deaths: 0, ...extra,
});

// A call the test moves the user in and out of.
let call: string | null = "call-1";
const callListeners = new Set<() => void>();
const moveTo = (id: string | null) => {
  call = id;
  for (const fn of [...callListeners]) fn();
};

let stop: () => void;
beforeEach(() => {
  vi.useFakeTimers();
  sent.length = 0;
  call = "call-1";
  integrationStore.setState({ ...initialIntegrationFields(), registry: [manifest], installed: { cs2: { steamAppId: "730", cfgPath: "/x", cfgPresent: true } } });
  setCallAdapter({
    inCall: () => call !== null,
    currentCallId: () => call,
    subscribe: (fn) => (callListeners.add(fn), () => callListeners.delete(fn)),
  });
  stop = startSquadFeature();
});
afterEach(() => {
  stop();
  resetSquad();
  setCallAdapter(original);
  callListeners.clear();
  vi.useRealTimers();
});

const emitted = (name: string) => sent.filter(([e]) => e === name);

describe("squad sharing", () => {
  it("sends one update, the latest, 250 ms after the first of 20 within 100 ms", () => {
    for (let i = 0; i < 20; i++) {
      dispatchIntegrationEvent("cs2", { type: "squadState", state: squad(100 - i) });
      vi.advanceTimersByTime(5);
    }
    expect(emitted("gameStateUpdate")).toEqual([]);
    vi.advanceTimersByTime(249 - 100);
    expect(emitted("gameStateUpdate")).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(emitted("gameStateUpdate")).toEqual([["gameStateUpdate", { gameId: "cs2", state: squad(81) }]]);
    vi.advanceTimersByTime(1000);
    expect(emitted("gameStateUpdate")).toHaveLength(1);
  });

  it("outside a call sends nothing, and the clear after it sends no clear", () => {
    moveTo(null);
    dispatchIntegrationEvent("cs2", { type: "squadState", state: squad(50) });
    vi.advanceTimersByTime(500);
    dispatchIntegrationEvent("cs2", { type: "clear" });
    expect(sent).toEqual([]);
  });

  it("clears only after a send; with the feature off nothing is queued", () => {
    dispatchIntegrationEvent("cs2", { type: "squadState", state: squad(50) });
    vi.advanceTimersByTime(250);
    dispatchIntegrationEvent("cs2", { type: "clear" });
    dispatchIntegrationEvent("cs2", { type: "clear" });
    expect(sent.map(([e, p]) => [e, p])).toEqual([["gameStateUpdate", { gameId: "cs2", state: squad(50) }], ["gameStateClear", {}]]);

    sent.length = 0;
    integrationStore.setState({ features: { cs2: { squad: false } } });
    dispatchIntegrationEvent("cs2", { type: "squadState", state: squad(40) });
    vi.advanceTimersByTime(500);
    stopSharingSquadState();
    expect(sent).toEqual([]);
  });

  it("keeps the update unsent when the call ended before the timer; a call change resets the sent mark silently", () => {
    dispatchIntegrationEvent("cs2", { type: "squadState", state: squad(50) });
    vi.advanceTimersByTime(250);
    expect(emitted("gameStateUpdate")).toHaveLength(1);
    moveTo("call-2");
    dispatchIntegrationEvent("cs2", { type: "clear" });
    expect(emitted("gameStateClear")).toEqual([]);

    dispatchIntegrationEvent("cs2", { type: "squadState", state: squad(30) });
    moveTo(null);
    vi.advanceTimersByTime(250);
    expect(emitted("gameStateUpdate")).toHaveLength(1);
  });
});

describe("squad board", () => {
  const update = (p: unknown) => socketListeners.get("GAME_STATE_UPDATE")!(p);
  const board = () => integrationStore.getState();

  it("keeps the current call's members, ignores other calls and incomplete updates, and drops a member without state", () => {
    update({ userId: "u2", callId: "call-1", gameId: "cs2", state: squad(70) });
    update({ userId: "u3", callId: "call-9", gameId: "cs2", state: squad(70) });
    update({ callId: "call-1", gameId: "cs2", state: squad(70) });
    update({ userId: "u4", gameId: "cs2", state: squad(70) });
    expect(Object.keys(board().squad)).toEqual(["u2"]);
    expect(board().squadCallId).toBe("call-1");

    update({ userId: "u5", callId: "call-1", gameId: "cs2", state: squad(10) });
    update({ userId: "u2", callId: "call-1", gameId: "cs2" });
    update({ userId: "u5", callId: "call-1", state: squad(10) });
    expect(board().squad).toEqual({});
  });

  it("empties on every call change, and leaving sends nothing", () => {
    update({ userId: "u2", callId: "call-1", gameId: "cs2", state: squad(70) });
    moveTo("call-2");
    expect([board().squad, board().squadCallId]).toEqual([{}, "call-2"]);
    update({ userId: "u2", callId: "call-1", gameId: "cs2", state: squad(70) });
    expect(board().squad).toEqual({});
    update({ userId: "u3", callId: "call-2", gameId: "cs2", state: squad(70) });
    moveTo(null);
    expect([board().squad, board().squadCallId]).toEqual([{}, null]);
    expect(sent).toEqual([]);
  });

  it("lists the user first when a live match carries a squad state, then members by their voice names", () => {
    const rows = squadRows(
      { u2: { gameId: "cs2", state: squad(70) }, u3: { gameId: "cs2", state: squad(0, { alive: false }) } },
      { other: { map: "m", mode: "x" } as never, cs2: { map: "m", mode: "x", squad: squad(90) } as never },
      { id: "me", avatarUrl: null },
      (id) => (id === "u2" ? { userName: "Alice", userAvatar: "https://a/x.png" } : null),
    );
    expect(rows.map((r) => [r.userId, r.self, r.name, r.avatarUrl, r.state.health])).toEqual([
      ["me", true, "", null, 90],
      ["u2", false, "Alice", "https://a/x.png", 70],
      ["u3", false, "", null, 0],
    ]);
    expect(squadRows({ u2: { gameId: "cs2", state: squad(1) } }, {}, null, () => null).map((r) => r.self)).toEqual([false]);
  });

  it.each([
    [150, 100, "online"],
    [51, 51, "online"],
    [50, 50, "idle"],
    [21, 21, "idle"],
    [20, 20, "danger"],
    [-5, 0, "danger"],
  ])("health %i fills %i %% in %s", (health, width, tone) => {
    expect(healthBar(health)).toEqual({ width, tone });
  });
});
