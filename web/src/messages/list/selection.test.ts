import { beforeEach, describe, expect, it } from "vitest";
import { enterSelectionMode, exitSelectionMode, selectAll, selectionClick, selectionState } from "./selection";

const ids = ["a", "b", "c", "d", "e", "f"];
const picked = () => [...selectionState.getState().selectedIds].sort();

beforeEach(() => {
  exitSelectionMode();
  enterSelectionMode("c1", "s1");
});

describe("selection mode", () => {
  it.each<[string, [string, boolean][], string[]]>([
    ["plain clicks toggle", [["b", false], ["d", false], ["b", false]], ["d"]],
    ["Shift picks the range from the last click, either way", [["e", false], ["b", true]], ["b", "c", "d", "e"]],
    ["a range adds to what is picked", [["a", false], ["c", false], ["e", true]], ["a", "c", "d", "e"]],
    ["Shift with nothing picked before toggles one", [["c", true]], ["c"]],
  ])("%s", (_n, clicks, want) => {
    for (const [id, shift] of clicks) selectionClick(id, shift, ids);
    expect(picked()).toEqual(want);
  });

  it("All picks every row; leaving clears, and clicks outside the mode do nothing", () => {
    selectAll(ids);
    expect(picked()).toEqual(ids);
    expect(selectionState.getState()).toMatchObject({ active: true, channelId: "c1", serverId: "s1" });
    exitSelectionMode();
    selectionClick("a", false, ids);
    expect(selectionState.getState()).toMatchObject({ active: false, channelId: null, lastSelectedId: null });
    expect(picked()).toEqual([]);
  });

  it("entering another channel starts empty", () => {
    selectionClick("a", false, ids);
    enterSelectionMode("c2");
    expect(selectionState.getState().channelId).toBe("c2");
    expect(picked()).toEqual([]);
  });
});
