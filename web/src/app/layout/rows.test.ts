import { describe, expect, it } from "vitest";
import { tabCounts, tabMarks, type CountSource } from "./tabCounts";
import { bottomNavRoute, conversationRoute, dmBadge, messageAge, sidebarRoute } from "./dmRows";

const src: CountSource = {
  serverChannels: { s1: [{ id: "c1" }, { id: "c2" }] },
  unreadCounts: { c1: 3, c2: -4, "server:s1:task": 2, "server:s1:event": 1, "server:s2:task": 7 },
  mentionCounts: { c1: 1, c2: -2 },
  serverUnreadTotals: { s1: 100, s2: 5 },
  dmUnreadCounts: { u1: 4, u2: -1 },
};

describe("tab counts", () => {
  it.each([
    ["a loaded server sums its channels and its task and event keys; negatives count as 0", "server", "s1", { unread: 6, mentions: 1 }],
    ["a server whose channels are not loaded shows its stored total", "server", "s2", { unread: 5, mentions: 0 }],
    ["an unknown server", "server", "s3", { unread: 0, mentions: 0 }],
    ["a conversation counts its unread messages as mentions too", "dm", "u1", { unread: 4, mentions: 4 }],
    ["a negative conversation count", "dm", "u2", { unread: 0, mentions: 0 }],
  ] as const)("%s", (_name, kind, targetId, counts) => {
    expect(tabCounts({ kind, targetId }, src)).toEqual(counts);
  });

  it.each([
    [{ unread: 5, mentions: 0 }, false, { badge: null, dot: true, bold: true }],
    [{ unread: 5, mentions: 0 }, true, { badge: null, dot: false, bold: false }],
    [{ unread: 5, mentions: 3 }, false, { badge: "3", dot: false, bold: false }],
    [{ unread: 500, mentions: 99 }, false, { badge: "99", dot: false, bold: false }],
    [{ unread: 500, mentions: 100 }, true, { badge: "99+", dot: false, bold: false }],
    [{ unread: 0, mentions: 0 }, false, { badge: null, dot: false, bold: false }],
  ])("%j (active %s) shows %j", (counts, active, marks) => {
    expect(tabMarks(counts, active)).toEqual(marks);
  });
});

describe("conversation rows", () => {
  const now = new Date(2026, 5, 15, 12, 0, 0);
  const ago = (ms: number) => new Date(now.getTime() - ms);
  const MIN = 60_000;
  it.each([
    [ago(59_999), "now"],
    [ago(MIN), "1m"],
    [ago(59 * MIN + 59_000), "59m"],
    [ago(60 * MIN), "1h"],
    [ago(23 * 60 * MIN + 59 * MIN), "23h"],
    [ago(24 * 60 * MIN), "1d"],
    [ago(6 * 24 * 60 * MIN + 23 * 60 * MIN), "6d"],
    [new Date(2026, 0, 5, 9, 0), "Jan 5"],
    [new Date(2025, 11, 31, 23, 0), "Dec 31"],
  ])("a message at %s reads %s", (at, text) => {
    expect(messageAge(at, now)).toBe(text);
  });

  it.each([
    [0, null],
    [1, "1"],
    [9, "9"],
    [10, "9+"],
  ])("%i unread: %s", (n, badge) => expect(dmBadge(n)).toBe(badge));

  it("links by username when known, else by id, each as one segment", () => {
    expect(conversationRoute({ userId: "u1", user: { username: "bob" } })).toBe("/dm/bob");
    expect(conversationRoute({ userId: "u/1" })).toBe("/dm/u%2F1");
    expect(conversationRoute({ userId: "u1" }, "m&1")).toBe("/dm/u1?msg=m%261");
  });

  it.each([
    ["/dashboard", true, true],
    ["/dm/u1", true, false],
    ["/servers/discover", true, true],
    ["/invite/abc", true, true],
    ["/settings", false, false],
    ["/settings/account", false, false],
    ["/servers/s1/channels/c1", false, false],
    ["/servers/s1", false, true],
    ["/notifications", false, true],
  ])("%s: sidebar %s, bottom bar %s", (path, sidebar, bottom) => {
    expect(sidebarRoute(path)).toBe(sidebar);
    expect(bottomNavRoute(path)).toBe(bottom);
  });
});
