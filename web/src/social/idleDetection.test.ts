import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const apiFetch = vi.fn(() => Promise.resolve({}));
vi.mock("../core/api/apiFetch", () => ({ apiFetch: (...a: unknown[]) => apiFetch(...(a as [])) }));

const { startIdleDetection, stopIdleDetection, presenceSessionId } = await import("./idleDetection");
const { replacePresence, resetPresence } = await import("./presenceState");

const S = 1000;
let visibility: "visible" | "hidden" = "visible";
Object.defineProperty(document, "visibilityState", { configurable: true, get: () => visibility });

/** The reports sent, as "idle@t" / "active@t" with t in seconds since start. */
const reports: string[] = [];
let t0 = 0;

type Step = [atSeconds: number, what: "input" | "hide" | "show" | "dnd" | "invisible" | "online" | "stop"];

function play(steps: Step[], untilSeconds: number): string[] {
  const sorted = [...steps].sort((a, b) => a[0] - b[0]);
  let now = 0;
  for (const [at, what] of sorted) {
    vi.advanceTimersByTime((at - now) * S);
    now = at;
    if (what === "input") document.dispatchEvent(new Event("keydown"));
    else if (what === "hide" || what === "show") {
      visibility = what === "hide" ? "hidden" : "visible";
      document.dispatchEvent(new Event("visibilitychange"));
    } else if (what === "stop") stopIdleDetection();
    else replacePresence({ me: { isOnline: true, statusType: what } });
  }
  vi.advanceTimersByTime((untilSeconds - now) * S);
  return reports;
}

beforeEach(() => {
  vi.useFakeTimers({ now: 5_000_000 });
  t0 = Date.now();
  visibility = "visible";
  reports.length = 0;
  resetPresence();
  apiFetch.mockImplementation(((_url: string, init: { body: { idle: boolean; sessionId: string } }) => {
    reports.push(`${init.body.idle ? "idle" : "active"}@${(Date.now() - t0) / S}`);
    return Promise.resolve({});
  }) as never);
  startIdleDetection("me");
});
afterEach(() => {
  stopIdleDetection(false);
  vi.useRealTimers();
});

describe("idle timeline", () => {
  it.each<[string, Step[], number, string[]]>([
    ["a visible tab without input turns idle at the tick after 600 s", [], 700, ["active@360", "idle@660"]],
    ["input resets the visible clock; keep-alives go out meanwhile", [[500, "input"]], 1150, ["active@360", "active@720", "active@1080", "idle@1140"]],
    ["a tab hidden for 121 s turns idle at the next tick", [[59, "hide"]], 200, ["idle@180"]],
    ["hidden time counts from the later of the last input and hiding", [[10, "input"], [30, "hide"]], 200, ["idle@180"]],
    ["input on an idle tab reports active at once", [[59, "hide"], [200, "show"]], 230, ["idle@180", "active@200"]],
    ["with dnd nothing is ever reported", [[1, "dnd"], [59, "hide"], [300, "show"]], 1300, []],
    ["invisible is silent; back online resumes reporting", [[1, "invisible"], [700, "online"], [700, "input"]], 1400, ["active@720", "active@1080", "idle@1320"]],
    ["stopping reports idle", [[30, "stop"]], 900, ["idle@30"]],
  ])("%s", (_name, steps, until, want) => {
    expect(play(steps, until)).toEqual(want);
  });
});

describe("the tab's id", () => {
  it("is made once per tab in the agreed shape", () => {
    const id = presenceSessionId();
    expect(id).toMatch(/^s_[0-9a-z]+_[0-9a-z]{8}$/);
    expect(presenceSessionId()).toBe(id);
    expect(sessionStorage.getItem("corvel:presenceSessionId")).toBe(id);
  });
});
