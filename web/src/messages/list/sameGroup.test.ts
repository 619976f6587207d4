import { describe, expect, it } from "vitest";
import type { Message } from "../store/types";
import { sameGroup } from "./items";
import type { MessageGroupData } from "./types";

const message: Message = { id: "m1", content: "hi", createdAt: "2026-12-01T12:00:00.000Z", reactions: {}, embeds: [], attachments: [] };
const group = (over: Partial<MessageGroupData> = {}, m: Partial<Message> = {}): MessageGroupData => ({
  key: "group-m1",
  senderId: "u1",
  senderName: "Alice",
  senderUsername: "alice",
  senderAvatar: null,
  senderIsBot: false,
  senderServerTag: null,
  senderServerTagColor: null,
  senderServerTagEmoji: null,
  senderPrimaryTag: null,
  senderAvatarDecoration: null,
  senderAvatarDecorationUrl: null,
  hasLargeGap: false,
  messages: [{ ...message, ...m }],
  ...over,
});

describe("group re-render rule", () => {
  it.each([
    ["content", {}, { content: "edited" }],
    ["isEdited", {}, { isEdited: true }],
    ["_status", {}, { _status: "failed" as const }],
    ["_optimistic", {}, { _optimistic: true }],
    ["updatedAt", {}, { updatedAt: "2026-12-02T00:00:00.000Z" }],
    ["reactions", {}, { reactions: { "👍": ["u2"] } }],
    ["embeds", {}, { embeds: [{ type: "link" }] }],
    ["attachments", {}, { attachments: [{ url: "https://f/a.png", filename: "a.png" }] }],
    ["threadInfo", {}, { threadInfo: { postId: "p1" } }],
    ["id", {}, { id: "m2" }],
    ["author name", { senderName: "Al" }, {}],
    ["author avatar", { senderAvatar: "https://a/b.png" }, {}],
  ])("redraws when %s changes", (_name, over, m) => {
    expect(sameGroup(group(), group(over, m))).toBe(false);
  });

  it("redraws when a message joins the group", () => {
    const more = group();
    more.messages = [...more.messages, { ...message, id: "m2" }];
    expect(sameGroup(group(), more)).toBe(false);
  });

  it.each([
    ["a new but equal group object", {}],
    ["a field outside the list", { mentions: [{ id: "u3" }], _errorMessage: "x", nonce: "n" }],
  ])("skips the render for %s", (_name, m) => {
    expect(sameGroup(group(), group({}, m))).toBe(true);
  });
});
