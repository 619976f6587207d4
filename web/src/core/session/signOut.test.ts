import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { authState, initialAuthFields } from "./authState";
import { setSessionHooks, type SignOutReset } from "./sessionHooks";
import { forceLocalLogout, logout } from "./signOut";

let ran: string[];
const entry = (name: string, whenForced: boolean, fail = false): SignOutReset => ({
  name,
  whenForced,
  reset: () => {
    ran.push(name);
    if (fail) throw new Error(`${name} broke`);
  },
});

beforeEach(() => {
  ran = [];
  // Signed in without a token, so logout tells no server.
  authState.setState({ ...initialAuthFields(), isAuthenticated: true, isLoading: false, needsBirthYear: true, user: { id: "u1" } as never });
  localStorage.setItem("corvel_refresh_token", "r1");
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  setSessionHooks({ signOutResets: [], disconnectGateway: () => {} });
  vi.restoreAllMocks();
});

describe("sign-out resets", () => {
  const resets = [entry("queue", false), entry("points", true, true), entry("inbox", true)];

  it.each([
    ["logout", () => logout(), ["queue", "points", "inbox"]],
    ["forceLocalLogout", async () => forceLocalLogout("test"), ["points", "inbox"]],
  ])("%s runs its entries in order past a failing one and disconnects the gateway", async (_name, signOut, expected) => {
    const disconnect = vi.fn();
    setSessionHooks({ signOutResets: resets, disconnectGateway: disconnect });
    await signOut();
    expect(ran).toEqual(expected);
    expect(disconnect).toHaveBeenCalledTimes(1);
    expect(authState.getState()).toMatchObject({ isAuthenticated: false, user: null, needsBirthYear: false });
    expect(localStorage.getItem("corvel_refresh_token")).toBeNull();
    expect(console.error).toHaveBeenCalledWith(expect.any(String), "Sign-out reset of points failed:", expect.anything());
  });
});
