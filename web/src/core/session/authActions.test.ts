import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { authState, initialAuthFields } from "./authState";
import { completeMFALogin, initialize, login, register, restoreAccount, setClientBoot } from "./authActions";
import { setFingerprintLoaderForTests } from "./deviceFingerprint";
import { resetRefreshStateForTests } from "./refresh";
import { resetAccountStatusForTests } from "./accountStatus";
import { setSessionHooks } from "./sessionHooks";
import { accessToken, json, scriptFetch } from "./testSupport";

const tokens = (n = 1) => ({ success: true, accessToken: accessToken(n), refreshToken: `r${n + 1}`, sessionId: "s1" });

beforeEach(() => {
  localStorage.clear();
  resetRefreshStateForTests();
  resetAccountStatusForTests();
  authState.setState(initialAuthFields());
  setFingerprintLoaderForTests(async () => ({ get: async () => ({ visitorId: "fp-1" }) }));
  setClientBoot(true);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
  setFingerprintLoaderForTests(null);
});

describe("initialize", () => {
  it("without a stored refresh token ends signed out without a request", async () => {
    const calls = scriptFetch(() => json(200, {}));
    await initialize();
    expect(calls).toHaveLength(0);
    expect(authState.getState()).toMatchObject({ isAuthenticated: false, isLoading: false, _isInitializing: false });
  });

  it("restores the session, connects the gateway and staggers the other areas", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout"] });
    localStorage.setItem("corvel_refresh_token", "r1");
    const order: string[] = [];
    setSessionHooks({
      connectGateway: (id) => void order.push(`gateway ${id}`),
      initVoiceState: () => void order.push("voice"),
      initCallState: () => void order.push("call"),
      loadNotificationPreferences: () => void order.push("notif"),
    });
    scriptFetch((url) => (url.includes("/api/auth/refresh") ? json(200, tokens()) : json(200, { user: { id: "u1", bio: "hi" } })));
    await initialize();
    expect(authState.getState()).toMatchObject({ isAuthenticated: true, isLoading: false, user: { id: "u1", username: "alice" } });
    expect(localStorage.getItem("corvel_refresh_token")).toBe("r2");
    expect(order).toEqual(["gateway u1"]);
    await vi.advanceTimersByTimeAsync(50);
    expect(order).toEqual(["gateway u1", "voice"]);
    await vi.advanceTimersByTimeAsync(150);
    expect(order).toEqual(["gateway u1", "voice", "call", "notif"]);
    await vi.waitFor(() => expect(authState.getState().user?.bio).toBe("hi"));
    setSessionHooks({ connectGateway: () => {}, initVoiceState: () => {}, initCallState: () => {}, loadNotificationPreferences: () => {} });
  });

  it("four lost races in a row end signed out with the token still stored", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout"] });
    localStorage.setItem("corvel_refresh_token", "r1");
    const calls = scriptFetch(() => json(409, { success: false, error: "REFRESH_TOKEN_RACE" }));
    const done = initialize();
    await vi.advanceTimersByTimeAsync(450);
    await done;
    expect(calls).toHaveLength(4);
    expect(authState.getState()).toMatchObject({ isAuthenticated: false, isLoading: false, _isInitializing: false });
    expect(localStorage.getItem("corvel_refresh_token")).toBe("r1");
  });

  it("a lost race is retried with the token another page stored meanwhile", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout"] });
    localStorage.setItem("corvel_refresh_token", "r1");
    const calls = scriptFetch((url, body) => {
      if (!url.includes("refresh")) return json(200, {});
      if ((body as { refreshToken: string }).refreshToken === "r1") {
        localStorage.setItem("corvel_refresh_token", "rOther");
        return json(409, { success: false, error: "REFRESH_TOKEN_RACE" });
      }
      return json(200, tokens());
    });
    const done = initialize();
    await vi.advanceTimersByTimeAsync(150);
    await done;
    expect(calls.filter((c) => c.url.includes("refresh")).map((c) => (c.body as { refreshToken: string }).refreshToken)).toEqual(["r1", "rOther"]);
    expect(authState.getState().isAuthenticated).toBe(true);
  });

  it.each([
    ["a definitive rejection clears it", 401, { success: false, error: "REFRESH_TOKEN_EXPIRED" }, null],
    ["a transient failure keeps it", 503, { success: false, error: "DOWN" }, "r1"],
    ["an undecodable token clears it", 200, { success: true, accessToken: "garbage", refreshToken: "r2" }, null],
  ])("%s", async (_n, status, body, stored) => {
    localStorage.setItem("corvel_refresh_token", "r1");
    scriptFetch(() => json(status, body));
    await initialize();
    expect(authState.getState()).toMatchObject({ isAuthenticated: false, isLoading: false });
    expect(localStorage.getItem("corvel_refresh_token")).toBe(stored);
  });

  it("a network failure keeps the token", async () => {
    localStorage.setItem("corvel_refresh_token", "r1");
    scriptFetch(() => Promise.reject(new TypeError("Failed to fetch")));
    await initialize();
    expect(authState.getState()).toMatchObject({ isAuthenticated: false, isLoading: false, _isInitializing: false });
    expect(localStorage.getItem("corvel_refresh_token")).toBe("r1");
  });

  it("is guarded against re-entry", async () => {
    localStorage.setItem("corvel_refresh_token", "r1");
    const calls = scriptFetch((url) => (url.includes("refresh") ? json(200, tokens()) : json(200, {})));
    await Promise.all([initialize(), initialize()]);
    expect(calls.filter((c) => c.url.includes("refresh"))).toHaveLength(1);
  });
});

