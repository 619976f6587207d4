import { describe, expect, it } from "vitest";
import { invitePageState } from "./InvitePage";
import { discoveryQuery } from "../discovery/ServerDiscovery";

describe("the landing page's state", () => {
  const server = { server_id: "s" };
  it.each([
    ["no code", undefined, server, "invalid"],
    ["no data", "abc", null, "invalid"],
    ["banned and expired: the ban first", "abc", { ...server, is_banned: true, is_expired: true }, "banned"],
    ["expired", "abc", { ...server, is_expired: true }, "expired"],
    ["an invite", "abc", server, "invite"],
  ] as const)("%s", (_n, code, data, state) => {
    expect(invitePageState(code, data)).toBe(state);
  });
});

describe("discovery requests", () => {
  it("sends 16 a page, drops a blank keyword and sends the trimmed one", () => {
    expect(discoveryQuery({ keyword: "   ", tag: null, category: null, sort: "members" }, 0)).toEqual({ limit: 16, offset: 0, type: "public", sort: "members" });
    expect(discoveryQuery({ keyword: " owls ", tag: "fun", category: "Music", sort: "oldest" }, 32)).toEqual({ limit: 16, offset: 32, keyword: "owls", tag: "fun", category: "Music", type: "public", sort: "oldest" });
  });
});
