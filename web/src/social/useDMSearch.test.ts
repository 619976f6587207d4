import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createDmSearch, type DmSearchResults, type DmSearchView } from "./useDMSearch";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const found = (name: string): DmSearchResults => ({ users: [{ userId: name, name }], conversations: [] });

describe("people and message search", () => {
  it("searches 300 ms after the last keystroke, drops older answers, and clearing cancels", async () => {
    const views: DmSearchView[] = [];
    const resolvers: Record<string, (r: DmSearchResults) => void> = {};
    const fetcher = vi.fn((q: string) => new Promise<DmSearchResults>((r) => (resolvers[q] = r)));
    const s = createDmSearch((v) => views.push(v), fetcher);
    s.set(" al");
    await vi.advanceTimersByTimeAsync(200);
    s.set("ali ");
    await vi.advanceTimersByTimeAsync(299);
    expect(fetcher).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(fetcher.mock.calls).toEqual([["ali"]]);
    s.set("alice");
    await vi.advanceTimersByTimeAsync(300);
    resolvers.alice!(found("alice"));
    resolvers.ali!(found("ali"));
    await vi.advanceTimersByTimeAsync(0);
    expect(views.at(-1)).toMatchObject({ query: "alice", isSearching: false, users: [{ userId: "alice" }] });

    s.set("bob");
    s.clear();
    await vi.advanceTimersByTimeAsync(1000);
    expect(fetcher).toHaveBeenCalledTimes(2);
    expect(views.at(-1)).toEqual({ query: "", isSearching: false, failed: false, users: [], conversations: [] });
  });

  it("a failed search keeps the query, empties the results and says it failed until the next search", async () => {
    const views: DmSearchView[] = [];
    const s = createDmSearch((v) => views.push(v), async () => {
      throw new Error("down");
    });
    vi.spyOn(console, "error").mockImplementation(() => {});
    s.set("x");
    await vi.advanceTimersByTimeAsync(300);
    expect(views.at(-1)).toEqual({ query: "x", isSearching: false, failed: true, users: [], conversations: [] });
    s.set("xy");
    expect(views.at(-1)).toMatchObject({ query: "xy", isSearching: true, failed: false });
  });
});
