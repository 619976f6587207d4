import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { apiFetch } from "../core/api/apiFetch";
import { initI18n } from "../i18n";
import { showErrorToast } from "../ui/dialogs";
import { loadPreferencesForSettings, notificationPrefsState, resetNotificationPrefs, updatePreference } from "./store";

vi.mock("../core/api/apiFetch", () => ({ apiFetch: vi.fn() }));
vi.mock("../ui/dialogs", () => ({ showErrorToast: vi.fn() }));
const fetchMock = vi.mocked(apiFetch);
const prefs = () => notificationPrefsState.getState().preferences;

/** A request that answers when the test says so. */
function held() {
  let settle!: (ok: boolean) => void;
  const p = new Promise((resolve, reject) => (settle = (ok) => (ok ? resolve({ success: true }) : reject(new Error("no")))));
  return { p, settle };
}

beforeAll(() => initI18n());
afterEach(() => {
  resetNotificationPrefs();
  fetchMock.mockReset();
  vi.mocked(showErrorToast).mockReset();
});

describe("notification preferences", () => {
  it("loads over the defaults; a failed load keeps them and says so", async () => {
    fetchMock.mockResolvedValueOnce({ success: true, preferences: { dmPrivacy: "everyone" } });
    await loadPreferencesForSettings();
    expect(prefs()).toMatchObject({ dmPrivacy: "everyone", callPermission: "friends_only", mobilePush: true });
    fetchMock.mockRejectedValueOnce(new Error("down"));
    await loadPreferencesForSettings();
    expect(prefs().dmPrivacy).toBe("everyone");
    expect(notificationPrefsState.getState().isLoading).toBe(false);
    expect(showErrorToast).toHaveBeenCalledWith("Failed to load notification preferences");
  });

  it("sends only the changed key, shows it at once and counts the save", async () => {
    const req = held();
    fetchMock.mockReturnValueOnce(req.p);
    const done = updatePreference("callPermission", "nobody");
    expect(prefs().callPermission).toBe("nobody");
    expect(notificationPrefsState.getState().saving).toBe(1);
    expect(fetchMock).toHaveBeenCalledWith(expect.stringMatching(/\/api\/notifications\/preferences$/), { method: "PUT", body: { callPermission: "nobody" } });
    req.settle(true);
    expect(await done).toBe(true);
    expect(notificationPrefsState.getState().saving).toBe(0);
    expect(prefs().callPermission).toBe("nobody");
  });

  it.each<[string, boolean, string]>([
    // changed again meanwhile, the value after the failure
    ["a failed save puts the old value back", false, "friends_only"],
    ["a failed save leaves a later change alone", true, "server_members"],
  ])("%s", async (_n, changedAgain, after) => {
    const first = held();
    const second = held();
    fetchMock.mockReturnValueOnce(first.p).mockReturnValueOnce(second.p);
    const done = updatePreference("dmPrivacy", "everyone");
    const later = changedAgain ? updatePreference("dmPrivacy", "server_members") : null;
    first.settle(false);
    expect(await done).toBe(false);
    expect(prefs().dmPrivacy).toBe(after);
    expect(showErrorToast).toHaveBeenCalledWith("Failed to update preference");
    second.settle(true);
    await later;
    expect(notificationPrefsState.getState().saving).toBe(0);
  });
});
