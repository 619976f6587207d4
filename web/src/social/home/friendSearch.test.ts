import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFriendSearch, withoutSelfAndFriends } from "./friendSearch";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("friends view search", () => {
  it("one character waits for a submit; two search 350 ms after typing stops, once per text", () => {
    const run = vi.fn();
    const s = createFriendSearch(run);
    s.typed("k");
    vi.advanceTimersByTime(1000);
    expect(run).not.toHaveBeenCalled();
    s.submit(" k ");
    expect(run).toHaveBeenLastCalledWith("k");

    s.typed("ka");
    vi.advanceTimersByTime(200);
    s.typed("kai");
    vi.advanceTimersByTime(349);
    expect(run).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1);
    expect(run).toHaveBeenLastCalledWith("kai");

    // The same text again (a trailing space) is no new search; a submit still runs it.
    s.typed("kai ");
    vi.advanceTimersByTime(1000);
    expect(run).toHaveBeenCalledTimes(2);
    s.submit("kai");
    expect(run).toHaveBeenCalledTimes(3);
    // A submit cancels the timer of the typing before it; an empty submit does nothing.
    s.typed("lea");
    s.submit("lea");
    vi.advanceTimersByTime(1000);
    s.submit("  ");
    expect(run.mock.calls.map((c) => c[0])).toEqual(["k", "kai", "kai", "lea"]);
  });

  it("results leave out the signed-in user and friends, by userId or id", () => {
    const users = [{ userId: "me" }, { userId: "u_kai" }, { id: "u_eve" }, { id: "u_lea" }, {}];
    expect(withoutSelfAndFriends(users, "me", new Set(["u_eve"]))).toEqual([{ userId: "u_kai" }, { id: "u_lea" }]);
  });
});
