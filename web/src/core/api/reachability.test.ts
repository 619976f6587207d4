import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { chooseAnswer, checkBackendReachability, subscribeReachability, type ReachabilityState } from "./reachability";

const A = (base: string, latency: number, degraded = false) => ({ base, latency, degraded });

describe("choice of backend", () => {
  it.each([
    ["the incumbent stays when the other is not 75 ms faster", [A("act", 120), A("oth", 50)], "act"],
    ["another 75 ms faster wins", [A("act", 120), A("oth", 45)], "oth"],
    ["a degraded incumbent loses to a healthy one", [A("act", 10, true), A("oth", 500)], "oth"],
    ["all degraded: the same rule among them", [A("act", 120, true), A("oth", 40, true)], "oth"],
    ["no incumbent answered: the fastest", [A("x", 80), A("y", 60)], "y"],
    ["equal latency: the first", [A("x", 60), A("y", 60)], "x"],
  ])("%s", (_n, answers, chosen) => {
    expect(chooseAnswer(answers, "act").base).toBe(chosen);
  });
});

describe("checkBackendReachability", () => {
  let states: ReachabilityState[];
  let unsubscribe: () => void;
  beforeEach(() => {
    localStorage.clear();
    states = [];
    unsubscribe = subscribeReachability((s) => states.push(s));
  });
  afterEach(() => {
    unsubscribe();
    vi.unstubAllGlobals();
  });

  const json = (body: unknown) => new Response(JSON.stringify(body), { status: 200, headers: { "Content-Type": "application/json" } });

  it("learns trusted mirrors only, stores and probes them, and publishes the result", async () => {
    const fetched: string[] = [];
    vi.stubGlobal(
      "fetch",
      vi.fn(async (url: string) => {
        fetched.push(url);
        if (url === "https://api.corvel.app/api/status") {
          return json({
            status: "ok",
            backendUrl: "https://api.corvel.app",
            alternateBackendUrls: ["https://eu.corvel.app/", "http://plain.corvel.app", "https://corvel.app.evil.example", 7],
            checks: { db: "ok" },
          });
        }
        if (url === "https://eu.corvel.app/api/status") return json({ status: "degraded" });
        throw new TypeError("unexpected");
      }),
    );
    const result = await checkBackendReachability(1000);
    expect(fetched).toEqual(["https://api.corvel.app/api/status", "https://eu.corvel.app/api/status"]);
    expect(JSON.parse(localStorage.getItem("corvel-discovered-backends")!)).toEqual(["https://eu.corvel.app"]);
    expect(localStorage.getItem("corvel-active-backend")).toBe("https://api.corvel.app");
    expect(result).toMatchObject({ state: "ok", activeBackend: "https://api.corvel.app", checks: { db: "ok" } });
    expect(states.map((s) => s.state)).toEqual(["checking", "checking", "ok"]);
  });

  it.each([
    ["backend-unreachable", true, true],
    ["offline", true, false],
    ["offline", false, true],
  ])("nothing answers: %s (online %s, connectivity check answers %s)", async (state, online, checkAnswers) => {
    vi.spyOn(navigator, "onLine", "get").mockReturnValue(online);
    vi.stubGlobal(
      "fetch",
      vi.fn(async (url: string) => {
        if (url.endsWith("/api/status")) return new Response("<html>", { status: 200 });
        if (checkAnswers && url.includes("generate_204")) return new Response(null, { status: 204 });
        throw new TypeError("Failed to fetch");
      }),
    );
    const result = await checkBackendReachability(1000);
    expect(result).toMatchObject({ state, activeBackend: null });
    expect(result.checkedAt).toBeGreaterThan(0);
  });
});
