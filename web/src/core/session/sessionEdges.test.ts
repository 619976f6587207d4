import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { authState, initialAuthFields } from "./authState";
import { authPost, isDefinitiveRefreshError } from "./authPost";
import { getJWT, getUsersByIds, checkUsernameExists } from "./authFetch";
import { getDeviceFingerprint, setFingerprintLoaderForTests } from "./deviceFingerprint";
import { processForceLogout, processSessionRevoked } from "./revocation";
import { isPlatformBanned, requestBanStatus, resetPlatformBanForTests, setBanStatus } from "./platformBan";
import { proactiveRefreshDelay } from "./useTokenRefresh";
import { refreshAccessToken, resetRefreshStateForTests } from "./refresh";
import { accessToken, json, jwt, scriptFetch } from "./testSupport";

function signedIn() {
  authState.setState({ ...initialAuthFields(), isAuthenticated: true, isLoading: false, jwt: accessToken(), user: { id: "u1" } as never });
  localStorage.setItem("corvel_refresh_token", "r1");
  localStorage.setItem("corvel_session_id", "s1");
}

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  resetRefreshStateForTests();
  signedIn();
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("auth POST answers", () => {
  it.each([
    [new Response("", { status: 404 }), { success: false, error: "HTTP 404", message: "Empty response from server (status 404). The endpoint may not exist or the backend may be unreachable." }],
    [new Response("x".repeat(300), { status: 502 }), { success: false, error: "HTTP 502", message: `Non-JSON response from server (status 502): ${"x".repeat(200)}` }],
    [json(500, { success: false, message: "oops" }), { success: false, error: "HTTP 500", message: "oops" }],
    [json(401, { success: false, error: "INVALID_REFRESH_TOKEN" }), { success: false, error: "INVALID_REFRESH_TOKEN" }],
  ])("%#", async (res, expected) => {
    scriptFetch(() => res);
    await expect(authPost("https://api.corvel.app/api/auth/refresh", {})).resolves.toEqual(expected);
  });

  it.each([
    ["USER_NOT_FOUND", true],
    ["ACCOUNT_DELETED", true],
    ["HTTP 400", true],
    ["HTTP 499", true],
    ["HTTP 429", false],
    ["HTTP 500", false],
    ["HTTP 200", false],
    ["RATE_LIMITED", false],
    [undefined, false],
  ])("%j is definitive: %s", (code, yes) => {
    expect(isDefinitiveRefreshError(code)).toBe(yes);
  });
});

describe("getJWT", () => {
  it.each([
    ["an hour left: held token", 3600, false],
    ["20 s left: refreshed", 20, true],
    ["no exp claim: refreshed", null, true],
  ])("%s", async (_n, ttl, refreshes) => {
    const held = ttl === null ? jwt({ uid: "u1" }) : accessToken(1, ttl);
    authState.setState({ jwt: held });
    const fresh = accessToken(2);
    const calls = scriptFetch(() => json(200, { success: true, accessToken: fresh, refreshToken: "r2" }));
    await expect(getJWT()).resolves.toBe(refreshes ? fresh : held);
    expect(calls).toHaveLength(refreshes ? 1 : 0);
  });
});

describe("user lookup", () => {
  it("fetches 25 unknown users in groups of 10, 10 and 5 and serves the cache afterwards", async () => {
    let open = 0;
    const peaks: number[] = [];
    const calls = scriptFetch(async (url) => {
      open += 1;
      peaks.push(open);
      await new Promise((r) => setTimeout(r, 5));
      open -= 1;
      const id = new URL(url).searchParams.get("userId")!;
      return id === "u7" ? json(404, { error: "USER_NOT_FOUND" }) : json(200, { user: { $id: id, username: id } });
    });
    const ids = Array.from({ length: 25 }, (_, i) => `u${i}`);
    const users = await getUsersByIds([...ids, "u3"]);
    expect(calls).toHaveLength(25);
    expect(Math.max(...peaks)).toBe(10);
    expect(users.size).toBe(24);
    expect(users.get("u3")).toMatchObject({ id: "u3", $id: "u3" });
    await getUsersByIds(["u1", "u2"]);
    expect(calls).toHaveLength(25);
  });

  it.each([
    [json(200, { success: true, exists: false }), false],
    [json(200, { success: true, exists: true }), true],
    [json(200, { success: true }), true],
    [json(500, {}), true],
  ])("checkUsernameExists %#", async (res, exists) => {
    const calls = scriptFetch(() => res);
    await expect(checkUsernameExists("a b&c")).resolves.toBe(exists);
    expect(calls[0]!.url).toBe("https://api.corvel.app/check_username?username=a+b%26c");
    expect(calls[0]!.headers.Authorization).toBeUndefined();
  });
});