describe("login", () => {
  it.each([
    ["two-factor", json(200, { success: false, requires2FA: true, userId: "u1" }), { requires2FA: true, userId: "u1", email: "a@x", password: "pw", error: "2FA verification required" }],
    ["unverified e-mail", json(403, { success: false, error: "EMAIL_NOT_VERIFIED" }), { emailNotVerified: true, email: "a@x", message: "Please verify your email address before signing in." }],
    [
      "pending deletion",
      json(403, { success: false, error: "ACCOUNT_PENDING_DELETION", restoreToken: "rt" }),
      { accountPendingDeletion: true, email: "a@x", restoreToken: "rt", hardDeleteAt: "", message: "This account is scheduled for deletion." },
    ],
    ["a rejection", json(401, { success: false, error: "INVALID_CREDENTIALS", message: "Wrong password" }), { loginFailed: true, errorCode: "INVALID_CREDENTIALS", message: "Wrong password" }],
    ["an empty answer", new Response("", { status: 404 }), { loginFailed: true, errorCode: "HTTP 404" }],
  ])("%s", async (_n, res, expected) => {
    scriptFetch(() => res);
    const out = await login("a@x", "pw", "cap");
    expect(out).toMatchObject(expected);
    expect(authState.getState().isLoading).toBe(false);
  });

  it("signs in with the fingerprint, stores the session and merges the profile", async () => {
    const calls = scriptFetch((url) => (url.includes("/api/auth/login") ? json(200, { ...tokens(), profile: { avatarUrl: "/a.png" } }) : json(200, {})));
    await expect(login("a@x", "pw", "cap")).resolves.toBe(true);
    expect(calls[0]!.body).toEqual({ email: "a@x", password: "pw", captchaToken: "cap", fingerprint: "fp-1" });
    expect(authState.getState()).toMatchObject({ isAuthenticated: true, user: { id: "u1", avatarUrl: "/a.png" } });
    expect(localStorage.getItem("corvel_refresh_token")).toBe("r2");
  });

  // The token names the user by the username alone; the own record has the display name.
  it.each([
    ["a sign-in", () => login("a@x", "pw", "")],
    ["a restore", () => (localStorage.setItem("corvel_refresh_token", "r1"), initialize())],
  ])("after %s the user carries the own record's name and picture", async (_how, start) => {
    setClientBoot(false);
    scriptFetch((url) =>
      url.includes("/api/auth/") ? json(200, tokens()) : json(200, { user: { id: "u1", name: "Alice Liddell", username: "alice", avatarUrl: "/a.png" } }),
    );
    await start();
    await vi.waitFor(() => expect(authState.getState().user).toMatchObject({ id: "u1", name: "Alice Liddell", username: "alice", avatarUrl: "/a.png" }));
  });

  it("a network failure sets the error and answers false", async () => {
    scriptFetch(() => Promise.reject(new TypeError("Failed to fetch")));
    await expect(login("a@x", "pw", "")).resolves.toBe(false);
    expect(authState.getState()).toMatchObject({ error: "Failed to fetch", isLoading: false, isAuthenticated: false });
  });

  it("two-factor completion throws the code of a rejected code", async () => {
    scriptFetch(() => json(401, { success: false, error: "INVALID_TOTP" }));
    await expect(completeMFALogin("a@x", "pw", "", "000000")).rejects.toMatchObject({ message: "INVALID_TOTP", code: "INVALID_TOTP" });
  });

  it("sends an empty fingerprint when the library takes over 4 s", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout"] });
    setFingerprintLoaderForTests(() => new Promise(() => {}));
    const calls = scriptFetch(() => json(401, { success: false, error: "INVALID_CREDENTIALS" }));
    const out = login("a@x", "pw", "");
    await vi.advanceTimersByTimeAsync(4000);
    await out;
    expect((calls[0]!.body as { fingerprint: string }).fingerprint).toBe("");
  });
});

