import { afterEach, describe, expect, it, vi } from "vitest";
import { isOverlayCorner, isOverlayEnabled, readOverlayPosition } from "./overlaySettings";

afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

describe("overlay switches in storage", () => {
  it.each([
    [null, true],
    ["true", true],
    ["false", false],
    ["False", true],
    ["0", true],
    ["", true],
  ])("enabled flag %j reads as %s", (stored, enabled) => {
    if (stored !== null) localStorage.setItem("corvel-overlay-enabled", stored);
    expect(isOverlayEnabled()).toBe(enabled);
  });

  it("reads the corner as stored, top-right when absent or unreadable", () => {
    expect(readOverlayPosition()).toBe("top-right");
    localStorage.setItem("corvel-overlay-position", "center");
    expect(readOverlayPosition()).toBe("center");
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(readOverlayPosition()).toBe("top-right");
    expect(isOverlayEnabled()).toBe(true);
  });

  it("knows the four corners exactly", () => {
    expect(["top-left", "top-right", "bottom-left", "bottom-right"].every(isOverlayCorner)).toBe(true);
    expect(["Top-Left", "center", "", 3].some(isOverlayCorner)).toBe(false);
  });
});
