import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ASK_GAP_MS, checkPushPrompt, pushPromptState, readPromptRecord, resetPushPromptPage, type PromptRecord } from "./pushPrompt";

const NOW = 1_800_000_000_000;
let permission: NotificationPermission = "default";

beforeEach(() => {
  localStorage.clear();
  resetPushPromptPage();
  permission = "default";
  vi.stubGlobal("Notification", { get permission() {
    return permission;
  } });
});
afterEach(() => {
  vi.unstubAllGlobals();
  document.body.innerHTML = "";
});

const stored = (rec: PromptRecord) => localStorage.setItem("corvel-push-prompt", JSON.stringify(rec));
const isOpen = () => pushPromptState.getState().open;

describe("the push prompt check", () => {
  it.each<[string, PromptRecord | string, NotificationPermission, boolean, PromptRecord]>([
    ["first time", {}, "default", true, { lastAskedAt: NOW, askCount: 1 }],
    ["unreadable record", "{oops", "default", true, { lastAskedAt: NOW, askCount: 1 }],
    ["settled", { settled: true }, "default", false, { settled: true }],
    ["three asks already", { askCount: 3, lastAskedAt: 0 }, "default", false, { askCount: 3, lastAskedAt: 0 }],
    ["asked 6 days ago", { askCount: 1, lastAskedAt: NOW - ASK_GAP_MS + 86_400_000 }, "default", false, { askCount: 1, lastAskedAt: NOW - ASK_GAP_MS + 86_400_000 }],
    ["asked 7 days ago", { askCount: 2, lastAskedAt: NOW - ASK_GAP_MS }, "default", true, { askCount: 3, lastAskedAt: NOW }],
    ["already granted", {}, "granted", false, { settled: true }],
    ["already denied", { askCount: 1, lastAskedAt: 0 }, "denied", false, { askCount: 1, lastAskedAt: 0, settled: true }],
  ])("%s", async (_, rec, perm, opens, after) => {
    if (typeof rec === "string") localStorage.setItem("corvel-push-prompt", rec);
    else stored(rec);
    permission = perm;
    await checkPushPrompt(NOW);
    expect(isOpen()).toBe(opens);
    expect(readPromptRecord()).toEqual(after);
  });

  it("no Notification API at all: unknown, not settled, not shown", async () => {
    vi.stubGlobal("Notification", undefined);
    await checkPushPrompt(NOW);
    expect([isOpen(), readPromptRecord()]).toEqual([false, {}]);
  });

  it("waits while the user types without counting, and shows on the next event", async () => {
    for (const make of [() => document.createElement("input"), () => document.createElement("textarea")]) {
      const field = document.body.appendChild(make());
      field.focus();
      await checkPushPrompt(NOW);
      expect([isOpen(), readPromptRecord()]).toEqual([false, {}]);
      field.blur();
    }
    await checkPushPrompt(NOW);
    expect(isOpen()).toBe(true);
  });

  it("asks at most once per page life, even for events arriving together", async () => {
    await Promise.all([checkPushPrompt(NOW), checkPushPrompt(NOW)]);
    expect(readPromptRecord().askCount).toBe(1);
    pushPromptState.setState({ open: false });
    localStorage.clear();
    await checkPushPrompt(NOW + 1);
    expect([isOpen(), readPromptRecord()]).toEqual([false, {}]);
  });
});