describe("fingerprint", () => {
  afterEach(() => setFingerprintLoaderForTests(null));

  it.each([
    ["a visitor id", async () => ({ get: async () => ({ visitorId: "abc" }) }), "abc"],
    ["a non-string result", async () => ({ get: async () => ({ visitorId: 5 }) }), ""],
    ["a failure", async () => Promise.reject(new Error("no canvas")), ""],
  ])("%s", async (_n, loader, out) => {
    setFingerprintLoaderForTests(loader as never);
    await expect(getDeviceFingerprint()).resolves.toBe(out);
  });

  it("is computed once per page", async () => {
    const loader = vi.fn(async () => ({ get: async () => ({ visitorId: "abc" }) }));
    setFingerprintLoaderForTests(loader);
    await getDeviceFingerprint();
    await getDeviceFingerprint();
    expect(loader).toHaveBeenCalledTimes(1);
  });
});

describe("revocation events", () => {
  it.each([
    ["another session's id", { sessionId: "s2" }, true],
    ["this session's id", { sessionId: "s1", reason: "password_changed" }, false],
    ["no session id", {}, false],
  ])("SESSION_REVOKED with %s", (_n, payload, staysSignedIn) => {
    processSessionRevoked(payload);
    expect(authState.getState().isAuthenticated).toBe(staysSignedIn);
    expect(localStorage.getItem("corvel_refresh_token")).toBe(staysSignedIn ? "r1" : null);
  });

  it("FORCE_LOGOUT marks an under-age sign-out", () => {
    processForceLogout({ reason: "account_underage" });
    expect(sessionStorage.getItem("corvel:underage-signout")).toBe("1");
    expect(authState.getState().isAuthenticated).toBe(false);
    signedIn();
    processForceLogout({});
    expect(sessionStorage.getItem("corvel:underage-signout")).toBe("1");
    expect(authState.getState().isAuthenticated).toBe(false);
  });
});

describe("cross-page channel", () => {
  const peer = () => new BroadcastChannel("corvel-auth");

  it("takes a peer's token and refresh token, and does not refresh again within 3 s", async () => {
    const fresh = accessToken(7);
    const ch = peer();
    ch.postMessage({ type: "refreshed", accessToken: fresh, refreshToken: "rPeer", sessionId: "sPeer", at: Date.now() });
    await vi.waitFor(() => expect(authState.getState().jwt).toBe(fresh));
    expect([localStorage.getItem("corvel_refresh_token"), localStorage.getItem("corvel_session_id")]).toEqual(["rPeer", "sPeer"]);
    const calls = scriptFetch(() => json(200, {}));
    await expect(refreshAccessToken()).resolves.toBe(fresh);
    expect(calls).toHaveLength(0);
    ch.close();
  });

  it("a peer's sign-out signs this page out once; ignored when already signed out", async () => {
    const ch = peer();
    const seen: unknown[] = [];
    ch.onmessage = (e) => seen.push(e.data);
    ch.postMessage("not an object");
    ch.postMessage({ type: "logged-out", at: Date.now() });
    await vi.waitFor(() => expect(authState.getState().isAuthenticated).toBe(false));
    await vi.waitFor(() => expect(seen).toHaveLength(1));
    ch.postMessage({ type: "logged-out", at: Date.now() });
    await new Promise((r) => setTimeout(r, 50));
    expect(seen).toHaveLength(1);
    ch.close();
  });
});

describe("platform ban", () => {
  beforeEach(() => resetPlatformBanForTests());

  it("looks ids up once, in batches of 200", async () => {
    const calls = scriptFetch((_u, body) => {
      const ids = (body as { userIds: string[] }).userIds;
      return json(200, { banned: ids.filter((id) => id.endsWith("7")) });
    });
    const ids = Array.from({ length: 450 }, (_, i) => `u${i}`);
    await Promise.all([requestBanStatus([...ids, "", "u1"]), requestBanStatus(ids)]);
    expect(calls.map((c) => (c.body as { userIds: string[] }).userIds.length)).toEqual([200, 200, 50]);
    expect([isPlatformBanned("u7"), isPlatformBanned("u8"), isPlatformBanned("nobody")]).toEqual([true, false, false]);
    await requestBanStatus(["u7"]);
    expect(calls).toHaveLength(3);
    setBanStatus("u7", false);
    expect(isPlatformBanned("u7")).toBe(false);
  });
});

describe("proactive refresh delay", () => {
  const now = 1_000_000_000_000;
  it.each([
    ["no exp", jwt({ uid: "u" }), 300_000],
    ["an hour left", jwt({ exp: now / 1000 + 3600 }), 2_880_000],
    ["a minute left", jwt({ exp: now / 1000 + 60 }), 60_000],
    ["expired", jwt({ exp: now / 1000 - 10 }), 60_000],
  ])("%s", (_n, token, delay) => {
    expect(proactiveRefreshDelay(token, now)).toBe(delay);
  });
});
