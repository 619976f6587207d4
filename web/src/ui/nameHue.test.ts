import { describe, expect, it } from "vitest";
import { initials, nameHue } from "./nameHue";

describe("nameHue and initials", () => {
  // Reference values of 32-bit FNV-1a: "" hashes as "?", "a" is 0xe40c292c.
  it.each([
    ["a", 0xe40c292c % 360],
    ["", 0x3a0cb08e % 360],
    ["?", 0x3a0cb08e % 360],
    ["foobar", 0xbf9cf968 % 360],
  ])("hue of %j", (name, hue) => {
    expect(nameHue(name)).toBe(hue);
  });

  it("hashes UTF-16 code units, so an astral character counts twice", () => {
    expect(nameHue("😀")).not.toBe(nameHue("\ud83d"));
    expect(nameHue("😀")).toBeGreaterThanOrEqual(0);
  });

  it.each([
    ["  mira ", "M"],
    ["", "?"],
    ["   ", "?"],
    ["élan", "É"],
    ["😀 x", "😀"],
  ])("initials of %j", (name, out) => {
    expect(initials(name)).toBe(out);
  });
});
