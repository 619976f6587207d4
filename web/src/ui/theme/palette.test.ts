import { beforeEach, expect, it } from "vitest";
import { pinPaletteToDocument } from "./palette";

const root = document.documentElement;

beforeEach(() => {
  localStorage.clear();
  root.removeAttribute("data-theme");
  root.removeAttribute("style");
  root.className = "";
});

it("pins the palette in dark mode without custom colours, and puts the user's look back", () => {
  localStorage.setItem("corvel_mode_v3", "light");
  root.setAttribute("data-theme", "light");
  root.style.setProperty("--accent", "#123456");
  root.style.setProperty("--bg-plate", "red");

  const restore = pinPaletteToDocument("corvel");
  expect(root.getAttribute("data-theme")).toBe("corvel");
  expect(root.classList.contains("dark")).toBe(true);
  expect(root.style.getPropertyValue("--accent")).toBe("");

  restore();
  expect(root.getAttribute("data-theme")).toBe("light");
  expect(root.classList.contains("dark")).toBe(false);
  expect(root.style.getPropertyValue("--accent")).toBe("#123456");
  expect(root.style.getPropertyValue("--bg-plate")).toBe("red");
});

it("restores the stored dark palette", () => {
  localStorage.setItem("corvel_palette_v3", "midnight");
  const restore = pinPaletteToDocument("corvel");
  restore();
  expect(root.getAttribute("data-theme")).toBe("midnight");
  expect(root.classList.contains("dark")).toBe(true);
});
