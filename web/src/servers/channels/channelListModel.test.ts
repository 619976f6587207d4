import { describe, expect, it } from "vitest";
import { PERMISSIONS } from "../permissions";
import type { Category, Channel } from "../types";
import {
  categoryNameColour,
  channelBadge,
  channelDropPosition,
  groupChannels,
  isHiddenChannel,
  isLocked,
  needsCategoryFetch,
  readChannelDrop,
  readParticipantDrop,
  reorderBody,
  reorderCategories,
  visibleRows,
  type KnownWorld,
} from "./channelListModel";

const ch = (id: string, position: number | undefined, extra: Partial<Channel> = {}): Channel => ({ id, serverId: "s1", name: id, type: "text", position, ...extra });
const cat = (id: string, position: number): Category => ({ id, serverId: "s1", name: id, position });

describe("channel drop position", () => {
  const list = [ch("a", 0), ch("b", 1), ch("c", 4)];
  it.each([
    ["after the last of an empty category", [] as Channel[], "x", null, "after", 0],
    ["into an empty category by its only member being dragged", [ch("x", 7)], "x", "x", "after", 0],
    ["after the last: its largest position plus one", list, "x", "c", "after", 5],
    ["after the last when the dragged one was the largest", [...list, ch("x", 9)], "x", "c", "after", 5],
    ["before a target at 0 stays 0", list, "x", "a", "before", 0],
    ["before a negative position never goes below 0", [ch("n", -3), ch("b", 1)], "x", "n", "before", 0],
    ["before a middle target takes its position", list, "x", "b", "before", 1],
    ["after a middle target is its position plus one", list, "x", "b", "after", 2],
    ["missing positions count as 0", [ch("p", undefined), ch("q", undefined)], "x", "q", "after", 1],
    ["a target outside the list counts as after the last", list, "x", "zzz", "before", 5],
  ] as const)("%s", (_name, l, dragged, target, where, expected) => {
    expect(channelDropPosition(l, dragged, target, where)).toBe(expected);
  });

  it("sends null as the category of the uncategorised group", () => {
    expect(reorderBody("s1", "a", "uncategorized-s1", 3)).toEqual({ channelId: "a", newCategoryId: null, newPosition: 3 });
    expect(reorderBody("s1", "a", "k1", 0)).toEqual({ channelId: "a", newCategoryId: "k1", newPosition: 0 });
  });
});

describe("category reorder", () => {
  const cats = [cat("k1", 0), cat("k2", 5), cat("k3", 9)];
  it("numbers the new order 0, 1, 2", () => {
    expect(reorderCategories(cats, "k3", "k1", "before")!.map((c) => [c.id, c.position])).toEqual([["k3", 0], ["k1", 1], ["k2", 2]]);
    expect(reorderCategories(cats, "k1", "k3", "after")!.map((c) => [c.id, c.position])).toEqual([["k2", 0], ["k3", 1], ["k1", 2]]);
  });
  it("refuses a drop on itself or on an unknown header", () => {
    expect(reorderCategories(cats, "k1", "k1", "after")).toBeNull();
    expect(reorderCategories(cats, "k1", "uncategorized-s1", "after")).toBeNull();
  });
});

describe("grouping", () => {
  const categories = [cat("k2", 1), cat("k1", 0), cat("empty", 2)];
  const channels = [
    ch("t2", 2, { categoryId: "k1" }),
    ch("t1", 1, { categoryId: "k1" }),
    ch("v", 0, { categoryId: "k2" }),
    ch("n1", 3, { categoryId: null }),
    ch("n2", 1, { categoryId: "null" }),
    ch("n3", 2, { categoryId: "uncategorized" }),
    ch("n4", 0),
    ch("gone", 0, { categoryId: "deleted-category" }),
  ];
  const groups = groupChannels("s1", channels, categories);
  it("orders categories and their channels by position, with every kind of none trailing", () => {
    expect(groups.map((g) => [g.id, g.channels.map((c) => c.id)])).toEqual([
      ["k1", ["t1", "t2"]],
      ["k2", ["v"]],
      ["empty", []],
      ["uncategorized-s1", ["n4", "gone", "n2", "n3", "n1"]],
    ]);
    expect(groups[3].position).toBe(999999);
  });
  it("a collapsed category keeps only its open channel", () => {
    expect(visibleRows(groups[0], true, "t2").map((c) => c.id)).toEqual(["t2"]);
    expect(visibleRows(groups[0], true, "elsewhere")).toEqual([]);
    expect(visibleRows(groups[0], false, "t2").map((c) => c.id)).toEqual(["t1", "t2"]);
  });
  it("asks for categories only when none are stored and a channel names one", () => {
    expect(needsCategoryFetch(channels, [])).toBe(true);
    expect(needsCategoryFetch([ch("a", 0, { categoryId: "uncategorized" })], [])).toBe(false);
    expect(needsCategoryFetch(channels, categories)).toBe(false);
  });
});

