import { describe, expect, it } from "vitest";
import { coverUrl, elapsedSince, formatLength, iconUrl, inviteFresh, steamArtUrl, stillPlaying, usableAppId, usableSteamAppId } from "./recapText";

describe("match length", () => {
  it.each([
    [0, "0m"],
    [29, "0m"],
    [3_540, "59m"],
    // 59.5 minutes round to 60, which is no longer under an hour.
    [3_570, "1h 0m"],
    [3_600 + 25 * 60, "1h 25m"],
    [2 * 3_600, "2h 0m"],
  ])("%i s is %s", (sec, want) => expect(formatLength(sec)).toBe(want));
});

describe("ids and art addresses", () => {
  it.each([
    ["3141590", true],
    ["1", true],
    ["1234567890", true],
    ["12345678901", false],
    ["", false],
    ["12a", false],
    ["-1", false],
  ])("Steam app id %j usable: %s", (id, ok) => {
    expect(usableSteamAppId(id) !== null).toBe(ok);
    expect(steamArtUrl(id, "hero") !== null).toBe(ok);
  });

  it("builds the art under the API's game-art paths, and an app id must be all digits", () => {
    expect(steamArtUrl("730", "logo")).toMatch(/\/api\/game-art\/steam\/730\/logo$/);
    expect(coverUrl("123", "abc")).toMatch(/\/api\/game-art\/discord\/123\/abc$/);
    expect(iconUrl("123", "def")).toMatch(/\/api\/game-icon\/123\/def$/);
    expect([usableAppId("12x"), coverUrl("12x", "abc"), iconUrl("123", "")]).toEqual([null, null, null]);
  });

  it.each(["../x", "a/b", "..", ".", "x?y#z", "%2e%2e"])("a hash of %j stays inside one segment", (hash) => {
    for (const [url, prefix] of [
      [coverUrl("123", hash), "/api/game-art/discord/123/"],
      [iconUrl("123", hash), "/api/game-icon/123/"],
    ] as const) {
      if (url === null) {
        expect([".", ".."]).toContain(hash);
        continue;
      }
      const path = new URL(url).pathname;
      expect(path.startsWith(prefix)).toBe(true);
      expect(path.slice(prefix.length)).not.toMatch(/[/?#]/);
      expect(decodeURIComponent(path.slice(prefix.length))).toBe(hash);
    }
  });
});

describe("invite freshness and presence", () => {
  const now = Date.parse("2026-12-17T12:00:00Z");
  const ago = (min: number) => new Date(now - min * 60_000).toISOString();
  it.each([
    [ago(0), true],
    [ago(719), true],
    [ago(720), false],
    [ago(12 * 60 + 1), false],
    ["not a time", false],
    [null, false],
  ])("posted at %j is fresh: %s", (ts, fresh) => expect(inviteFresh(ts, now)).toBe(fresh));

  it.each([
    ["unknown presence", undefined, true],
    ["presence without an activity field", {}, true],
    ["the same game", { activityName: "Ridgeline", activityAppId: "42" }, true],
    ["another game", { activityName: "Other", activityAppId: "7" }, false],
    ["no game", { activityName: null, activityAppId: null }, false],
    ["an empty activity name", { activityName: "", activityAppId: "42" }, false],
  ])("%s: still playing %s", (_what, presence, playing) => expect(stillPlaying(presence, "42")).toBe(playing));

  it.each([
    [ago(0.5), { kind: "just" }],
    [ago(1), { kind: "min", mins: 1 }],
    [ago(59.9), { kind: "min", mins: 59 }],
    [ago(60), { kind: "hours", h: 1, m: 0 }],
    [ago(135), { kind: "hours", h: 2, m: 15 }],
    [undefined, null],
  ])("elapsed since %j", (start, want) => expect(elapsedSince(start, now)).toEqual(want));
});
