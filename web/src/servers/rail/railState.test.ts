import { beforeEach, describe, expect, it } from "vitest";
import { authState } from "../../core/session/authState";
import { serverStoreState } from "../serverStoreState";
import { resetServerArea } from "../reset";
import { pinnedKey, railState, resetRailState, saveRail, startRailOrder } from "./railState";

const srv = (id: string) => ({ id, name: id });
const signIn = (id: string) => authState.setState({ user: { id } as never, isAuthenticated: true });
// The session's list, as its SESSION_READY hydration stores it.
const sessionReady = (ids: string[]) => serverStoreState.setState({ servers: ids.map(srv), _bulkDataLastLoadedAt: Date.now() });
const layout = () => ({ rail: railState.getState().rail, drawer: railState.getState().drawer });

// The sign-out resets in the order the wiring runs them, after the session is gone.
function signOut() {
  authState.setState({ user: null, isAuthenticated: false });
  resetServerArea();
  resetRailState();
}

beforeEach(() => {
  localStorage.clear();
  signOut();
  startRailOrder();
});

describe("the rail across a sign-out", () => {
  it.each([
    ["the same user", "u_me", { rail: ["a", "b"], drawer: ["c", "d", "e"] }],
    ["another user, who pinned nothing", "u_other", { rail: ["a", "b", "c", "d"], drawer: ["e"] }],
  ])("signing in as %s lays out that user's own lists, pinning nothing on the way", (_who, next, expected) => {
    signIn("u_me");
    sessionReady(["a", "b", "c", "d", "e"]);
    saveRail({ pinned: ["a", "b"] });
    expect(layout()).toEqual({ rail: ["a", "b"], drawer: ["c", "d", "e"] });

    signOut();
    signIn(next);
    sessionReady(["a", "b", "c", "d", "e"]);
    expect(layout()).toEqual(expected);
    expect(localStorage.getItem(pinnedKey("u_me"))).toBe(JSON.stringify(["a", "b"]));
  });

  it("a server joined during the session still goes to the rail", () => {
    signIn("u_me");
    sessionReady(["a", "b", "c", "d", "e"]);
    saveRail({ pinned: ["a"] });
    serverStoreState.setState({ servers: ["a", "b", "c", "d", "e", "f"].map(srv) });
    expect(layout()).toEqual({ rail: ["f", "a"], drawer: ["b", "c", "d", "e"] });
  });
});
