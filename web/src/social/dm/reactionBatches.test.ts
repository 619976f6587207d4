import { describe, expect, it } from "vitest";
import { reactionBatch } from "./reactionBatches";

const ids = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => `m${from + i}`);

describe("reaction batches", () => {
  it.each([
    ["nothing loaded yet", null, [], null, []],
    ["the first page: its first 25", null, ids(1, 50), null, ids(1, 25)],
    ["older loaded: the oldest 30", { first: "m51", last: "m100" }, ids(1, 100), "older", ids(1, 30)],
    ["newer loaded: the newest 30", { first: "m1", last: "m50" }, ids(1, 100), "newer", ids(71, 100)],
    ["a load that added nothing", { first: "m1", last: "m50" }, ids(1, 50), "older", []],
    ["a realtime message is no load", { first: "m1", last: "m50" }, ids(1, 51), null, []],
  ] as const)("%s", (_n, before, list, loaded, want) => {
    expect(reactionBatch(before, list, loaded)).toEqual(want);
  });
});
