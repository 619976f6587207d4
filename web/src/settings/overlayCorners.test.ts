import { describe, expect, it } from "vitest";
import { chosenCorner, cornerAfterKey } from "./overlayCorners";

describe("overlay corner choice", () => {
  it.each([
    ["top-left", "ArrowRight", "top-right"],
    ["top-left", "ArrowDown", "top-right"],
    ["bottom-right", "ArrowRight", "top-left"],
    ["bottom-right", "ArrowDown", "top-left"],
    ["top-left", "ArrowLeft", "bottom-right"],
    ["top-left", "ArrowUp", "bottom-right"],
    ["bottom-left", "ArrowUp", "top-right"],
    ["top-right", "Enter", null],
  ] as const)("from %s, %s goes to %s", (from, key, to) => {
    expect(cornerAfterKey(from, key)).toBe(to);
  });

  it.each([
    ["bottom-left", "bottom-left"],
    ["top-right", "top-right"],
    ["center", "top-left"],
    ["Top-Left", "top-left"],
  ])("stored %s shows %s", (stored, shown) => {
    expect(chosenCorner(stored)).toBe(shown);
  });
});
