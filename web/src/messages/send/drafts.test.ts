import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DRAFTS_KEY, clearAllDrafts, clearDraft, getDraft, resetDraftCache, saveDraft } from "./drafts";

const stored = () => JSON.parse(localStorage.getItem(DRAFTS_KEY) ?? "null");

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  localStorage.clear();
  resetDraftCache();
});
afterEach(() => vi.useRealTimers());

describe("drafts", () => {
  it("reads the older bare-text form and writes the whole map 500 ms after the last change", () => {
    localStorage.setItem(DRAFTS_KEY, JSON.stringify({ c1: "old text", c2: { text: "new" } }));
    expect(getDraft("c1")).toEqual({ text: "old text", replyTo: null, files: [] });
    saveDraft("c3", "a");
    vi.advanceTimersByTime(400);
    saveDraft("c3", "ab");
    vi.advanceTimersByTime(400);
    expect(stored()).toEqual({ c1: "old text", c2: { text: "new" } });
    vi.advanceTimersByTime(100);
    expect(stored()).toEqual({ c1: { text: "old text" }, c2: { text: "new" }, c3: { text: "ab" } });
  });

  it("keeps a reply snapshot cut to 500 characters; a target without an id clears it", () => {
    const target = { id: "m1", content: "x".repeat(600), senderName: "Ann", senderId: "u2", attachments: [{ filename: "a.png", size: 3, contentType: "image/png", url: "u" }], extra: 1 };
    saveDraft("c1", "", target);
    const { replyTo } = getDraft("c1");
    expect(replyTo?.content).toHaveLength(500);
    expect(replyTo).toMatchObject({ id: "m1", senderName: "Ann", senderId: "u2", attachments: [{ name: "a.png", size: 3, type: "image/png", url: "u" }] });
    expect(replyTo).not.toHaveProperty("extra");
    saveDraft("c1", "", { content: "no id" });
    expect(getDraft("c1").replyTo).toBeNull();
  });

  it("keeps files in memory only and removes the storage key once no draft is left", () => {
    const file = new File(["x"], "a.txt");
    saveDraft("c1", "hello", null, [file]);
    vi.advanceTimersByTime(500);
    expect(stored()).toEqual({ c1: { text: "hello" } });
    expect(getDraft("c1").files).toEqual([file]);
    clearDraft("c1");
    vi.advanceTimersByTime(500);
    expect(localStorage.getItem(DRAFTS_KEY)).toBeNull();
    expect(getDraft("c1")).toEqual({ text: "", replyTo: null, files: [] });
  });

  it("a sign-out leaves no draft, reply or file, not even one whose write was still waiting", () => {
    localStorage.setItem(DRAFTS_KEY, JSON.stringify({ c1: { text: "stored" } }));
    saveDraft("c2", "typed", { id: "m1", content: "quoted" }, [new File(["x"], "a.txt")]);
    clearAllDrafts();
    const none = { text: "", replyTo: null, files: [] };
    for (const key of ["c1", "c2"]) expect(getDraft(key)).toEqual(none);
    vi.advanceTimersByTime(500);
    expect(localStorage.getItem(DRAFTS_KEY)).toBeNull();
    // And what a reload would read.
    resetDraftCache();
    for (const key of ["c1", "c2"]) expect(getDraft(key)).toEqual(none);
  });
});
