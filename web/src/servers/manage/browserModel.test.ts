import { describe, expect, it } from "vitest";
import { ALL_PERMISSIONS, PERMISSIONS, combine, type Role } from "../permissions";
import type { Category, Channel } from "../types";
import { browseChannels, browseRoles, describeRole, roleSections } from "./browserModel";

const ch = (id: string, categoryId: string | null | undefined, position: number, extra: Partial<Channel> = {}): Channel => ({ id, serverId: "s", name: id, categoryId, position, ...extra });
const cat = (id: string, position: number): Category => ({ id, serverId: "s", name: id.toUpperCase(), position });

describe("browsing channels", () => {
  const categories = [cat("b", 1), cat("a", 0)];
  const channels = [
    ch("loose", null, 0),
    ch("b2", "b", 2),
    ch("a1", "a", 0, { topic: "Raid Night" }),
    ch("b1", "b", 1, { description: "patch notes" }),
    ch("orphan", "gone", 0),
    ch("odd", "uncategorized", 1),
  ];

  it("groups by category in position order, channels without a known category last", () => {
    const groups = browseChannels(channels, categories, "");
    expect(groups.map((g) => [g.id, g.channels.map((c) => c.id)])).toEqual([
      ["a", ["a1"]],
      ["b", ["b1", "b2"]],
      [null, ["loose", "orphan", "odd"]],
    ]);
  });

  it.each([
    ["name", "B2", [["b", ["b2"]]]],
    ["topic, any case", "raid", [["a", ["a1"]]]],
    ["description", "PATCH", [["b", ["b1"]]]],
    ["nothing", "zzz", []],
  ] as const)("filters by %s and drops empty groups", (_what, filter, want) => {
    expect(browseChannels(channels, categories, filter).map((g) => [g.id, g.channels.map((c) => c.id)])).toEqual(want);
  });
});

describe("browsing roles", () => {
  const roles: Role[] = [
    { id: "@everyone", name: "@everyone", position: 0, permissions: PERMISSIONS.SEND_MESSAGES },
    { id: "r_admin", name: "Admins", position: 5, permissions: PERMISSIONS.ADMINISTRATOR },
    { id: "r_all", name: "Everything", position: 4, permissions: ALL_PERMISSIONS },
    { id: "r_mod", name: "Mods", position: 3, permissions: combine(["KICK_MEMBERS", "MANAGE_MESSAGES", "PIN_MESSAGES"]) },
    { id: "r_tag", name: "Tagged", position: 3, permissions: PERMISSIONS.CREATE_INVITE },
  ];

  it("leaves out every role holding ADMINISTRATOR and sorts the rest", () => {
    expect(browseRoles(roles, "").map((r) => r.id)).toEqual(["r_mod", "r_tag", "@everyone"]);
    expect(browseRoles(roles, "MO").map((r) => r.id)).toEqual(["r_mod"]);
  });

  it("groups a role's bits by the editor's sections and describes it", () => {
    expect(roleSections(roles[3]).map((s) => [s.name, s.permissions.map((p) => p.name)])).toEqual([
      ["Membership", ["Kick Members"]],
      ["Text", ["Manage Messages", "Pin Messages"]],
    ]);
    // A bit outside the sections (Create Invite) grants nothing the browser shows.
    expect(roles.map(describeRole)).toEqual(["baseline", "adds", "adds", "adds", "nothing"]);
  });
});
