import { describe, expect, it } from "vitest";
import { bannerFill, safeLinkUrl, safeProfileColor } from "./profileLook";

// The browser's own check accepts var(), env() and attr() whatever they hold; this stand-in
// accepts everything, so the table shows what the function list and escape rule refuse alone.
const anything = () => true;

describe("profile colours", () => {
  it.each([
    ["#dc4a50", "#dc4a50"],
    ["red", "red"],
    ["  rgb(10 20 30)  ", "rgb(10 20 30)"],
    ["color-mix(in srgb, hsl(10 50% 50%), oklch(0.7 0.1 200))", "color-mix(in srgb, hsl(10 50% 50%), oklch(0.7 0.1 200))"],
    ["var(--x, url(https://tracker.example/p.png))", ""],
    ["v\\61r(--x)", ""],
    ["linear-gradient(red, blue)", ""],
    ["rgb(from var(--a) r g b)", ""],
    ["env(safe-area-inset-top)", ""],
    ["attr(data-x type(<color>))", ""],
    ["if(style(--a: 1): red; else: blue)", ""],
    ["url(x)", ""],
    ["rgb (1 2 3)", ""],
    ["", ""],
  ])("%j is used as %j", (value, want) => {
    expect(safeProfileColor(value, anything)).toBe(want);
  });

  it("refuses what the browser refuses, and anything that is not text", () => {
    expect(safeProfileColor("notacolour", () => false)).toBe("");
    expect(safeProfileColor(42, anything)).toBe("");
    expect(safeProfileColor(null, anything)).toBe("");
  });

  it("falls back to the id's hue when a colour is refused", () => {
    const refused = bannerFill("u_x", "var(--a, red)", "blue");
    expect(refused.backgroundColor).toMatch(/^hsl\(\d+ 45% 40%\)$/);
    expect(refused.backgroundImage).toBeUndefined();
  });
});

describe("link safety", () => {
  it.each([
    ["https://github.com/demo", "https://github.com/demo"],
    ["http://example.com", "http://example.com/"],
    ["  https://x.example/a b ", "https://x.example/a%20b"],
    ["javascript:alert(1)", null],
    ["JAVASCRIPT:alert(1)", null],
    ["data:text/html,<b>x</b>", null],
    ["file:///etc/passwd", null],
    ["steam://run/440", null],
    ["www.example.com", null],
    ["", null],
  ])("%j links to %j", (raw, want) => expect(safeLinkUrl(raw)).toBe(want));
});