describe("category colour", () => {
  it.each([
    ["#5865f2", undefined],
    ["#5865F2", undefined],
    [" #99AAB5 ", undefined],
    ["#99aab5", undefined],
    ["var(--role-admin)", "var(--role-admin)"],
    ["#5865f3", "#5865f3"],
    ["", undefined],
    [null, undefined],
  ])("%s draws as %s", (colour, drawn) => {
    expect(categoryNameColour(colour)).toBe(drawn);
  });
});

describe("lock and badge", () => {
  const VIEW = PERMISSIONS.VIEW_CHANNELS;
  const SEND = PERMISSIONS.SEND_MESSAGES;
  const ADMIN = PERMISSIONS.ADMINISTRATOR;
  it.each([
    ["no cached set", undefined, false],
    ["no channel-level set", { server: VIEW }, false],
    ["channel set with viewing", { server: VIEW, c: VIEW | SEND }, false],
    ["channel set without viewing", { server: VIEW, c: SEND }, true],
    ["channel set without viewing, server admin", { server: ADMIN, c: SEND }, false],
  ])("hidden with %s: %s", (_n, perms, hidden) => {
    expect(isHiddenChannel(perms as Record<string, number> | undefined, "c")).toBe(hidden);
  });

  it("locks private and hidden channels", () => {
    expect(isLocked(ch("a", 0, { isPrivate: true }), false)).toBe(true);
    expect(isLocked(ch("a", 0), true)).toBe(true);
    expect(isLocked(ch("a", 0, { isPrivate: false }), false)).toBe(false);
  });

  it.each([
    [3, 0, false, false, 3],
    [1, 4, false, false, 4],
    [undefined, undefined, false, false, 0],
    [5, 2, true, false, 0],
    [5, 2, false, true, 0],
    [-2, 0, false, false, 0],
  ])("unread %s, mentions %s, selected %s, hidden %s → %s", (u, m, sel, hid, n) => {
    expect(channelBadge(u, m, sel, hid)).toBe(n);
  });
});

describe("dropped data from other programs", () => {
  const known = new Map([
    ["s1/c1", ch("c1", 0)],
    ["s1/v1", ch("v1", 0, { type: "voice" })],
  ]);
  const world: KnownWorld = {
    channel: (s, c) => known.get(`${s}/${c}`) ?? null,
    participant: (s, c, u) => s === "s1" && c === "v1" && u === "u1",
  };
  const participant = (p: unknown) => JSON.stringify({ type: "VOICE_PARTICIPANT", userId: "u1", userName: "Una", sourceChannelId: "v1", ...(p as object) });

  it("reads a known channel and a known participant", () => {
    expect(readChannelDrop(JSON.stringify({ serverId: "s1", channelId: "c1" }), world)?.channelId).toBe("c1");
    expect(readParticipantDrop(participant({}), "s1", world)).toEqual({ kind: "participant", userId: "u1", userName: "Una", sourceChannelId: "v1" });
  });

  it.each([
    ["not JSON", "{serverId:"],
    ["an array", "[1,2]"],
    ["null", "null"],
    ["a string", '"s1"'],
    ["an unknown server", JSON.stringify({ serverId: "s9", channelId: "c1" })],
    ["an unknown channel", JSON.stringify({ serverId: "s1", channelId: "c9" })],
    ["ids of the wrong type", JSON.stringify({ serverId: 1, channelId: { id: "c1" } })],
    ["a prototype key", '{"__proto__":{"serverId":"s1","channelId":"c1"}}'],
    ["a huge payload", JSON.stringify({ serverId: "s1", channelId: "c1", pad: "x".repeat(20_000) })],
    ["nothing", ""],
  ])("ignores a channel drop of %s", (_n, raw) => {
    expect(readChannelDrop(raw, world)).toBeNull();
  });

  it.each([
    ["another type", { type: "CHANNEL" }],
    ["a stranger", { userId: "u2" }],
    ["a text channel as source", { sourceChannelId: "c1" }],
    ["an unknown source", { sourceChannelId: "v9" }],
    ["a non-string user", { userId: 7 }],
  ])("ignores a participant drop of %s", (_n, patch) => {
    expect(readParticipantDrop(participant(patch), "s1", world)).toBeNull();
  });

  it("ignores a participant of another server and falls back to the id for an odd name", () => {
    expect(readParticipantDrop(participant({}), "s2", world)).toBeNull();
    expect(readParticipantDrop(participant({ userName: 42 }), "s1", world)?.userName).toBe("u1");
  });
});
