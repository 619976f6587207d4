import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  BATCH_COLLECT_MS,
  REACTIONS_REFRESH_MS,
  REACTIONS_STALE_MS,
  batchReactionsStore,
  clearReactions,
  getMessageReactions,
  hasReactions,
  isStale,
  requestMultipleReactions,
  requestReactions,
  setBatchFetcher,
} from "./batchReactions";

let asked: string[][];
let fail = false;
let visibility: DocumentVisibilityState = "visible";
const thumbs = (who: string) => ({ "👍": [{ userId: who, userName: who }] });

beforeEach(() => {
  vi.useFakeTimers();
  asked = [];
  fail = false;
  visibility = "visible";
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => visibility });
  setBatchFetcher(async (ids) => {
    asked.push(ids);
    if (fail) throw new Error("HTTP 500");
    return Object.fromEntries(ids.filter((id) => id !== "none").map((id) => [id, thumbs(id)]));
  });
  clearReactions();
});
afterEach(() => {
  clearReactions();
  setBatchFetcher(null);
  vi.useRealTimers();
});

const settle = async (ms: number) => {
  await vi.advanceTimersByTimeAsync(ms);
};

describe("batch reactions", () => {
  it("collects ids asked within 100 ms of each other into one request", async () => {
    requestReactions("a", "c1");
    await settle(BATCH_COLLECT_MS - 10);
    requestMultipleReactions(["b", "a", "c"], "c1");
    await settle(BATCH_COLLECT_MS - 10);
    expect(asked).toEqual([]);
    await settle(10);
    expect(asked).toEqual([["a", "b", "c"]]);
    expect(getMessageReactions("b")).toEqual(thumbs("b"));
    expect(hasReactions("c")).toBe(true);
  });

  it("keeps an empty map for ids the answer leaves out, and does not ask for fresh ones again", async () => {
    requestMultipleReactions(["a", "none"], "c1");
    await settle(BATCH_COLLECT_MS);
    expect(getMessageReactions("none")).toEqual({});
    expect(hasReactions("none")).toBe(false);
    requestMultipleReactions(["a", "none"], "c1");
    await settle(BATCH_COLLECT_MS);
    expect(asked).toHaveLength(1);
  });

  it("refreshes stale entries every 30 s while the page is visible", async () => {
    requestReactions("a", "c1");
    await settle(BATCH_COLLECT_MS);
    // Ticks before five minutes find nothing stale.
    await settle(REACTIONS_STALE_MS - BATCH_COLLECT_MS - 1);
    expect(asked).toHaveLength(1);
    expect(isStale("a")).toBe(false);
    visibility = "hidden";
    await settle(REACTIONS_REFRESH_MS);
    expect(isStale("a")).toBe(true);
    expect(asked).toHaveLength(1);
    visibility = "visible";
    await settle(REACTIONS_REFRESH_MS + BATCH_COLLECT_MS);
    expect(asked).toEqual([["a"], ["a"]]);
    expect(isStale("a")).toBe(false);
  });

  it("a failed fetch keeps the old data", async () => {
    requestReactions("a", "c1");
    await settle(BATCH_COLLECT_MS);
    await settle(REACTIONS_STALE_MS + 1);
    fail = true;
    requestReactions("a", "c1");
    await settle(BATCH_COLLECT_MS);
    expect(asked).toEqual([["a"], ["a"]]);
    expect(getMessageReactions("a")).toEqual(thumbs("a"));
  });

  it("keeps at most 400 entries, dropping the oldest", async () => {
    requestMultipleReactions(Array.from({ length: 250 }, (_, i) => `old${i}`), "c1");
    await settle(BATCH_COLLECT_MS);
    requestMultipleReactions(Array.from({ length: 250 }, (_, i) => `new${i}`), "c1");
    await settle(BATCH_COLLECT_MS);
    const kept = Object.keys(batchReactionsStore.getState().reactionTimestamps);
    expect(kept).toHaveLength(400);
    expect(kept[0]).toBe("old100");
    expect(getMessageReactions("old99")).toBeNull();
    expect(Object.keys(batchReactionsStore.getState().reactions)).toHaveLength(400);
  });

  it("another conversation drops the data, and a late answer for the one left is not kept", async () => {
    requestReactions("a", "c1");
    await settle(BATCH_COLLECT_MS);
    let release!: () => void;
    setBatchFetcher((ids) => new Promise((ok) => (release = () => ok(Object.fromEntries(ids.map((id) => [id, thumbs(id)]))))));
    requestReactions("b", "c1");
    await settle(BATCH_COLLECT_MS);
    requestReactions("x", "c2");
    expect(getMessageReactions("a")).toBeNull();
    release();
    await settle(0);
    expect(getMessageReactions("b")).toBeNull();
  });
});
