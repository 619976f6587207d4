import { describe, expect, it } from "vitest";
import { messageLink, messageMenuEntries, type MenuFacts } from "./messageMenu";

const base: MenuFacts = {
  message: { content: "hello", senderId: "me", embeds: [], threadInfo: undefined },
  currentUserId: "me",
  isDM: false,
  isTextChannel: true,
  canManageMessages: false,
  canManageChannels: false,
  canPin: false,
  developerMode: false,
  threadsAvailable: false,
  forwardAvailable: false,
  reportAvailable: false,
};
const other = { ...base.message, senderId: "them" };
const all = { forwardAvailable: true, reportAvailable: true, threadsAvailable: true };

describe("messageMenuEntries", () => {
  it.each<[string, Partial<MenuFacts>, string[]]>([
    ["own message in a server", {}, ["reply", "copy-text", "edit", "save", "copy-link", "mark-unread", "delete"]],
    ["someone else's in a server", { message: other }, ["reply", "copy-text", "save", "copy-link", "mark-unread"]],
    ["someone else's with manage messages", { message: other, canManageMessages: true }, ["reply", "copy-text", "save", "copy-link", "mark-unread", "select", "delete"]],
    ["own in a direct conversation", { isDM: true }, ["reply", "copy-text", "edit", "save", "copy-link", "mark-unread", "delete"]],
    // Server rights mean nothing in a direct conversation.
    ["the peer's in a direct conversation, even with rights", { isDM: true, message: other, canManageMessages: true, ...all }, ["reply", "copy-text", "save", "copy-link", "mark-unread"]],
    ["no text, with embeds", { message: { ...base.message, content: "  ", embeds: [{ title: "x" }] } }, ["reply", "edit", "save", "copy-link", "mark-unread", "toggle-embeds", "delete"]],
    ["developer mode", { message: other, developerMode: true }, ["reply", "copy-text", "save", "copy-link", "mark-unread", "copy-id"]],
    [
      "every later dialog present, someone else's, all rights",
      { message: other, canManageMessages: true, canManageChannels: true, developerMode: true, ...all },
      ["reply", "copy-text", "create-thread", "save", "copy-link", "mark-unread", "forward", "report", "select", "delete", "copy-id"],
    ],
    ["own messages are not reported", { canManageChannels: true, ...all }, ["reply", "copy-text", "edit", "create-thread", "save", "copy-link", "mark-unread", "forward", "delete"]],
    ["a thread already made", { message: { ...base.message, threadInfo: { postId: "p1" } }, canManageChannels: true, ...all }, ["reply", "copy-text", "edit", "save", "copy-link", "mark-unread", "forward", "delete"]],
    ["threads only in text channels", { isTextChannel: false, canManageChannels: true, threadsAvailable: true }, ["reply", "copy-text", "edit", "save", "copy-link", "mark-unread", "delete"]],
    ["no thread without manage channels", { threadsAvailable: true }, ["reply", "copy-text", "edit", "save", "copy-link", "mark-unread", "delete"]],
    ["signed out: nothing is own", { currentUserId: null }, ["reply", "copy-text", "save", "copy-link", "mark-unread"]],
    ["pinning, after a thread and before saving", { message: other, canPin: true, canManageChannels: true, ...all }, ["reply", "copy-text", "create-thread", "pin", "save", "copy-link", "mark-unread", "forward", "report"]],
    // Direct conversations have no pins; saving stays.
    ["no pinning in a direct conversation", { isDM: true, canPin: true }, ["reply", "copy-text", "edit", "save", "copy-link", "mark-unread", "delete"]],
  ])("%s", (_name, over, want) => {
    expect(messageMenuEntries({ ...base, ...over })).toEqual(want);
  });
});

describe("messageLink", () => {
  it.each([
    [{ isDM: true, peerId: "u_alice", serverId: null, channelId: null }, "https://app.test/dm/u_alice?msg=m%201"],
    [{ isDM: false, peerId: null, serverId: "s_hq", channelId: "c_hq_general" }, "https://app.test/servers/s_hq/channels/c_hq_general?msg=m%201"],
  ])("%j", (c, want) => {
    expect(messageLink("https://app.test/", c, "m 1")).toBe(want);
  });
});
