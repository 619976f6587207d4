import { beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeHistory, fakeApiFetch, msg, range } from "./testServer";

const h = createFakeHistory();
const api = fakeApiFetch(h);
vi.mock("../../core/api/apiFetch", () => ({ apiFetch: (...a: unknown[]) => api(...(a as [string])) }));

const P = await import("./messageProc");
const { messageStore: S } = await import("./messageStore");
const { getMessageState } = await import("./messageState");
const { setMessageHooks } = await import("../hooks");
const { authState } = await import("../../core/session/authState");

const find = (key: string, id: string) => getMessageState().channels[key]?.messages.find((m) => m.id === id);

beforeEach(async () => {
  S.clearAllMessages();
  authState.setState({ user: { id: "u_me" } as never, isAuthenticated: true });
  h.lists.c1 = range(0, 3, { channelId: "c1" });
  h.lists.u_peer = range(0, 2, { isDirect: true, senderId: "u_peer", receiverId: "u_me" });
  await S.fetchInitialMessages("c1", false);
  await S.fetchInitialMessages("u_peer", true);
});

describe("message events", () => {
  it("a direct message goes to the peer's buffer whoever sent it, with a made-up id when it has none", () => {
    P.processMessageCreate({ ...msg(10), id: "d_in", isDirect: true, senderId: "u_peer", receiverId: "u_me" });
    P.processMessageCreate({ ...msg(11), id: "d_out", isDirect: true, senderId: "u_me", receiverId: "u_peer" });
    P.processMessageCreate({ ...msg(12), id: undefined, isDirect: true, senderId: "u_peer", receiverId: "u_me", author: { displayName: "Peer" } });
    const ids = getMessageState().channels.u_peer.messages.map((m) => m.id);
    expect(ids.slice(-3, -1)).toEqual(["d_in", "d_out"]);
    expect(ids.at(-1)).toMatch(new RegExp(`^u_peer-u_me-${msg(12).createdAt!.replace(/[.]/g, "\\.")}-[0-9a-z]{8}$`));
    expect(getMessageState().channels.u_me).toBeUndefined();
  });

  it("normalises realtime attachments and sender fields, and asks the profile cache for a missing name", () => {
    setMessageHooks({ lookupProfile: (id) => (id === "u_peer" ? { name: "Cached Peer", avatarUrl: "/p.png" } : null) });
    P.processMessageCreate({ ...msg(20), id: "d_att", isDirect: true, senderId: "u_peer", receiverId: "u_me", attachmentIds: ["https://cdn.test/f/photo.png", "f123"] });
    expect(find("u_peer", "d_att")).toMatchObject({
      senderName: "Cached Peer",
      senderAvatar: "/p.png",
      attachments: [
        { url: "https://cdn.test/f/photo.png", filename: "photo.png", size: 0 },
        { url: "f123", filename: "File", size: 0 },
      ],
    });
    setMessageHooks({ lookupProfile: () => null });
  });

  it.each([
    ["an edit marks it edited and never overwrites reactions", { content: "new", reactions: {} }, { content: "new", isEdited: true, reactions: { "👍": [{ userId: "u_x" }] } }],
    ["a call record is not marked edited", { messageType: "call", callData: { status: "ended" } }, { isEdited: undefined, callData: { status: "ended" } }],
  ])("%s", (_name, patch, want) => {
    S.addReaction("c1", "m00001", "👍", "u_x", "X");
    P.processMessageUpdate({ id: "m00001", channelId: "c1", ...patch });
    expect(find("c1", "m00001")).toMatchObject(Object.fromEntries(Object.entries(want).filter(([, v]) => v !== undefined)));
    if ("isEdited" in want && want.isEdited === undefined) expect(find("c1", "m00001")?.isEdited).toBeUndefined();
    expect(find("c1", "m00001")?.reactions?.["👍"]).toEqual([{ userId: "u_x", userName: "X" }]);
  });

  it("thread messages go to the thread state and never into a channel buffer", () => {
    const seen: string[] = [];
    setMessageHooks({ threadEvent: (e) => void seen.push(e) });
    P.processMessageCreate({ ...msg(30), id: "t1", channelId: "c1", threadPostId: "post1" });
    P.processMessageDelete({ id: "m00000", channelId: "c1", threadPostId: "post1" });
    expect([seen, find("c1", "t1"), !!find("c1", "m00000")]).toEqual([["MESSAGE_CREATE", "MESSAGE_DELETE"], undefined, true]);
    setMessageHooks({ threadEvent: () => {} });
  });

  it("deletes mark the id gone and leave the pin list; reactions apply to the buffer on screen", () => {
    const pins: string[][] = [];
    setMessageHooks({ removePins: (_c, ids) => void pins.push([...ids]) });
    P.processMessageDelete({ id: "m00000", channelId: "c1" });
    P.processMessageDeleteBulk({ channelId: "c1", messageIds: ["m00001", "nope"] });
    expect([getMessageState().channels.c1.messages.map((m) => m.id), getMessageState().goneReplyParents, pins]).toEqual([["m00002"], ["m00000", "m00001", "nope"], [["m00000"], ["m00001", "nope"]]]);
    // Not on screen: nothing changes.
    P.processReactionAdd({ channelId: "c1", messageId: "m00002", reactionType: "🔥", userId: "u_x", displayName: "X" });
    expect(find("c1", "m00002")?.reactions).toBeUndefined();
    S.markViewing("c1", false);
    P.processReactionAdd({ channelId: "c1", messageId: "m00002", reactionType: "🔥", userId: "u_x" });
    P.processReactionAdd({ channelId: "c1", messageId: "m00002", reactionType: "🔥", userId: "u_x" });
    expect(find("c1", "m00002")?.reactions).toEqual({ "🔥": [{ userId: "u_x", userName: "Unknown" }] });
    P.processReactionRemove({ channelId: "c1", messageId: "m00002", reactionType: "🔥", userId: "u_x" });
    expect(find("c1", "m00002")?.reactions).toEqual({});
  });

  it("thread links set and clear the source message's thread information", () => {
    P.processThreadAttached({ channelId: "c1", messageId: "m00001", threadInfo: { postId: "p1" } });
    expect(find("c1", "m00001")?.threadInfo).toEqual({ postId: "p1", title: "", replyCount: 0 });
    P.processThreadPostUpdate({ channelId: "c1", sourceMessageId: "m00001", id: "p1", title: "Raid", replyCount: 3, lastReply: null });
    expect(find("c1", "m00001")?.threadInfo).toMatchObject({ postId: "p1", title: "Raid", replyCount: 3 });
    P.processThreadPostDelete({ channelId: "c1", sourceMessageId: "m00001" });
    expect(find("c1", "m00001")?.threadInfo).toBeUndefined();
  });
});
