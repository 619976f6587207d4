import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { initI18n } from "../../i18n";
import { authState, initialAuthFields } from "../../core/session/authState";
import { accessToken, json, scriptFetch } from "../../core/session/testSupport";
import { messageStore } from "../store/messageStore";
import { resetQueue } from "../send/messageQueue";
import { resetSavedMessages, savedMessagesState } from "../search/savedMessagesState";
import { pinStore } from "../store/pinStore";
import type { ConversationRef } from "./listContext";
import { createMessageHandlers } from "./useMessageHandlers";

const dialogs = vi.hoisted(() => ({ answers: [] as boolean[], asked: [] as string[], errors: [] as string[] }));
// Uploads go through XHR; each file's outcome is set by its name here.
const uploads = vi.hoisted(() => ({ paths: [] as string[], thrown: false }));
vi.mock("../send/uploadService", () => ({
  uploadFiles: async (path: string, files: File[]) => {
    uploads.paths.push(path);
    if (uploads.thrown) throw new Error("offline");
    return files.map((file, index) =>
      file.name.startsWith("bad") ? { index, file, url: null, error: "Too big" } : file.name.startsWith("cancel") ? { index, file, url: null, error: null } : { index, file, url: `https://f/${file.name}`, error: null },
    );
  },
}));
vi.mock("../../ui/dialogs", () => ({
  showConfirm: async (title: string, text: string) => {
    dialogs.asked.push(`${title} | ${text}`);
    const yes = dialogs.answers.shift() ?? false;
    return { isConfirmed: yes, isDismissed: !yes, value: yes };
  },
  showError: async (title: string, text: string) => {
    dialogs.errors.push(`${title} | ${text}`);
    return { isConfirmed: true, isDismissed: false, value: true };
  },
}));

const { clearAllMessages, ensureBuffer, getBuffer, receiveRealtimeMessage } = messageStore;
const channel: ConversationRef = { key: "c1", isDM: false, channelId: "c1", serverId: "s1", peerId: null };
const at = (min: number) => new Date(Date.UTC(2026, 11, 1, 12, min)).toISOString();
const ids = () => getBuffer("c1")!.messages.map((m) => m.id);
const file = { url: "https://f/a.png", filename: "a.png" };
const handlers = () => createMessageHandlers(channel, () => {}, () => {});

beforeAll(() => initI18n());
beforeEach(() => {
  dialogs.answers = [];
  dialogs.asked = [];
  dialogs.errors = [];
  authState.setState({ ...initialAuthFields(), isAuthenticated: true, isLoading: false, jwt: accessToken(0), user: { id: "u1", name: "Me", username: "me" } as never });
  clearAllMessages();
  ensureBuffer("c1", false);
  receiveRealtimeMessage("c1", { id: "m1", channelId: "c1", senderId: "u1", content: "text", createdAt: at(1), attachments: [] }, true);
  receiveRealtimeMessage("c1", { id: "m2", channelId: "c1", senderId: "u1", content: "", createdAt: at(2), attachments: [file] }, true);
  receiveRealtimeMessage("c1", { id: "m3", channelId: "c1", senderId: "u1", content: "caption", createdAt: at(3), attachments: [file, { url: "https://f/b.txt", filename: "" }] }, true);
});
afterEach(() => {
  resetQueue();
  pinStore.resetPins();
  resetSavedMessages();
  vi.unstubAllGlobals();
});

