import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../../core/api/apiError";

const calls: { url: string; auth: unknown; at: number }[] = [];
let answer: (url: string) => Promise<unknown> = async () => ({ data: [] });
vi.mock("../../core/api/apiFetch", () => ({
  apiFetch: (url: string, opts: { auth?: unknown } = {}) => {
    calls.push({ url, auth: opts.auth, at: Date.now() });
    return answer(url);
  },
}));

const R = await import("./emojiResolver");

const idsOf = (url: string) => new URL(url).searchParams.get("ids")!.split(",");
const known = (ids: string[]) => ({ data: ids.map((id) => ({ id, name: `n_${id}`, url: `https://cdn.test/${id}.png`, animated: false })) });

beforeEach(() => {
  vi.useFakeTimers();
  R.resetResolverForTests();
  calls.length = 0;
  answer = async (url) => known(idsOf(url));
});
afterEach(() => vi.useRealTimers());

describe("the emoji resolver", () => {
  it("waits 16 ms after the first id, then asks at most 100 ids at a time until all are answered", async () => {
    const ids = Array.from({ length: 250 }, (_, i) => `e${i}`);
    ids.forEach((id) => R.requestEmoji(id));
    R.requestEmoji("e0");
    await vi.advanceTimersByTimeAsync(15);
    expect(calls).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(100);
    expect(calls.map((c) => idsOf(c.url).length)).toEqual([100, 100, 50]);
    expect(new Set(calls.flatMap((c) => idsOf(c.url))).size).toBe(250);
    expect(calls.every((c) => c.auth === "optional")).toBe(true);
    expect(R.resolvedEmoji("e249")).toMatchObject({ id: "e249", url: "https://cdn.test/e249.png" });
  });

  it("sends each id URL-encoded and joined by commas", async () => {
    ["a b", "c,d", "e"].forEach((id) => R.requestEmoji(id));
    await vi.advanceTimersByTimeAsync(16);
    expect(calls[0]!.url).toMatch(/\/api\/emojis\/resolve\?ids=a%20b,c%2Cd,e$/);
  });

  it("remembers ids without an answer as unknown and never asks for them again", async () => {
    answer = async () => known(["e1"]);
    R.requestEmoji("e1");
    R.requestEmoji("e2");
    await vi.advanceTimersByTimeAsync(16);
    expect([R.resolvedEmoji("e1")?.name, R.resolvedEmoji("e2")]).toEqual(["n_e1", null]);
    R.requestEmoji("e2");
    R.requestEmoji("e1");
    await vi.advanceTimersByTimeAsync(1000);
    expect(calls).toHaveLength(1);
  });

  it("asks nothing for emoji a loaded list already gave", async () => {
    R.feedEmojis([{ id: "e1", name: "wave", url: "https://cdn.test/w.png", animated: true }]);
    R.requestEmoji("e1");
    await vi.advanceTimersByTimeAsync(100);
    expect(calls).toHaveLength(0);
    expect(R.resolvedEmoji("e1")).toEqual({ id: "e1", name: "wave", url: "https://cdn.test/w.png", animated: true });
  });

  it("waits 2, 5, 15 and then 60 s after each failure, and tells waiting views to ask again", async () => {
    answer = async () => {
      throw new ApiError("HTTP 500", 500);
    };
    const retried = vi.fn();
    // What a waiting view does: ask again after each failure it hears of.
    const { renderHook } = await import("@testing-library/react");
    const view = renderHook(() => R.useEmojiRequest("e1"));
    const start = Date.now();
    const off = R.subscribeEmoji("e1", retried);
    await vi.advanceTimersByTimeAsync(16 + 2000 + 5000 + 15000 + 60000 + 60000 + 10);
    const gaps = calls.map((c, i) => c.at - (i === 0 ? start : calls[i - 1]!.at));
    expect(gaps).toEqual([16, 2000, 5000, 15000, 60000, 60000]);
    expect(R.resolvedEmoji("e1")).toBeUndefined();
    // The next success resets the wait.
    answer = async (url) => known(idsOf(url));
    await vi.advanceTimersByTimeAsync(60000);
    expect(R.resolvedEmoji("e1")?.name).toBe("n_e1");
    expect(retried).toHaveBeenCalled();
    off();
    view.unmount();
  });

  it("turns itself off for the page's life after a 404", async () => {
    answer = async () => {
      throw new ApiError("HTTP 404", 404);
    };
    R.requestEmoji("e1");
    R.requestEmoji("e2");
    await vi.advanceTimersByTimeAsync(16);
    R.requestEmoji("e3");
    await vi.advanceTimersByTimeAsync(120_000);
    expect(calls).toHaveLength(1);
    expect([R.resolvedEmoji("e1"), R.resolvedEmoji("e3")]).toEqual([undefined, undefined]);
  });

  it("drops a deleted emoji, so texts show its name", async () => {
    R.feedEmojis([{ id: "e1", name: "wave", url: "https://cdn.test/w.png", animated: false }]);
    const seen = vi.fn();
    R.subscribeEmoji("e1", seen);
    R.forgetEmoji("e1");
    expect([R.resolvedEmoji("e1"), seen.mock.calls.length]).toEqual([null, 1]);
  });
});
