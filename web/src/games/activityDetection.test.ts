import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DetectedGame } from "../host/commands";
import type { MatchLine } from "./activityDetection";
import { installHost, removeHost } from "../host/testHost";

type Sent = { at: number; method: string; body?: Record<string, string> };
const sent: Sent[] = [];
let t0 = 0;
let answer: (method: string) => Promise<unknown> = () => Promise.resolve({});
vi.mock("../core/api/apiFetch", () => ({
  apiFetch: (url: string, o: { method?: string; body?: Record<string, string> } = {}) => {
    expect(url).toMatch(/\/api\/users\/activity$/);
    const method = o.method ?? "GET";
    sent.push({ at: Date.now() - t0, method, ...(o.body ? { body: o.body } : {}) });
    return answer(method);
  },
}));

// Loaded ahead, so that the module's on-demand import of the clients resolves within a fake tick.
await import("../host/commands");
const A = await import("./activityDetection");

const S = 1000;
const game = (name: string, more: Partial<DetectedGame> = {}): DetectedGame => ({
  name,
  exe_name: `${name.toLowerCase()}.exe`,
  id: `id-${name}`,
  icon: `icon-${name}`,
  cover: null,
  steam_app_id: null,
  ...more,
});

// What the host answers to get_running_games from a step's time on: the games (or a
// rejection), after a delay in seconds.
type HostAnswer = { games: DetectedGame[] | "fail"; delay?: number };
let hostAnswer: HostAnswer = { games: [] };
let host: ReturnType<typeof installHost>;

function startHost(label = "main") {
  host = installHost(async (cmd) => {
    if (cmd === "get_spotify_track") return null;
    if (cmd !== "get_running_games") throw new Error(`unexpected ${cmd}`);
    const { games, delay = 0 } = hostAnswer;
    if (delay) await new Promise((r) => setTimeout(r, delay * S));
    if (games === "fail") throw "scan failed";
    return games;
  }, label);
}

type Step = [atSeconds: number, what: HostAnswer | { line: MatchLine | null } | "stop" | "on" | "off"];

/** Starts detection at 0 (after the steps at 0), plays the steps and lists the requests as "t METHOD name details/state". */
async function play(steps: Step[], untilSeconds: number): Promise<string[]> {
  let now = 0;
  const apply = (what: Step[1]) => {
    if (what === "stop") A.stopActivityDetection();
    else if (what === "on" || what === "off") A.setActivityDetectionEnabled(what === "on");
    else if ("line" in what) A.setRichActivity(what.line);
    else hostAnswer = what;
  };
  const sorted = [...steps].sort((a, b) => a[0] - b[0]);
  for (const [, what] of sorted.filter(([at]) => at === 0)) apply(what);
  A.startActivityDetection();
  for (const [at, what] of sorted.filter(([at]) => at > 0)) {
    await vi.advanceTimersByTimeAsync((at - now) * S);
    now = at;
    apply(what);
  }
  await vi.advanceTimersByTimeAsync((untilSeconds - now) * S);
  return sent.map((r) => `${r.at / S} ${r.method}${r.body ? ` ${r.body.name} ${r.body.details}/${r.body.state}` : ""}`);
}

const line = (details: string, state = "") => ({ line: { details, state } });

beforeEach(() => {
  vi.useFakeTimers({ now: 5_000_000 });
  // Poll errors always print; the requests tell what happened.
  vi.spyOn(console, "error").mockImplementation(() => {});
  localStorage.clear();
  startHost();
  A.resetActivityDetectionForTests();
  sent.length = 0;
  answer = () => Promise.resolve({});
  hostAnswer = { games: [] };
  t0 = Date.now();
});

