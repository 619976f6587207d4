import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../../i18n";
import { authState, initialAuthFields } from "../../core/session/authState";
import { accessToken, json, scriptFetch } from "../../core/session/testSupport";
import { messageStore } from "../store/messageStore";
import { deleteMessage, editMessage, removeMessageAttachment, sendFailureText, sendMessage } from "./messageSend";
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
