import { describe, expect, it } from "vitest";
import { notificationTarget, pathShowsChannel } from "./events";

describe("the channel being looked at", () => {
  it.each([
    ["/servers/s1/channels/c1", true],
    ["/servers/s1/channels/c1/threads/t9", true],
    ["/servers/s1/channels/c12", false],
    ["/servers/s1/channels", false],
    ["/servers/s2/channels/c1", false],
  ])("%s", (path, shows) => {
    expect(pathShowsChannel(path, "s1", "c1")).toBe(shows);
  });
});

describe("a notification's tag and deep link", () => {
  it.each([
    ["dm_message", { senderId: "u1", messageId: "m 1/2" }, { tag: "m 1/2", deepLink: "corvel://dm/u1?n=m%201%2F2" }],
    ["message_mention", { serverId: "s1", channelId: "c1", messageId: "m9" }, { tag: "m9", deepLink: "corvel://channels/s1/c1?n=m9" }],
    ["dm_message", { serverId: "s1", channelId: "c1", taskId: "t1" }, { tag: "t1", deepLink: "corvel://channels/s1/c1?n=t1" }],
    ["event_invite", { serverId: "s1", eventId: "e1" }, { tag: "e1" }],
    ["friend_request", { senderId: "u1" }, { tag: "corvel-5000" }],
  ])("%s %j", (type, data, target) => {
    expect(notificationTarget(type, data, 5000)).toEqual(target);
  });
});
