import { beforeEach, describe, expect, it } from "vitest";
import { createSavedMessagesState, readSavedPage, savedGroupOf, savedMessagePath, SAVED_PAGE_SIZE, type SavedApi, type SavedMessage } from "./savedMessagesState";

const rec = (id: string, extra: Partial<SavedMessage> = {}): SavedMessage => ({ messageId: id, channelId: "c1", serverId: "s1", content: id, ...extra });
const recs = (from: number, n: number) => Array.from({ length: n }, (_, i) => rec(`m${from + i}`));

/** Answers each request from the queue; every call is written down. */
function fakeApi(answers: unknown[]) {
  const calls: string[] = [];
  const next = (call: string) => {
    calls.push(call);
    const a = answers.shift();
    return a instanceof Error ? Promise.reject(a) : Promise.resolve(a);
  };
  const api: SavedApi = {
    list: (before) => next(`GET before=${before}`),
    save: (r) => next(`POST ${r.messageId}`),
    unsave: (id) => next(`DELETE ${id}`),
  };
  return { api, calls };
}

describe("reading a page", () => {
  it.each<[string, unknown, number, boolean, string | null]>([
    ["a plain list ends the paging, however long", recs(0, 50), 50, false, null],
    ["more, as the answer says, with a cursor", { savedMessages: recs(0, 3), hasMore: true, nextCursor: "k3" }, 3, true, "k3"],
    ["more said, but no cursor to go on with", { savedMessages: recs(0, 50), hasMore: true }, 50, false, null],
    ["an empty cursor counts as none", { savedMessages: recs(0, 50), hasMore: true, nextCursor: "" }, 50, false, null],
    ["no word on more: a full page with a cursor goes on", { savedMessages: recs(0, 50), nextCursor: "k50" }, 50, true, "k50"],
    ["no word on more: a short page ends it", { savedMessages: recs(0, 49), nextCursor: "k49" }, 49, false, "k49"],
    ["no more, whatever the page's size", { savedMessages: recs(0, 50), hasMore: false, nextCursor: "k50" }, 50, false, "k50"],
    ["records without a message id are left out", { savedMessages: [rec("a"), { channelId: "c1" }, null], hasMore: false }, 1, false, null],
    ["an answer of another shape is an empty last page", { ok: true }, 0, false, null],
  ])("%s", (_n, answer, count, hasMore, cursor) => {
    const page = readSavedPage(answer);
    expect([page.items.length, page.hasMore, page.cursor]).toEqual([count, hasMore, cursor]);
  });
});

describe("paging the saved list", () => {
  it("pages of 50 go on with the cursor, duplicates are dropped, and the end stops the asking", async () => {
    const f = fakeApi([
      { savedMessages: recs(0, SAVED_PAGE_SIZE), hasMore: true, nextCursor: "c50" },
      // The next page repeats the last two of the first (a save moved them).
      { savedMessages: [...recs(48, 2), ...recs(50, 10)], hasMore: false, nextCursor: null },
    ]);
    const s = createSavedMessagesState(f.api);
    await s.fetchSaved(true);
    await s.fetchSaved();
    await s.fetchSaved();
    const st = s.store.getState();
    expect(f.calls).toEqual(["GET before=null", "GET before=c50"]);
    expect([st.savedMessages.length, new Set(st.savedMessages.map((m) => m.messageId)).size, st.hasMore, Object.keys(st.savedIds).length]).toEqual([60, 60, false, 60]);
    // A reset starts from the top again.
    f.calls.length = 0;
    await s.fetchSaved(true);
    expect(f.calls).toEqual(["GET before=null"]);
  });

  it("a failed page leaves the list as it was and can be asked for again", async () => {
    const f = fakeApi([{ savedMessages: [rec("a")], hasMore: true, nextCursor: "k" }, new Error("offline"), { savedMessages: [rec("b")], hasMore: false }]);
    const s = createSavedMessagesState(f.api);
    await s.fetchSaved(true);
    await s.fetchSaved();
    expect([s.store.getState().savedMessages.map((m) => m.messageId), s.store.getState().loading, s.store.getState().hasMore]).toEqual([["a"], false, true]);
    await s.fetchSaved();
    expect(f.calls).toEqual(["GET before=null", "GET before=k", "GET before=k"]);
    expect(s.store.getState().savedMessages.map((m) => m.messageId)).toEqual(["a", "b"]);
  });

  it("a sign-out drops a page still on its way", async () => {
    let release!: (v: unknown) => void;
    const s = createSavedMessagesState({ list: () => new Promise((ok) => (release = ok)), save: async () => ({}), unsave: async () => ({}) });
    const loading = s.fetchSaved(true);
    s.resetSavedMessages();
    release({ savedMessages: [rec("theirs")], hasMore: false });
    await loading;
    expect([s.store.getState().savedMessages, s.store.getState().loaded]).toEqual([[], false]);
  });
});

