import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../../i18n";
import { authState, initialAuthFields } from "../../core/session/authState";
import { accessToken, json, scriptFetch } from "../../core/session/testSupport";
import { messageStore } from "../store/messageStore";
import { deleteMessage, editMessage, removeMessageAttachment, retryMessage, sendFailureText, sendMessage, type SendParams } from "./messageSend";
import { resetQueue } from "./messageQueue";

const { clearAllMessages, ensureBuffer, getBuffer, receiveRealtimeMessage } = messageStore;
const at = (min: number) => new Date(Date.UTC(2026, 11, 1, 12, min)).toISOString();
const contents = () => getBuffer("c1")!.messages.map((m) => m.content);

beforeAll(() => initI18n());
beforeEach(() => {
  authState.setState({ ...initialAuthFields(), isAuthenticated: true, isLoading: false, jwt: accessToken(0), user: { id: "u1", name: "Me", username: "me" } as never });
  clearAllMessages();
  ensureBuffer("c1", false);
  for (const [id, min] of [["m1", 1], ["m2", 2], ["m3", 3]] as const) {
    receiveRealtimeMessage("c1", { id, channelId: "c1", senderId: "u1", content: id, createdAt: at(min), attachments: id === "m2" ? [{ url: "https://f/a.png", filename: "a.png" }] : [] }, true);
  }
});
afterEach(() => {
  resetQueue();
  vi.unstubAllGlobals();
});

describe("sendFailureText", () => {
  it.each([
    [{ _errorType: "slowmode_active", _errorMessage: "x" }, "Slow mode is active. Please wait.", true],
    [{ _errorType: "dm_privacy_blocked", _errorMessage: "Not from strangers" }, "Not from strangers", true],
    [{ _errorType: "dm_privacy_blocked" }, "This user's privacy settings don't allow direct messages from you.", true],
    [{ _errorType: "verification_required", _errorReason: "account_too_new" }, "Your account is too new to post in this server.", true],
    [{ _errorType: "verification_required", _errorReason: "other" }, "You don't meet this server's requirements to post here.", true],
    [{ _errorType: "internal_error", _errorMessage: "boom" }, "Server error. Try again later.", true],
    [{ _errorType: "something_new", _errorMessage: "Server says no" }, "Server says no", true],
    [{ _errorMessage: "HTTP 503" }, "HTTP 503", false],
    [{}, "Failed to send", false],
  ])("%j shows %j", (m, text, isReason) => {
    expect(sendFailureText(m)).toEqual({ text, isReason });
  });
});

describe("message operations", () => {
  it("refuses a send without a conversation or a buffer", async () => {
    expect(await sendMessage({ content: "x", isDirect: false })).toEqual({ success: false, error: "No channel ID" });
    expect(await sendMessage({ content: "x", channelId: "nope" })).toEqual({ success: false, error: "Buffer not found" });
  });

  it("a send started just before a sign-out ends as signed out and never goes out", async () => {
    const calls = scriptFetch(() => json(200, { success: true }));
    const sent = sendMessage({ content: "late", channelId: "c1" });
    resetQueue();
    expect(await sent).toEqual({ success: false, error: "Logged out" });
    await new Promise((r) => setTimeout(r, 20));
    expect(calls.filter((c) => c.url.includes("send_message"))).toEqual([]);
  });

  it("puts a message whose delete failed back in its time order", async () => {
    scriptFetch(() => json(500, { message: "Database down" }));
    expect(await deleteMessage("m2", "c1")).toEqual({ success: false, error: "Database down" });
    expect(contents()).toEqual(["m1", "m2", "m3"]);
  });

  it("restores the text and attachments of an edit the server refused", async () => {
    scriptFetch(() => json(403, {}));
    expect(await editMessage("m2", "changed", [], "c1")).toEqual({ success: false, error: "Edit failed" });
    expect(getBuffer("c1")!.messages[1]).toMatchObject({ content: "m2", attachments: [{ url: "https://f/a.png" }], _editing: false });
  });

  it("offers to delete instead of removing the last attachment of a message without text", async () => {
    receiveRealtimeMessage("c1", { id: "m4", channelId: "c1", senderId: "u1", content: " ", createdAt: at(4), attachments: [{ url: "https://f/b.png", filename: "b.png" }] }, true);
    expect(await removeMessageAttachment("m4", "https://f/b.png", "c1")).toEqual({ success: false, wouldEmptyMessage: true, error: "Would empty the message" });
  });
});

describe("retrying a failed send", () => {
  const sticker = { id: "ext1", name: "Wave", url: "https://stickers.test/wave.gif" };
  it.each<[string, SendParams, string[]]>([
    ["a server sticker alone", { content: "", channelId: "c1", serverId: "s1", stickerIds: ["st1"] }, []],
    ["an external sticker alone", { content: "", channelId: "c1", serverId: "s1", externalStickers: [sticker] }, []],
    ["a silent channel message", { content: "quiet", channelId: "c1", serverId: "s1", suppressNotifications: true }, []],
    ["a silent direct message", { content: "psst", isDirect: true, receiverId: "u_peer", suppressNotifications: true }, []],
    ["a play invite", { content: "", channelId: "c1", serverId: "s1", playInvite: { appId: "g1", coverHash: "h", steamAppId: "" } }, []],
    ["a reply with a file", { content: "see this", channelId: "c1", serverId: "s1", replyToId: "m2", senderName: "Me", timestamp: at(9) }, ["https://f/c.png"]],
  ])("sends %s again unchanged", async (_name, params, urls) => {
    ensureBuffer("u_peer", true);
    let refuse = true;
    const calls = scriptFetch((url) => {
      if (!url.includes("send_message")) return json(404, {});
      if (refuse) return json(403, { message: "Not now", type: "automod_blocked" });
      return json(200, { id: "real1", content: params.content, createdAt: at(10) });
    });
    const first = await sendMessage(params, urls);
    expect(first).toMatchObject({ success: false, type: "automod_blocked" });
    const key = params.isDirect ? "u_peer" : "c1";
    const copy = getBuffer(key)!.messages.find((m) => m._status === "failed")!;
    refuse = false;
    expect(await retryMessage(copy.id)).toMatchObject({ success: true });
    const bodies = calls.filter((c) => c.url.includes("send_message")).map((c) => c.body);
    expect(bodies).toHaveLength(2);
    expect(bodies[1]).toEqual(bodies[0]);
    expect(bodies[0]).toMatchObject({ nonce: copy.id });
    // The server's copy takes the failed one's place, without the client's send state.
    expect(getBuffer(key)!.messages.filter((m) => m.id === copy.id || m.id === "real1").map((m) => [m.id, m._sendPayload])).toEqual([["real1", undefined]]);
  });
});

describe("a refusal by a peer who blocked the sender", () => {
  it("reaches the block hook for a direct conversation only", async () => {
    const { messageHooks, setMessageHooks } = await import("../hooks");
    const before = messageHooks.blockedByReceiver;
    const marked: string[] = [];
    setMessageHooks({ blockedByReceiver: (peer) => marked.push(peer) });
    try {
      scriptFetch(() => json(403, { success: false, message: "This user has blocked you.", type: "blocked_by_receiver" }));
      ensureBuffer("u_peer", true);
      const dm = await sendMessage({ content: "hi", isDirect: true, receiverId: "u_peer" });
      expect(dm).toMatchObject({ success: false, type: "blocked_by_receiver" });
      await sendMessage({ content: "hi", channelId: "c1" });
      expect(marked).toEqual(["u_peer"]);
    } finally {
      setMessageHooks({ blockedByReceiver: before });
    }
  });
});
