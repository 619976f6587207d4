import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { authState, initialAuthFields } from "./authState";
import { refreshAccessToken, resetRefreshStateForTests } from "./refresh";
import { accessToken, json, scriptFetch } from "./testSupport";

const REFRESH = "https://api.corvel.app/api/auth/refresh";

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date", "setTimeout", "clearTimeout"] });
  localStorage.clear();
  localStorage.setItem("corvel_refresh_token", "r1");
  resetRefreshStateForTests();
  authState.setState({ ...initialAuthFields(), isAuthenticated: true, isLoading: false, jwt: accessToken(0), user: { id: "u1" } as never });
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("refreshAccessToken", () => {
  it("merges concurrent callers into one request, stores the rotation and reuses it for 5 s", async () => {
    const fresh = accessToken(1);
    const calls = scriptFetch(() => json(200, { success: true, accessToken: fresh, refreshToken: "r2", sessionId: "s9" }));
    const [a, b] = await Promise.all([refreshAccessToken(), refreshAccessToken()]);
    expect([a, b]).toEqual([fresh, fresh]);
    expect(calls).toHaveLength(1);
    expect(calls[0]).toMatchObject({ url: REFRESH, body: { refreshToken: "r1" } });
    expect(calls[0]!.headers.Authorization).toBeUndefined();
    expect([localStorage.getItem("corvel_refresh_token"), localStorage.getItem("corvel_session_id")]).toEqual(["r2", "s9"]);
    expect(authState.getState().jwt).toBe(fresh);

    vi.advanceTimersByTime(4900);
    await refreshAccessToken();
    expect(calls).toHaveLength(1);
    vi.advanceTimersByTime(200);
    await refreshAccessToken();
    expect(calls).toHaveLength(2);
  });

  it.each([
    ["INVALID_REFRESH_TOKEN", 401, { success: false, error: "INVALID_REFRESH_TOKEN" }, true],
    ["SESSION_REVOKED", 401, { success: false, error: "SESSION_REVOKED" }, true],
    ["ACCOUNT_DISABLED", 403, { success: false, error: "ACCOUNT_DISABLED" }, true],
    ["the status text for 401", 401, null, true],
    ["the status text for 404", 404, null, true],
    ["the status text for 429", 429, null, false],
    ["a 5xx", 503, { success: false, error: "SERVICE_UNAVAILABLE" }, false],
    ["a 500 without a code", 500, null, false],
    ["a success without tokens", 200, { success: true }, false],
    ["a non-JSON answer", 502, "<html>", false],
  ])("a refresh rejected with %s signs out: %s", async (_n, status, body, definitive) => {
    scriptFetch(() => (body === null ? new Response("", { status }) : typeof body === "string" ? new Response(body, { status }) : json(status, body)));
    await expect(refreshAccessToken()).resolves.toBeNull();
    expect(authState.getState().isAuthenticated).toBe(!definitive);
    expect(localStorage.getItem("corvel_refresh_token")).toBe(definitive ? null : "r1");
  });

  it("a network failure keeps the session", async () => {
    scriptFetch(() => Promise.reject(new TypeError("Failed to fetch")));
    await expect(refreshAccessToken()).resolves.toBeNull();
    expect(authState.getState().isAuthenticated).toBe(true);
    expect(localStorage.getItem("corvel_refresh_token")).toBe("r1");
  });

  it("a lost rotation race keeps the current token", async () => {
    const held = authState.getState().jwt;
    scriptFetch(() => json(409, { success: false, error: "REFRESH_TOKEN_RACE" }));
    await expect(refreshAccessToken()).resolves.toBe(held);
    expect(authState.getState().isAuthenticated).toBe(true);
  });

  it("without a stored refresh token a signed-in page signs out", async () => {
    localStorage.clear();
    const calls = scriptFetch(() => json(200, {}));
    await expect(refreshAccessToken()).resolves.toBeNull();
    expect(calls).toHaveLength(0);
    expect(authState.getState().isAuthenticated).toBe(false);
  });
});