describe("saving and unsaving", () => {
  let f: ReturnType<typeof fakeApi>;
  let s: ReturnType<typeof createSavedMessagesState>;
  const listed = () => s.store.getState().savedMessages.map((m) => m.messageId);
  beforeEach(async () => {
    f = fakeApi([{ savedMessages: [rec("old")], hasMore: false }]);
    s = createSavedMessagesState(f.api);
    await s.fetchSaved(true);
    f.calls.length = 0;
  });

  it("saving a saved message or unsaving an unsaved one sends nothing", async () => {
    await s.saveMessage(rec("old"));
    await s.unsaveMessage("never-saved");
    expect(f.calls).toEqual([]);
    expect(listed()).toEqual(["old"]);
  });

  it("a save marks at once and puts the server's record in front", async () => {
    const server = { ...rec("new"), savedAt: "2026-12-16T10:00:00.000Z" };
    f = fakeApi([{ savedMessage: server }]);
    s = createSavedMessagesState(f.api);
    const saving = s.saveMessage(rec("new"));
    expect([s.isSaved("new"), listed()]).toEqual([true, []]);
    await saving;
    expect(s.store.getState().savedMessages).toEqual([server]);
  });

  it.each([
    ["the record itself", (r: SavedMessage) => r],
    ["wrapped as savedMessage", (r: SavedMessage) => ({ savedMessage: r })],
  ])("the server's answer may be %s", async (_n, wrap) => {
    const server = { ...rec("new"), savedAt: "2026-12-16T10:00:00.000Z" };
    f = fakeApi([wrap(server)]);
    s = createSavedMessagesState(f.api);
    await s.saveMessage(rec("new"));
    expect(s.store.getState().savedMessages[0].savedAt).toBe(server.savedAt);
  });

  it("a refused save removes the mark; a refused unsave puts the record back in its place", async () => {
    f = fakeApi([{ savedMessages: [rec("a"), rec("b"), rec("c")], hasMore: false }, new Error("nope"), new Error("nope")]);
    s = createSavedMessagesState(f.api);
    await s.fetchSaved(true);
    await expect(s.saveMessage(rec("n"))).rejects.toThrow("nope");
    expect(s.isSaved("n")).toBe(false);
    const unsaving = s.unsaveMessage("b");
    expect([s.isSaved("b"), listed()]).toEqual([false, ["a", "c"]]);
    await expect(unsaving).rejects.toThrow("nope");
    expect([s.isSaved("b"), listed()]).toEqual([true, ["a", "b", "c"]]);
  });
});

describe("the page's headings and jumps", () => {
  // Local times: the headings follow the user's calendar days.
  const now = new Date(2026, 11, 16, 9, 30);
  it.each<[string, string | undefined, string]>([
    ["earlier today", new Date(2026, 11, 16, 0, 5).toISOString(), "today"],
    ["late yesterday", new Date(2026, 11, 15, 23, 59).toISOString(), "yesterday"],
    ["two days back", new Date(2026, 11, 14, 12, 0).toISOString(), "week"],
    ["six days back", new Date(2026, 11, 10, 0, 1).toISOString(), "week"],
    ["seven days back", new Date(2026, 11, 9, 23, 0).toISOString(), "older"],
    ["a clock a little ahead", new Date(2026, 11, 16, 9, 31).toISOString(), "today"],
    ["no time", undefined, "older"],
    ["an unreadable time", "soon", "older"],
  ])("%s", (_n, at, want) => {
    expect(savedGroupOf(at, now)).toBe(want);
  });

  it.each([
    [{ messageId: "m 1", channelId: "c_hq_general", serverId: "s_hq" }, "/servers/s_hq/channels/c_hq_general?msg=m%201"],
    // A direct message keeps the other person as its channel and has no server.
    [{ messageId: "d_1", channelId: "u_alice" }, "/dm/u_alice?msg=d_1"],
    [{ messageId: "d_1", channelId: "u_alice", serverId: null }, "/dm/u_alice?msg=d_1"],
  ])("%j opens %s", (m, want) => {
    expect(savedMessagePath(m)).toBe(want);
  });
});
