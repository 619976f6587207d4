import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "@testing-library/react";
import { API_BACKEND } from "../core/api/backends";

const apiFetch = vi.fn();
vi.mock("../core/api/apiFetch", () => ({ apiFetch: (...a: unknown[]) => apiFetch(...a) }));

const { authState } = await import("../core/session/authState");
const { processNoteUpdate, processPrimaryTagUpdate, processUserUpdate } = await import("./userProc");
const { getUserNote, loadNotes, saveUserNote, userNoteState } = await import("./userNoteState");
const { fetchUserProfile, getCachedProfile, clearProfileCache } = await import("./userProfileCache");
const { UserAvatar } = await import("./UserAvatar");
const { I18nProvider } = await import("@lingui/react");
const { i18n } = await import("@lingui/core");

beforeEach(() => {
  authState.setState({ user: { id: "me", name: "Me", primaryTag: null } as never });
  apiFetch.mockReset();
  clearProfileCache();
  loadNotes({});
});
afterEach(() => vi.restoreAllMocks());

describe("user processor", () => {
  it("merges updates of the signed-in user only", () => {
    processUserUpdate({ id: "other", name: "X" });
    processUserUpdate({ userId: "me", name: "New", bio: "hi", _seq: 3 });
    expect(authState.getState().user).toEqual({ id: "me", name: "New", primaryTag: null, bio: "hi" });
  });

  it("a primary tag change updates the own record and drops the server-less profile", async () => {
    apiFetch.mockResolvedValue({ user: { id: "u2" } });
    await fetchUserProfile("u2");
    await fetchUserProfile("u2", "s1");
    processPrimaryTagUpdate({ userId: "u2", primaryTag: { tag: "HQ" } });
    expect([getCachedProfile("u2"), getCachedProfile("u2", "s1")?.id]).toEqual([null, "u2"]);
    processPrimaryTagUpdate({ userId: "me", primaryTag: { tag: "HQ" } });
    expect(authState.getState().user?.primaryTag).toEqual({ tag: "HQ" });
  });

  it.each([
    ["sets a note by id", { id: "u2", note: "met at the raid" }, "met at the raid"],
    ["sets a note by user_id", { user_id: "u2", note: "x" }, "x"],
    ["a null note removes it", { id: "u2", note: null }, ""],
    ["an empty note removes it", { id: "u2", note: "" }, ""],
  ])("note event: %s", (_name, payload, want) => {
    loadNotes({ u2: "old", u3: "kept" });
    processNoteUpdate(payload);
    expect([getUserNote("u2"), getUserNote("u3")]).toEqual([want, "kept"]);
  });
});

describe("notes", () => {
  it("save the trimmed text, delete with null, and keep the map on failure", async () => {
    apiFetch.mockResolvedValue({});
    await saveUserNote("u/2", "  hello  ");
    expect(apiFetch).toHaveBeenLastCalledWith(`${API_BACKEND}/api/users/notes/u%2F2`, { method: "PUT", body: { note: "hello" } });
    await saveUserNote("u/2", "   ");
    expect(apiFetch).toHaveBeenLastCalledWith(`${API_BACKEND}/api/users/notes/u%2F2`, { method: "PUT", body: { note: null } });
    expect(userNoteState.getState().notes).toEqual({});
    loadNotes({ u2: "keep" });
    vi.spyOn(console, "error").mockImplementation(() => {});
    apiFetch.mockRejectedValueOnce(new Error("down"));
    await expect(saveUserNote("u2", "new")).rejects.toThrow("down");
    expect(getUserNote("u2")).toBe("keep");
  });
});

describe("avatar", () => {
  it("without a picture every avatar of a user shows the same generated one; unsafe pictures are not used", () => {
    i18n.loadAndActivate({ locale: "en", messages: {} });
    const { container } = render(
      <I18nProvider i18n={i18n}>
        <UserAvatar user={{ id: "u_x", name: "X" }} />
        <UserAvatar user={{ id: "u_x", username: "x", avatarUrl: "" }} size="xl" showStatus />
        <UserAvatar user={{ id: "u_y", avatarUrl: "javascript:alert(1)" }} />
      </I18nProvider>,
    );
    const srcs = [...container.querySelectorAll("img")].map((i) => i.getAttribute("src"));
    expect(srcs[0]).toMatch(/^data:image\/svg\+xml/);
    expect(srcs[1]).toBe(srcs[0]);
    expect(srcs[2]).toMatch(/^data:image\/svg\+xml/);
    expect(srcs[2]).not.toBe(srcs[0]);
    expect(container.querySelector("[data-status]")?.getAttribute("data-status")).toBe("offline");
  });
});
