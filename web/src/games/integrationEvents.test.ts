import { describe, expect, it } from "vitest";
import { checkIntegrationEvent } from "./integrationEvents";
import { compareVersions, versionAllows } from "./versionRule";

const squad = { team: "CT", map: "de_dust2", alive: true, helmet: false, health: 100, armor: 50, money: 4000, equipValue: 2900, roundKills: 1, kills: 10, assists: 2, deaths: 3 };
const recap = {
  map: "de_dust2", mapLabel: "Dust II", mode: "competitive", modeLabel: "Competitive", team: "CT", result: "win",
  myScore: 13, theirScore: 9, kills: 20, assists: 4, deaths: 12, mvps: 3, score: 55, headshotPct: 41.5, rounds: 22, durationSec: 2400,
};

describe("the version rule", () => {
  it.each([
    ["1.10.0", "1.9.9", 1],
    ["1.9.9", "1.10.0", -1],
    ["2.0.0-beta", "2.0.0", 0],
    ["1.7.21", "1.7.21", 0],
    ["1.7", "1.7.0", 0],
    ["1.x.5", "1.0.5", 0],
    ["1.7.21.9", "1.7.21", 0],
    // A part counts only as a whole number: trailing letters, signs, exponents and hex make it 0.
    ["9beta.0.0", "0.0.0", 0],
    ["1.9beta.0", "1.0.0", 0],
    ["1.0.5rc1", "1.0.0", 0],
    ["1.-2.0", "1.0.0", 0],
    ["1.2e1.0", "1.0.0", 0],
    ["1.0x10.0", "1.0.0", 0],
    ["1. 2.0", "1.0.0", 0],
    ["1.010.0", "1.10.0", 0],
  ])("%s against %s", (a, b, sign) => {
    expect(Math.sign(compareVersions(a, b))).toBe(sign);
  });

  it.each([
    [undefined, true],
    ["0.0.0", true],
    ["1.7.21", true],
    ["1.7.22", false],
    ["9.0.0", false],
    ["1.8beta.0", true],
  ])("an entry for %s on 1.7.21: %s", (min, allowed) => {
    expect(versionAllows(min, "1.7.21")).toBe(allowed);
  });
});

describe("the event check", () => {
  it.each([
    ["a 64-unit map", { type: "matchStart", map: "m".repeat(64), mode: "casual" }, { type: "matchStart", map: "m".repeat(64), mode: "casual" }],
    ["a 65-character map", { type: "matchStart", map: "m".repeat(65), mode: "casual" }, null],
    // Lengths count UTF-16 units: 33 emoji are 66 units.
    ["a map of 33 emoji", { type: "matchStart", map: "😀".repeat(33), mode: "" }, null],
    ["unlisted fields dropped", { type: "status", details: "Dust II", state: "7 : 3", extra: 1 }, { type: "status", details: "Dust II", state: "7 : 3" }],
    ["a 129-unit status", { type: "status", details: "d".repeat(129), state: "" }, null],
    ["clear", { type: "clear", junk: [1] }, { type: "clear" }],
    ["a round phase", { type: "roundPhase", phase: "freezetime", round: 3 }, { type: "roundPhase", phase: "freezetime", round: 3 }],
    ["a 17-unit phase", { type: "roundPhase", phase: "p".repeat(17), round: 3 }, null],
    ["a death without a round", { type: "death" }, null],
    ["a death at round NaN", { type: "death", round: NaN }, null],
    ["a death at round Infinity", { type: "death", round: Infinity }, null],
    ["a death as text round", { type: "death", round: "3" }, null],
    ["health 10,000,000", { type: "squadState", state: { ...squad, health: 10_000_000 } }, null],
    ["health -10,000,000", { type: "squadState", state: { ...squad, health: -10_000_000 } }, null],
    ["health 9,999,999 with an extra key", { type: "squadState", state: { ...squad, health: 9_999_999, weapon: "ak47" } }, { type: "squadState", state: { ...squad, health: 9_999_999, weapon: "ak47" } }],
    ["a squad state without helmet", { type: "squadState", state: { ...squad, helmet: undefined } }, null],
    ["a 9-unit team", { type: "squadState", state: { ...squad, team: "TERRORIST" } }, null],
    ["a recap with an extra key", { type: "matchEnd", recap: { ...recap, note: "gg" } }, { type: "matchEnd", recap: { ...recap, note: "gg" } }],
    ["a recap with another result", { type: "matchEnd", recap: { ...recap, result: "draw" } }, null],
    ["a recap missing its rounds", { type: "matchEnd", recap: { ...recap, rounds: undefined } }, null],
    ["another type", { type: "launch" }, null],
    ["a list", [{ type: "clear" }], null],
    ["null", null, null],
    ["a text", "clear", null],
  ])("%s", (_what, raw, want) => {
    expect(checkIntegrationEvent(raw)).toEqual(want);
  });
});
