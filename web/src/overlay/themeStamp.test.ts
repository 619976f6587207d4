import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, describe, expect, it, vi } from "vitest";

const script = readFileSync(resolve(__dirname, "themeStamp.js"), "utf8");
const root = document.documentElement;

afterEach(() => {
  localStorage.clear();
  root.removeAttribute("data-theme");
  root.className = "";
  vi.restoreAllMocks();
});

function stampWith(mode: string | null, palette: string | null) {
  if (mode !== null) localStorage.setItem("corvel_mode_v3", mode);
  if (palette !== null) localStorage.setItem("corvel_palette_v3", palette);
  new Function(script)();
}

describe("overlay theme stamp", () => {
  it.each([
    [null, null, "corvel"],
    ["dark", "ember", "ember"],
    ["light", "ember", "light"],
    ["dark", "base", null],
  ])("mode %j, palette %j → data-theme %j, never the dark class", (mode, palette, theme) => {
    stampWith(mode, palette);
    expect(root.getAttribute("data-theme")).toBe(theme);
    expect(root.classList.contains("dark")).toBe(false);
  });

  it("follows a theme change made in another window", () => {
    stampWith("dark", "ember");
    localStorage.setItem("corvel_palette_v3", "base");
    window.dispatchEvent(new StorageEvent("storage", { key: "corvel_palette_v3" }));
    expect(root.hasAttribute("data-theme")).toBe(false);
    localStorage.setItem("corvel_mode_v3", "light");
    window.dispatchEvent(new StorageEvent("storage", { key: "unrelated" }));
    expect(root.hasAttribute("data-theme")).toBe(false);
    window.dispatchEvent(new StorageEvent("storage", { key: "corvel_mode_v3" }));
    expect(root.getAttribute("data-theme")).toBe("light");
  });

  it("leaves the defaults when storage cannot be read", () => {
    root.setAttribute("data-theme", "keep");
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(() => new Function(script)()).not.toThrow();
    expect(root.getAttribute("data-theme")).toBe("keep");
  });
});
