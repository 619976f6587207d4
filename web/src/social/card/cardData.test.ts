import { describe, expect, it } from "vitest";
import { lastSeenOf, mergeCardUser } from "./cardData";

describe("mergeCardUser", () => {
  it("keeps the caller's values over the profile's, except the ban and the decoration", () => {
    const caller = { id: "u1", name: "Row Name", avatarUrl: "row.png", bannedAt: null, avatarDecorationUrl: "old.png", bio: undefined };
    const profile = { id: "u1", name: "Profile Name", bio: "hi", nickname: "Nick", bannedAt: "2026-12-01", avatarDecorationUrl: "new.png" };
    expect(mergeCardUser(caller, profile)).toEqual({ id: "u1", name: "Row Name", avatarUrl: "row.png", bio: "hi", nickname: "Nick", bannedAt: "2026-12-01", avatarDecorationUrl: "new.png" });
  });

  it("drops a decoration the profile no longer has; keeps the caller's record when there is no profile", () => {
    expect(mergeCardUser({ id: "u1", avatarDecoration: "x" }, { id: "u1" })).toEqual({ id: "u1" });
    expect(mergeCardUser({ id: "u1", avatarDecoration: "x" }, null)).toEqual({ id: "u1", avatarDecoration: "x" });
  });
});

describe("lastSeenOf", () => {
  const now = Date.parse("2026-12-16T12:00:00Z");
  it.each([
    [now - 59_000, { kind: "now" }],
    [now - 60_000, { kind: "minutes", n: 1 }],
    [now - 3_599_000, { kind: "minutes", n: 59 }],
    [now - 3_600_000, { kind: "hours", n: 1 }],
    [now - 6 * 86_400_000, { kind: "days", n: 6 }],
    [now - 7 * 86_400_000, { kind: "date", at: new Date(now - 7 * 86_400_000) }],
    [undefined, { kind: "never" }],
    ["not a date", { kind: "never" }],
  ])("%s", (at, want) => {
    expect(lastSeenOf(typeof at === "number" ? new Date(at).toISOString() : at, now)).toEqual(want);
  });
});
