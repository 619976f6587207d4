import { describe, expect, it } from "vitest";
import { dmPath, playedOf, profileActions } from "./profilePageModel";

describe("profile page actions", () => {
  it.each([
    [null, false, ["login"]],
    ["self", false, ["edit"]],
    ["pending", false, ["accept", "decline", "message", "block"]],
    ["none", false, ["add", "message", "block"]],
    ["none", true, ["message", "block"]],
    ["sent", false, ["requestSent", "cancel", "message", "block"]],
    ["blocked", false, ["blocked", "unblock"]],
    ["friends", false, ["message", "remove", "block"]],
  ] as const)("%s (bot %s)", (relation, bot, want) => {
    expect(profileActions(relation, bot)).toEqual(want);
  });

  it("messages by username, else by id", () => {
    expect(dmPath({ id: "u_1", username: "ada" })).toBe("/dm/ada");
    expect(dmPath({ id: "u_1", username: "" })).toBe("/dm/u_1");
  });

  it.each([
    [0.5, { kind: "underMinute" }],
    [45, { kind: "minutes", m: 45 }],
    [60, { kind: "hours", h: 1 }],
    [125, { kind: "hoursMinutes", h: 2, m: 5 }],
  ])("%s minutes played", (minutes, want) => expect(playedOf(minutes)).toEqual(want));
});
