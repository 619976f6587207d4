import { afterEach, describe, expect, it, vi } from "vitest";
import { authState, initialAuthFields } from "./authState";
import { initialize, login } from "./authActions";
import { refreshAccessToken, resetRefreshStateForTests } from "./refresh";
import { setFingerprintLoaderForTests } from "./deviceFingerprint";
import { accessToken, json, scriptFetch } from "./testSupport";

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  setFingerprintLoaderForTests(null);
});

describe("log output", () => {
  it("never carries an access or refresh token, whatever the flow", async () => {
    const printed: string[] = [];
    for (const level of ["log", "info", "warn", "error", "debug"] as const) {
      vi.spyOn(console, level).mockImplementation((...args: unknown[]) => void printed.push(JSON.stringify(args)));
    }
    setFingerprintLoaderForTests(async () => Promise.reject(new Error("no canvas")));
    const access = accessToken(1);
    const secretRefresh = "rt_secret_value_123";
    localStorage.clear();
    authState.setState(initialAuthFields());
    resetRefreshStateForTests();

    scriptFetch(() => json(200, { success: true, accessToken: access, refreshToken: secretRefresh, sessionId: "s" }));
    await login("a@x", "pw", "");
    resetRefreshStateForTests();
    scriptFetch(() => Promise.reject(new TypeError("Failed to fetch")));
    await refreshAccessToken();
    resetRefreshStateForTests();
    scriptFetch(() => new Response(`token ${secretRefresh} Bearer ${access}`, { status: 502 }));
    await refreshAccessToken();
    await initialize();
    resetRefreshStateForTests();
    scriptFetch(() => json(401, { success: false, error: "INVALID_REFRESH_TOKEN", refreshToken: secretRefresh }));
    await refreshAccessToken();

    expect(printed.length).toBeGreaterThan(0);
    for (const line of printed) {
      expect(line).not.toContain(access);
      expect(line).not.toContain(secretRefresh);
    }
  });
});
