import { describe, expect, it } from "vitest";
import { authorStanding } from "./authorRole";

const server = {
  ownerId: "u_owner",
  custom_roles: [
    { id: "r_low", name: "Member", color: "#111111", position: 1 },
    { id: "r_plain", name: "Helper", color: "", position: 2 },
    { id: "r_high", name: "Moderator", color: "#3ba55d", position: 5 },
  ],
  member_roles: { u_mod: ["r_low", "r_high"], u_helper: ["r_low", "r_plain"], u_owner: ["r_low"], u_admin: ["r_plain"], u_none: [] },
};

describe("author standing", () => {
  it.each([
    ["u_mod", { color: "#3ba55d", badge: { kind: "role", name: "Moderator" } }],
    // The top role has no colour: the name takes the next coloured one.
    ["u_helper", { color: "#111111", badge: { kind: "role", name: "Helper" } }],
    ["u_owner", { color: "#111111", badge: { kind: "owner", name: "" } }],
    ["u_admin", { color: null, badge: { kind: "admin", name: "" } }],
    ["u_none", { color: null, badge: null }],
    ["u_stranger", { color: null, badge: null }],
  ])("%s", (userId, standing) => {
    expect(authorStanding(server, ["u_admin"], userId)).toEqual(standing);
  });

  it("reads nothing without a server", () => {
    expect(authorStanding(null, [], "u_mod")).toEqual({ color: null, badge: null });
  });
});
