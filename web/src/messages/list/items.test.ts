import { describe, expect, it, vi } from "vitest";
import type { Message } from "../store/types";
import { buildListItems, firstUnreadId } from "./items";
import type { ListItem } from "./types";

const at = (min: number, sec = 0) => new Date(2026, 4, 12, 10, min, sec).toISOString();
const msg = (id: string, senderId: string, createdAt: string, extra: Partial<Message> = {}): Message => ({ id, senderId, senderName: senderId, createdAt, ...extra });

/** The items as short text: "date" and "new" for separators, groups as their ids joined by "+" ("!" marks a large gap). */
function shape(items: ListItem[]): string[] {
  return items.map((it) => {
    if (it.type === "group") return (it.group.hasLargeGap ? "!" : "") + it.group.messages.map((m) => m.id).join("+");
    if (it.type === "unread-divider") return "new";
    return it.type;
  });
}

describe("grouping", () => {
  const system = { messageType: "system", systemMessageData: { type: "pin_add" } } as const;
  it.each<[string, Message[], string[]]>([
    ["6 minutes apart: one group", [msg("a", "u1", at(0)), msg("b", "u1", at(6))], ["load-more", "date", "a+b"]],
    ["7 minutes apart: two groups, no gap mark", [msg("a", "u1", at(0)), msg("b", "u1", at(7))], ["load-more", "date", "a", "b"]],
    ["8 minutes apart: two groups, the gap marked", [msg("a", "u1", at(0)), msg("b", "u1", at(8))], ["load-more", "date", "a", "!b"]],
    ["another author starts a group", [msg("a", "u1", at(0)), msg("b", "u2", at(0, 5))], ["load-more", "date", "a", "b"]],
    ["a reply a second later starts a group", [msg("a", "u1", at(0)), msg("b", "u1", at(0, 1), { replyToId: "a" })], ["load-more", "date", "a", "b"]],
    ["a forward starts a group", [msg("a", "u1", at(0)), msg("b", "u1", at(0, 1), { messageType: "forwarded", forwardedFrom: { authorName: "X" } })], ["load-more", "date", "a", "b"]],
    [
      "a system message stands alone and ends the run, without gap marks",
      [msg("a", "u1", at(0)), msg("s", "u1", at(1), system), msg("b", "u1", at(20)), msg("c", "u1", at(21))],
      ["load-more", "date", "a", "s", "b+c"],
    ],
    ["a call record stands alone", [msg("a", "u1", at(0)), msg("k", "u1", at(0, 2), { messageType: "call" }), msg("b", "u1", at(0, 3))], ["load-more", "date", "a", "k", "b"]],
    [
      "the first of a day starts a group under its own date",
      [msg("a", "u1", new Date(2026, 4, 12, 23, 58).toISOString()), msg("b", "u1", new Date(2026, 4, 13, 0, 1).toISOString())],
      ["load-more", "date", "a", "date", "b"],
    ],
    ["a message without a readable time is skipped", [msg("a", "u1", at(0)), msg("x", "u1", "not a time"), msg("b", "u1", at(1))], ["load-more", "date", "a+b"]],
  ])("%s", (_name, messages, expected) => {
    expect(shape(buildListItems(messages))).toEqual(expected);
  });

  it("keys days and groups and adds the newer sentinel while newer history exists", () => {
    const items = buildListItems([msg("a", "u1", at(0))], { hasNewer: true });
    expect(items.map((i) => i.key)).toEqual(["load-more", "date-2026-05-12", "group-a", "load-more-newer"]);
  });

  it("a group carries its first message's author fields", () => {
    const [, , g] = buildListItems([msg("a", "u1", at(0), { senderName: "Ann", senderAvatar: "/a.png", senderIsBot: true, senderServerTag: "HQ" }), msg("b", "u1", at(1))]);
    expect(g.type === "group" && g.group).toMatchObject({ senderId: "u1", senderName: "Ann", senderAvatar: "/a.png", senderIsBot: true, senderServerTag: "HQ" });
  });

  it("an unchanged group keeps its object; a changed one is new", () => {
    const list = [msg("a", "u1", at(0)), msg("b", "u1", at(1)), msg("c", "u2", at(2))];
    const first = buildListItems(list);
    const edited = [list[0], list[1], { ...list[2], content: "edited", isEdited: true }];
    const again = buildListItems(edited, { previous: first });
    expect(again[2]).toBe(first[2]);
    expect(again[3]).not.toBe(first[3]);
    // A field no group draws does not count as a change.
    const touched = buildListItems([{ ...list[0], spamFlagged: false }, list[1], list[2]], { previous: first });
    expect(touched[2]).toBe(first[2]);
  });
});

describe("the time cache", () => {
  it("drops the oldest 500 entries when it is full", async () => {
    vi.resetModules();
    const { messageTime, TIME_CACHE_DROP, TIME_CACHE_MAX, timeCacheHas, timeCacheSize } = await import("./items");
    const base = Date.UTC(2020, 0, 1);
    const times = Array.from({ length: TIME_CACHE_MAX + 1 }, (_, i) => new Date(base + i * 1000).toISOString());
    for (const t of times.slice(0, TIME_CACHE_MAX)) messageTime({ createdAt: t });
    expect(timeCacheSize()).toBe(TIME_CACHE_MAX);
    expect(messageTime({ createdAt: times[TIME_CACHE_MAX] })).toBe(base + TIME_CACHE_MAX * 1000);
    expect(timeCacheSize()).toBe(TIME_CACHE_MAX - TIME_CACHE_DROP + 1);
    expect(timeCacheHas(times[TIME_CACHE_DROP - 1])).toBe(false);
    expect(timeCacheHas(times[TIME_CACHE_DROP])).toBe(true);
  });
});

describe("the unread divider", () => {
  const list = ["a", "b", "c", "d", "e"].map((id, i) => msg(id, i < 2 ? "u1" : "u2", at(i)));
  it.each<[string, { lastReadMessageId: string | null; count: number } | null, string | null]>([
    ["after the read pointer when it is loaded", { lastReadMessageId: "b", count: 1 }, "c"],
    ["count places from the end when the pointer is not loaded", { lastReadMessageId: "zz", count: 2 }, "d"],
    ["at least the first message", { lastReadMessageId: null, count: 40 }, "a"],
    ["none when nothing is unread", { lastReadMessageId: "b", count: 0 }, null],
    ["none when the pointer is the newest message", { lastReadMessageId: "e", count: 3 }, null],
    ["none without a marker", null, null],
  ])("%s", (_name, marker, expected) => {
    expect(firstUnreadId(list, marker)).toBe(expected);
  });

  it("is drawn before the group holding the first unread message", () => {
    // a+b by u1, c+d+e by u2: the first unread d sits inside the second group.
    expect(shape(buildListItems(list, { unreadId: "d" }))).toEqual(["load-more", "date", "a+b", "new", "c+d+e"]);
    expect(shape(buildListItems(list, { unreadId: "a" }))).toEqual(["load-more", "date", "new", "a+b", "c+d+e"]);
  });
});
