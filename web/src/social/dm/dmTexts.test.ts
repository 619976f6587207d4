import { beforeAll, describe, expect, it } from "vitest";
import { initI18n } from "../../i18n";
import { durationText, elapsedText, filterGames, gameEntries, lastSeenText, memberSinceText } from "./dmTexts";

beforeAll(() => initI18n());

const NOW = Date.parse("2026-12-16T12:00:00.000Z");
const ago = (ms: number) => new Date(NOW - ms).toISOString();
const M = 60_000;

describe("profile panel times", () => {
  it.each([
    [null, "Offline"],
    ["not a date", "Offline"],
    [ago(59_000), "Last seen Just now"],
    [ago(M), "Last seen 1m ago"],
    [ago(59 * M), "Last seen 59m ago"],
    [ago(60 * M), "Last seen 1h ago"],
    [ago(23 * 60 * M + 59 * M), "Last seen 23h ago"],
    [ago(24 * 60 * M), "Last seen 1d ago"],
    [ago(6 * 24 * 60 * M), "Last seen 6d ago"],
    [ago(7 * 24 * 60 * M), "Last seen Dec 9"],
    // a clock ahead of ours is not "-3m ago"
    [new Date(NOW + 3 * M).toISOString(), "Last seen Just now"],
  ])("last seen %s reads %s", (at, text) => {
    expect(lastSeenText(at, NOW)).toBe(text);
  });

  it.each([
    [null, null],
    [ago(30_000), "Just started"],
    [ago(5 * M), "for 5m"],
    [ago(60 * M), "for 1h"],
    [ago(125 * M), "for 2h 5m"],
  ])("activity started %s reads %s", (at, text) => {
    expect(elapsedText(at, NOW)).toBe(text);
  });

  it.each([
    [30_000, "< 1m"],
    [45 * M, "45m"],
    [120 * M, "2h"],
    [61 * M, "1h 1m"],
  ])("a recent activity of %i ms reads %s", (ms, text) => {
    expect(durationText(ms)).toBe(text);
  });

  it("member since is relative, or recently joined without a time", () => {
    expect(memberSinceText(undefined, NOW)).toBe("Recently joined");
    expect(memberSinceText(ago(2 * 365 * 24 * 60 * M), NOW)).toBe("Member since 2 years ago");
  });
});

describe("game entries", () => {
  it.each([
    ["1–1 offers only solo", { minPlayers: 1, maxPlayers: 1 }, [{ solo: true, label: "SOLO" }]],
    ["1–4 offers both", { minPlayers: 1, maxPlayers: 4 }, [{ solo: false, label: "1–4 players" }, { solo: true, label: "SOLO" }]],
    ["2–2 names one count", { minPlayers: 2, maxPlayers: 2 }, [{ solo: false, label: "2 players" }]],
    ["3–6 cannot be played by two", { minPlayers: 3, maxPlayers: 6 }, []],
    ["no bounds: together, unlabelled", {}, [{ solo: false, label: null }]],
    ["only a minimum of 1", { minPlayers: 1 }, [{ solo: false, label: null }, { solo: true, label: "SOLO" }]],
    ["only a maximum of 1", { maxPlayers: 1 }, []],
  ])("%s", (_name, game, entries) => {
    expect(gameEntries(game)).toEqual(entries);
  });

  it("search keeps games whose name or description holds the text, ignoring case", () => {
    const games = [
      { id: "a", name: "Tic Tac Toe", shortDescription: "Three in a row" },
      { id: "b", name: "Solitaire", shortDescription: null },
    ];
    expect(filterGames(games, "ROW").map((g) => g.id)).toEqual(["a"]);
    expect(filterGames(games, "sol").map((g) => g.id)).toEqual(["b"]);
    expect(filterGames(games, "  ").length).toBe(2);
  });
});