afterEach(() => {
  A.resetActivityDetectionForTests();
  removeHost();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("activity timeline", () => {
  const lol = game("Lol");
  const cs = game("Cs");
  it.each<[string, Step[], number, string[]]>([
    ["a game seen on every poll is posted once, even when its id or icon changes", [[0, { games: [lol] }], [45, { games: [game("Lol", { id: "other", icon: null })] }]], 100, ["0 POST Lol /"]],
    ["only the first of several games counts; a new first one is posted as a change", [[0, { games: [lol, cs] }], [45, { games: [cs, lol] }]], 70, ["0 POST Lol /", "60 POST Cs /"]],
    ["a game that ends is withdrawn once", [[0, { games: [lol] }], [45, { games: [] }]], 150, ["0 POST Lol /", "60 DELETE"]],
    ["a line 20 s after the last send goes out at once", [[0, { games: [lol] }], [20, line("Round 3", "4 - 2")]], 25, ["0 POST Lol /", "20 POST Lol Round 3/4 - 2"]],
    [
      "two lines within 15 s of the last send make one send, with the newer line, then the repeat",
      [[0, { games: [lol] }], [5, line("Round 1")], [10, line("Round 2")]],
      70,
      ["0 POST Lol /", "15 POST Lol Round 2/", "65 POST Lol Round 2/"],
    ],
    [
      "the spacing counts from a poll's post too",
      [[0, { games: [lol] }], [25, { games: [cs] }], [35, line("Round 1")]],
      50,
      ["0 POST Lol /", "30 POST Cs /", "45 POST Cs Round 1/"],
    ],
    ["a pending send is not moved by a later line", [[0, { games: [lol] }], [2, line("a")], [14, line("b")], [16, line("c")]], 35, ["0 POST Lol /", "15 POST Lol b/", "30 POST Lol c/"]],
    ["a line set before any game rides on the first post", [[0, line("Warmup")], [10, { games: [lol] }]], 40, ["30 POST Lol Warmup/"]],
    ["clearing a set line sends empty texts once and stops the repeat", [[0, { games: [lol] }], [20, line("Round 3")], [40, { line: null }]], 150, ["0 POST Lol /", "20 POST Lol Round 3/", "40 POST Lol /"]],
    ["a changed game clears the line and its timers", [[0, { games: [lol] }], [20, line("Round 3")], [25, { games: [cs] }]], 150, ["0 POST Lol /", "20 POST Lol Round 3/", "30 POST Cs /"]],
    ["a game that ends clears the line", [[0, { games: [lol] }], [20, line("Round 3")], [25, { games: [] }], [55, { games: [lol] }]], 70, ["0 POST Lol /", "20 POST Lol Round 3/", "30 DELETE", "60 POST Lol /"]],
    [
      "a failed poll forgets the game, so the next poll posts it again",
      [[0, { games: [lol] }], [25, { games: "fail" }], [55, { games: [lol] }]],
      100,
      ["0 POST Lol /", "60 POST Lol /"],
    ],
    [
      "overlapping polls: the slow one finds the game already reported",
      [[0, { games: [lol], delay: 40 }], [25, { games: [lol], delay: 1 }]],
      100,
      ["31 POST Lol /"],
    ],
    ["stored \"false\": nothing at all until the switch goes on, which polls at once", [[0, "off"], [50, "on"], [55, { games: [lol] }]], 90, ["80 POST Lol /"]],
    ["switch off withdraws the game and stops polling", [[0, { games: [lol] }], [10, "off"]], 100, ["0 POST Lol /", "10 DELETE"]],
  ])("%s", async (_name, steps, until, expected) => {
    expect(await play(steps, until)).toEqual(expected);
  });

  it("switch off before a game is reported sends nothing and stores the switch", async () => {
    hostAnswer = { games: [] };
    expect(await play([[10, "off"]], 100)).toEqual([]);
    expect(localStorage.getItem("corvel-game-detection")).toBe("false");
    A.setActivityDetectionEnabled(true);
    expect(localStorage.getItem("corvel-game-detection")).toBe("true");
    await vi.advanceTimersByTimeAsync(0);
    expect(host.invoke).toHaveBeenCalledWith("get_running_games", {});
  });

  it("a stored 'false' keeps the start from calling the host", async () => {
    localStorage.setItem("corvel-game-detection", "false");
    hostAnswer = { games: [lol] };
    expect(await play([], 100)).toEqual([]);
    expect(host.invoke).not.toHaveBeenCalled();
  });
});

describe("requests and the playing game", () => {
  it("posts every key as text, empty where the game has nothing, and publishes the game after the post", async () => {
    let release!: () => void;
    answer = () => new Promise((r) => (release = () => r({})));
    hostAnswer = { games: [game("Lol", { icon: null, cover: "cov", steam_app_id: "730" })] };
    const seen: unknown[] = [];
    const off = A.subscribePlayingGame(() => seen.push(A.getPlayingGame()));
    A.startActivityDetection();
    await vi.advanceTimersByTimeAsync(0);
    expect(sent[0]!.body).toEqual({ name: "Lol", type: "playing", appId: "id-Lol", iconHash: "", details: "", state: "" });
    expect(A.getPlayingGame()).toBeNull();
    release();
    await vi.advanceTimersByTimeAsync(0);
    expect(seen).toEqual([{ appId: "id-Lol", name: "Lol", iconHash: null, coverHash: "cov", steamAppId: "730" }]);
    off();
  });

  it("a rejected post forgets the game but keeps the published one; the next poll posts again", async () => {
    hostAnswer = { games: [game("Lol")] };
    A.startActivityDetection();
    await vi.advanceTimersByTimeAsync(0);
    expect(A.getPlayingGame()?.name).toBe("Lol");
    hostAnswer = { games: [game("Cs")] };
    answer = () => Promise.reject(new Error("HTTP 500"));
    await vi.advanceTimersByTimeAsync(30 * S);
    expect(A.getPlayingGame()?.name).toBe("Lol");
    answer = () => Promise.resolve({});
    await vi.advanceTimersByTimeAsync(30 * S);
    expect(sent.map((r) => `${r.at / S} ${r.body?.name}`)).toEqual(["0 Lol", "30 Cs", "60 Cs"]);
    expect(A.getPlayingGame()?.name).toBe("Cs");
  });

  it("a failed match-line send waits for the repeat", async () => {
    hostAnswer = { games: [game("Lol")] };
    A.startActivityDetection();
    await vi.advanceTimersByTimeAsync(20 * S);
    answer = () => Promise.reject(new Error("offline"));
    A.setRichActivity({ details: "Round 1", state: "" });
    await vi.advanceTimersByTimeAsync(S);
    answer = () => Promise.resolve({});
    await vi.advanceTimersByTimeAsync(60 * S);
    expect(sent.map((r) => `${r.at / S} ${r.body?.details}`)).toEqual(["0 ", "20 Round 1", "80 Round 1"]);
  });

  it("stop withdraws without waiting, ignores a failed DELETE and publishes null", async () => {
    hostAnswer = { games: [game("Lol")] };
    A.startActivityDetection();
    await vi.advanceTimersByTimeAsync(0);
    answer = () => Promise.reject(new Error("No authentication token available"));
    const seen: unknown[] = [];
    const off = A.subscribePlayingGame(() => seen.push(A.getPlayingGame()));
    A.stopActivityDetection();
    off();
    expect(sent.at(-1)?.method).toBe("DELETE");
    expect(seen).toEqual([null]);
    await vi.advanceTimersByTimeAsync(100 * S);
    expect(sent).toHaveLength(2);
    // A second stop has nothing to withdraw.
    A.stopActivityDetection();
    expect(sent).toHaveLength(2);
  });

  it.each([
    ["the host's answer", { games: [game("Lol")], delay: 5 }, () => {}, 0],
    ["its post's answer", { games: [game("Lol")] }, () => (answer = (m) => (m === "POST" ? new Promise((r) => setTimeout(r, 5 * S)) : Promise.resolve({}))), 1],
  ])("a poll still waiting on %s when detection stops publishes nothing and posts nothing after", async (_n, hostSays, setUp, posts) => {
    hostAnswer = hostSays;
    setUp();
    A.startActivityDetection();
    await vi.advanceTimersByTimeAsync(2 * S);
    A.stopActivityDetection();
    await vi.advanceTimersByTimeAsync(10 * S);
    expect(sent.filter((r) => r.method === "POST")).toHaveLength(posts);
    expect(A.getPlayingGame()).toBeNull();
  });

  it.each([
    ["the website", () => removeHost()],
    ["another window", () => startHost("overlay")],
  ])("does nothing on %s", async (_n, setUp) => {
    setUp();
    hostAnswer = { games: [game("Lol")] };
    A.startActivityDetection();
    A.setRichActivity({ details: "x", state: "y" });
    await vi.advanceTimersByTimeAsync(100 * S);
    expect(sent).toEqual([]);
  });
});
