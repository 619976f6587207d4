import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../core/api/apiFetch", () => ({ apiFetch: () => Promise.reject(new Error("offline")) }));

const { wireClient } = await import("./wiring");
const { tabStore, TABS_KEY } = await import("./layout/tabStore");
const { authState, initialAuthFields } = await import("../core/session/authState");
const { finishSignOut, forceLocalLogout } = await import("../core/session/signOut");
const { getDraft, saveDraft, flushDrafts, DRAFTS_KEY } = await import("../messages/send/drafts");
const { getLastVisitedChannels, saveLastVisitedChannel } = await import("../servers");
const { applyPackMessages, i18n, initI18n } = await import("../i18n");
wireClient();

beforeEach(async () => {
  await initI18n();
  authState.setState({ ...initialAuthFields(), isAuthenticated: true, isLoading: false, user: { id: "u_first" } as never });
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("a sign-out leaves nothing of the account for the next one", () => {
  it.each([
    ["a sign-out", finishSignOut],
    ["a forced local sign-out", () => forceLocalLogout("test")],
  ])("%s: no tab, last channel, draft, reply snapshot or language of it stays", async (_what, signOut) => {
    const s = tabStore.getState();
    s.addTab("server", "s_first", { channelId: "c_first" });
    s.addTab("dm", "u_friend", { pinned: true });
    saveLastVisitedChannel("s_first", "c_first");
    localStorage.setItem("currentChannelId", "c_first");
    saveDraft("c_first", "half a thought", { id: "m1", content: "what I answer" });
    flushDrafts();
    await applyPackMessages("es", { x: "y" });

    signOut();

    expect(tabStore.getState()).toMatchObject({ tabs: [], activeTabId: null });
    expect(JSON.parse(localStorage.getItem(TABS_KEY) ?? "{}").state).toEqual({ tabs: [], activeTabId: null });
    expect(getLastVisitedChannels()).toEqual({});
    expect(localStorage.getItem("currentChannelId")).toBeNull();
    expect(getDraft("c_first")).toEqual({ text: "", replyTo: null, files: [] });
    expect(localStorage.getItem(DRAFTS_KEY)).toBeNull();
    await vi.waitFor(() => expect(i18n.locale).toBe("en"));
  });
});