describe("register", () => {
  it.each([
    [["a@x.io", "short", "n", "alice"], "Password must be at least 8 characters long"],
    [["a@x.io", "longenough", "n", "al ice"], "Username can only contain letters, numbers, underscores, and hyphens"],
    [["a@x.io", "longenough", "n", "ålice"], "Username can only contain letters, numbers, underscores, and hyphens"],
    [["a x@y.io", "longenough", "n", "alice"], "Please enter a valid email address"],
    [["a@localhost", "longenough", "n", "alice"], "Please enter a valid email address"],
  ])("%j is refused before any request", async (args, error) => {
    const calls = scriptFetch(() => json(200, {}));
    const [email, password, name, username] = args as [string, string, string, string];
    await expect(register(email, password, name, username, "", 1990)).resolves.toEqual({ success: false, error });
    expect(calls).toHaveLength(0);
    expect(authState.getState()).toMatchObject({ error, isLoading: false });
  });

  it("without tokens in the answer asks the user to sign in", async () => {
    scriptFetch(() => json(200, { success: true }));
    await expect(register("a@x.io", "longenough", "Al", "al_1-x", "c", 1990)).resolves.toEqual({
      success: true,
      autoLoggedIn: false,
      message: "Account created successfully! Please login.",
    });
  });

  it("with tokens signs in and takes emailVerified from the answer", async () => {
    scriptFetch((url) => (url.includes("register") ? json(200, { ...tokens(), emailVerified: false }) : json(200, {})));
    await expect(register("a@x.io", "longenough", "Al", "alice", "c", 1990)).resolves.toEqual({ success: true, autoLoggedIn: true });
    expect(authState.getState()).toMatchObject({ isAuthenticated: true, emailVerified: false });
  });
});

describe("restoreAccount", () => {
  it("throws the server's message, answers false without tokens, and signs in with them", async () => {
    scriptFetch(() => json(400, { success: false, error: "INVALID_RESTORE_TOKEN", message: "Invalid restore token" }));
    await expect(restoreAccount("x")).rejects.toThrow("Invalid restore token");
    scriptFetch(() => json(200, { success: true }));
    await expect(restoreAccount("x")).resolves.toBe(false);
    scriptFetch(() => json(200, tokens()));
    await expect(restoreAccount("x")).resolves.toBe(true);
  });
});
