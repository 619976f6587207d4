import { describe, expect, it } from "vitest";
import { profileCardAnchor } from "./useProfileCard";

describe("profileCardAnchor", () => {
  it.each([
    ["centred over the element, 10 px above", { left: 100, top: 300, width: 40 }, { x: 120, y: 290 }],
    ["an element at the very top still gets the gap", { left: 0, top: 4, width: 0 }, { x: 0, y: -6 }],
    ["no element: mid-window, a third from the top", null, { x: 640, y: 240 }],
    ["an element's full box travels with the point", { left: 100, top: 300, width: 40, height: 20 }, { x: 120, y: 290, rect: { left: 100, top: 300, width: 40, height: 20 } }],
  ])("%s", (_name, box, want) => {
    expect(profileCardAnchor(box, { width: 1280, height: 720 })).toEqual(want);
  });
});
