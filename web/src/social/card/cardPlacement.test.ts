import { describe, expect, it } from "vitest";
import { placeProfileCard } from "./cardPlacement";

const viewport = { width: 1280, height: 720 };
const card = { width: 352, height: 400 };

describe("placeProfileCard", () => {
  it.each([
    ["anchor with room on its left: 352 + 12 left of it, 16 above", { anchor: { left: 900, top: 200, width: 200, height: 40 } }, { left: 536, top: 184 }],
    ["anchor near the left edge: 12 right of its right side", { anchor: { left: 100, top: 200, width: 200, height: 40 } }, { left: 312, top: 184 }],
    ["anchor near the top: kept 12 inside", { anchor: { left: 900, top: 10, width: 200, height: 40 } }, { left: 536, top: 12 }],
    ["anchor near the bottom: the whole card stays inside", { anchor: { left: 900, top: 700, width: 200, height: 20 } }, { left: 536, top: 308 }],
    ["anchor at the right edge whose right side has no room: clamped inside", { anchor: { left: 20, top: 200, width: 1250, height: 40 } }, { left: 916, top: 184 }],
    ["pointer with room: 24 right of it, 12 above", { pointer: { x: 300, y: 300 } }, { left: 324, top: 288 }],
    ["pointer near the right edge: 352 + 24 left of it", { pointer: { x: 1200, y: 300 } }, { left: 824, top: 288 }],
    ["pointer in the corner: kept 12 inside both ways", { pointer: { x: 1275, y: 715 } }, { left: 899, top: 308 }],
    ["pointer at the left of a narrow window: clamped to the edge", { pointer: { x: 5, y: 0 } }, { left: 29, top: 12 }],
    ["neither: centred", {}, { left: 464, top: 160 }],
  ])("%s", (_name, where, want) => {
    expect(placeProfileCard({ ...where, card, viewport })).toEqual(want);
  });

  it("a card taller than the window sits at the top margin", () => {
    expect(placeProfileCard({ pointer: { x: 10, y: 500 }, card: { width: 352, height: 800 }, viewport })).toEqual({ left: 34, top: 12 });
  });
});