describe("the view's handlers", () => {
  it("asks before deleting, sends nothing on No, and brings the message back on a failure", async () => {
    const calls = scriptFetch(() => json(500, { error: "boom" }));
    dialogs.answers = [false, true];
    await handlers().handleDeleteMessage("m1");
    expect(calls).toHaveLength(0);
    await handlers().handleDeleteMessage("m1");
    expect(dialogs.asked).toEqual([
      "Delete Message | Are you sure you want to delete this message? This action cannot be undone.",
      "Delete Message | Are you sure you want to delete this message? This action cannot be undone.",
    ]);
    expect(calls.map((c) => c.url)).toEqual([expect.stringMatching(/\/delete_message$/)]);
    expect(ids()).toEqual(["m1", "m2", "m3"]);
    expect(dialogs.errors).toEqual(["Delete failed | Couldn't delete message. Try again."]);
  });

  it.each([
    ["blank text on a message without files closes without a request", "m1", "   ", undefined, 0, []],
    ["blank text with every file dropped too", "m3", " ", [], 0, []],
    ["blank text keeping a file is an edit", "m2", "", undefined, 1, ["Edit failed | Couldn't edit your message. Try again."]],
    ["a server's reason is shown", "m1", "new", undefined, 1, ["Edit failed | Not yours"]],
  ] as const)("edit: %s", async (_n, id, text, kept, requests, errors) => {
    const calls = scriptFetch(() => json(id === "m1" ? 403 : 500, id === "m1" ? { message: "Not yours" } : {}));
    await handlers().handleEditMessage(id, text, kept);
    expect(calls).toHaveLength(requests);
    expect(dialogs.errors).toEqual(errors);
  });

  it("removing the only file of a message without text offers to delete the whole message", async () => {
    const calls = scriptFetch(() => json(200, { success: true }));
    dialogs.answers = [true, true];
    await handlers().handleRemoveAttachment("m2", file);
    expect(dialogs.asked).toEqual([
      "Remove attachment | Remove a.png from this message? The file is deleted and cannot be recovered.",
      "Delete message | That is the only thing in this message, so removing it would leave nothing behind. Delete the whole message instead?",
    ]);
    expect(calls.map((c) => [c.url.replace(/^.*\//, ""), c.body])).toEqual([["delete_message", { message_id: "m2" }]]);
    expect(ids()).toEqual(["m1", "m3"]);
  });

  it("removing one of several files edits the message; a nameless one is 'this attachment'; a failure says so", async () => {
    const calls = scriptFetch(() => json(500, {}));
    dialogs.answers = [false, true];
    await handlers().handleRemoveAttachment("m3", { url: "https://f/b.txt", filename: "" });
    expect(calls).toHaveLength(0);
    await handlers().handleRemoveAttachment("m3", file);
    expect(dialogs.asked[0]).toBe("Remove attachment | Remove this attachment from this message? The file is deleted and cannot be recovered.");
    expect(calls.map((c) => c.body)).toEqual([{ message_id: "m3", content: "caption", attachments: ["https://f/b.txt"] }]);
    expect(dialogs.errors).toEqual(["Couldn't remove attachment | Please try again."]);
    expect(getBuffer("c1")!.messages.find((m) => m.id === "m3")!.attachments).toHaveLength(2);
  });

  it("sends with the files that uploaded in their order, names each that did not, and sends nothing when no file and no text is left", async () => {
    const calls = scriptFetch(() => json(200, { id: "m9", content: "hi", channelId: "c1", senderId: "u1", createdAt: at(9) }));
    const f = (name: string) => new File(["x"], name, { type: "image/png" });
    uploads.paths = [];
    uploads.thrown = false;
    await handlers().handleSendMessageWithAttachment([f("bad.png"), f("cancel.png")], "  ", null);
    expect(calls).toHaveLength(0);
    expect(dialogs.errors).toEqual(["Couldn't attach bad.png | Too big"]);
    await handlers().handleSendMessageWithAttachment([f("b.png"), f("bad2.png"), f("a.png")], "hi", "m1");
    await vi.waitFor(() => expect(calls).toHaveLength(1));
    // On the backend, not on the page's own origin.
    expect(uploads.paths[0]).toBe(API_ENDPOINTS.FILES_UPLOAD_CHANNEL("s1", "c1"));
    expect(uploads.paths[0]).toMatch(/^https?:\/\/.+\/files\/upload\/channel\/s1\/c1$/);
    expect(calls[0]!.body).toMatchObject({ content: "hi", channelId: "c1", serverId: "s1", replyToId: "m1", attachmentIds: ["https://f/b.png", "https://f/a.png"] });
    uploads.thrown = true;
    await handlers().handleSendMessageWithAttachment([f("c.png")], "", null);
    expect(dialogs.errors.at(-1)).toBe("Upload failed | Couldn't upload your file. Check your connection and try again.");
  });

  it("a refused pin is taken back and says so; a second press after a good pin unpins", async () => {
    const m1 = getBuffer("c1")!.messages[0];
    let status = 500;
    const calls = scriptFetch(() => json(status, status === 200 ? { success: true, pins: [] } : { error: "boom" }));
    await handlers().handlePinMessage(m1);
    expect(pinStore.isMessagePinned("c1", "m1")).toBe(false);
    expect(dialogs.errors).toEqual(["Pin failed | Couldn't update pin. Try again."]);
    expect(calls[0]!.url).toMatch(/\/api\/channels\/c1\/pins\/m1\?serverId=s1$/);
    status = 200;
    await handlers().handlePinMessage({ ...m1, isPinned: true } as typeof m1);
    expect(pinStore.store.getState().channels.c1.marks.m1).toBe(false);
  });

  it("saving a direct message records the other person as its channel and no server; a refusal says so", async () => {
    const dm: ConversationRef = { key: "u_peer", isDM: true, channelId: null, serverId: null, peerId: "u_peer" };
    const calls = scriptFetch(() => json(200, { savedMessage: { messageId: "d1", channelId: "u_peer" } }));
    await createMessageHandlers(dm, () => {}, () => {}).handleSaveMessage({ id: "d1", senderId: "u_peer", senderName: "Peer", content: "psst" });
    expect(calls.map((c) => c.body)).toEqual([{ messageId: "d1", channelId: "u_peer", content: "psst", authorId: "u_peer", authorName: "Peer", authorAvatar: null }]);
    expect(savedMessagesState.isSaved("d1")).toBe(true);
    scriptFetch(() => json(500, {}));
    await createMessageHandlers(dm, () => {}, () => {}).handleSaveMessage({ id: "d1" });
    expect([savedMessagesState.isSaved("d1"), dialogs.errors]).toEqual([true, ["Save failed | Couldn't update your saved messages. Try again."]]);
  });
});
