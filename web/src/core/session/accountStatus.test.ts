import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { authState, initialAuthFields } from "./authState";
import { checkAccountStatus, resetAccountStatusForTests, statusGate } from "./accountStatus";
import { accessToken, json, scriptFetch } from "./testSupport";

beforeEach(() => {
  resetAccountStatusForTests();
  authState.setState({ ...initialAuthFields(), isAuthenticated: true, isLoading: false, jwt: accessToken() });
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("account status", () => {
  it("calls within 5 s share one answer; the tour flag counts only at start-up", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    const calls = scriptFetch(() => json(200, { emailVerified: false, featureTourPending: true, needsBirthYear: true }));
    await Promise.all([checkAccountStatus(false), checkAccountStatus(false)]);
    expect(calls).toHaveLength(1);
    expect(authState.getState()).toMatchObject({ emailVerified: false, needsBirthYear: true, featureTourPending: false });
    await checkAccountStatus(true);
    expect(calls).toHaveLength(1);
    expect(authState.getState().featureTourPending).toBe(true);
    vi.advanceTimersByTime(5000);
    await checkAccountStatus(false);
    expect(calls).toHaveLength(2);
  });

  it.each([
    [{ type: "pending_verification", reason: "underage" }, { type: "pending_verification", underage: true }],
    [{ type: "account_disabled" }, { type: "account_disabled", underage: false }],
    [{ type: "other" }, null],
  ])("a 403 with %j raises the gate %j", async (body, gate) => {
    scriptFetch(() => json(403, { success: false, error: "FORBIDDEN", ...body }));
    await checkAccountStatus(true);
    expect(statusGate.getState().gate).toEqual(gate);
  });
});
