import { describe, expect, it } from "vitest";
import { ageBucket, entryRoute, timeLabel } from "./inboxModel";
import type { InboxEntry } from "./inboxState";

const e = (fields: Partial<InboxEntry>): InboxEntry => ({ id: "n", type: "message_mention", createdAt: "", ...fields });

describe("inbox entry routes", () => {
  it.each<[string, Partial<InboxEntry>, string | null]>([
    ["a friend request goes to the friends view", { type: "friend_request", serverId: "s", channelId: "c" }, "/dashboard?view=friends"],
    ["an accepted request too", { type: "friend_accepted" }, "/dashboard?view=friends"],
    ["a mention opens its message", { serverId: "s1", channelId: "c1", messageId: "m1" }, "/servers/s1/channels/c1?msg=m1"],
    ["a thread reply opens the thread", { type: "message_reply", serverId: "s1", channelId: "c1", threadId: "t1", messageId: "m2" }, "/servers/s1/channels/c1/threads/t1?msg=m2"],
    ["ids are path segments, the message id a query value", { serverId: "../x", channelId: "a/b", messageId: "m&n=1" }, "/servers/..%2Fx/channels/a%2Fb?msg=m%26n%3D1"],
    ["without a channel, nowhere", { serverId: "s1", messageId: "m1" }, null],
    ["a dot-segment id, nowhere", { serverId: "..", channelId: "c1" }, null],
  ])("%s", (_n, fields, to) => {
    expect(entryRoute(e(fields))).toBe(to);
  });
});

describe("inbox ages", () => {
  const now = new Date(2026, 11, 17, 0, 30);
  it.each<[string, Date | string, string]>([
    ["earlier today", new Date(2026, 11, 17, 0, 5), "today"],
    ["just before midnight", new Date(2026, 11, 16, 23, 59), "yesterday"],
    ["two days ago", new Date(2026, 11, 15, 12), "week"],
    ["a bad date", "not a date", "week"],
  ])("%s", (_n, at, bucket) => {
    expect(ageBucket(typeof at === "string" ? at : at.toISOString(), now)).toBe(bucket);
  });

  it("today's entries show the time, older ones the weekday, a bad date nothing", () => {
    expect(timeLabel(new Date(2026, 11, 17, 0, 5).toISOString(), now)).toMatch(/\d\d.05/);
    expect(timeLabel(new Date(2026, 11, 15, 12).toISOString(), now)).toBe(new Date(2026, 11, 15).toLocaleDateString(undefined, { weekday: "short" }));
    expect(timeLabel("", now)).toBe("");
  });
});
