import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { toast } from "sonner";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../../i18n";
import { renderWithI18n } from "../../i18n/testRender";
import { authState, initialAuthFields } from "../../core/session/authState";
import { accessToken, json, scriptFetch } from "../../core/session/testSupport";
import { ContextMenuHost } from "../../ui/overlays";
import { resetDraftCache } from "../send/drafts";
import type { Message } from "../store/types";
import { ChatInput, type ChatInputProps } from "./ChatInput";
import { requestComposerFocus } from "./composerFocus";
import { composerHooks, setComposerHooks, type CustomEmoji } from "./composerHooks";
import { emojiIndex } from "./suggestions";

beforeAll(() => initI18n());
afterEach(cleanup);
beforeEach(() => {
  localStorage.clear();
  resetDraftCache();
  authState.setState({ ...initialAuthFields(), isAuthenticated: true, isLoading: false, user: { id: "me", name: "Me", username: "me", email: "me@x" } as never });
});

const reply = { id: "m1", content: "parent", senderName: "Alice" } as Message;

function renderBox(over: Partial<ChatInputProps> = {}) {
  const props: ChatInputProps = {
    onSendMessage: vi.fn(),
    onEditMessage: vi.fn(),
    onFileChange: vi.fn(),
    replyingTo: null,
    setReplyingTo: vi.fn(),
    editingMessage: null,
    setEditingMessage: vi.fn(),
    droppedFiles: [],
    setDroppedFiles: vi.fn(),
    currentChannel: null,
    peerId: "u_peer",
    draftKey: "u_peer",
    ...over,
  };
  const client = new QueryClient();
  const view = renderWithI18n(
    <QueryClientProvider client={client}>
      <ChatInput {...props} />
    </QueryClientProvider>,
  );
  const box = screen.getByRole("textbox") as HTMLTextAreaElement;
  const type = (text: string) => fireEvent.change(box, { target: { value: text, selectionStart: text.length } });
  const rerender = (next: Partial<ChatInputProps>) =>
    view.rerender(
      <QueryClientProvider client={client}>
        <ChatInput {...props} {...next} />
      </QueryClientProvider>,
    );
  return { props, box, type, rerender };
}

describe("the message box", () => {
  it("sends on Enter but not on a held Enter, an input method's Enter or Shift+Enter", async () => {
    const { props, box, type } = renderBox();
    type("hello");
    fireEvent.keyDown(box, { key: "Enter", repeat: true });
    fireEvent.keyDown(box, { key: "Enter", isComposing: true });
    fireEvent.keyDown(box, { key: "Enter", keyCode: 229 });
    fireEvent.keyDown(box, { key: "Enter", shiftKey: true });
    expect(props.onSendMessage).not.toHaveBeenCalled();
    await act(async () => void fireEvent.keyDown(box, { key: "Enter" }));
    expect(props.onSendMessage).toHaveBeenCalledWith("hello", null, [], [], false, []);
    expect(box.value).toBe("");
  });

  it("clears at once and gives the text and reply back when sending throws", async () => {
    let fail!: (e: Error) => void;
    const onSendMessage = vi.fn(() => new Promise((_, reject) => (fail = reject)));
    const { props, box, type } = renderBox({ onSendMessage, replyingTo: reply });
    type("answer");
    await act(async () => void fireEvent.keyDown(box, { key: "Enter" }));
    expect(box.value).toBe("");
    expect(onSendMessage).toHaveBeenCalledWith("answer", "m1", [], [], false, []);
    expect(props.setReplyingTo).toHaveBeenLastCalledWith(null);
    await act(async () => fail(new Error("offline")));
    expect(box.value).toBe("answer");
    expect(props.setReplyingTo).toHaveBeenLastCalledWith(reply);
  });

  it("refuses while unverified and sends nothing blank", async () => {
    const { props, box, type } = renderBox();
    type("   ");
    await act(async () => void fireEvent.keyDown(box, { key: "Enter" }));
    expect(props.onSendMessage).not.toHaveBeenCalled();
    act(() => authState.setState({ emailVerified: false }));
    expect(screen.getByText("Verify your email to start chatting.")).toBeInTheDocument();
  });

  it("Escape cancels an edit before a reply, and the edit fills the box", () => {
    const editing = { id: "m2", content: "old text" } as Message;
    const { props, box, rerender } = renderBox({ replyingTo: reply, editingMessage: editing });
    expect(box.value).toBe("old text");
    vi.mocked(props.setReplyingTo).mockClear();
    fireEvent.keyDown(box, { key: "Escape" });
    expect(props.setEditingMessage).toHaveBeenCalledWith(null);
    expect(props.setReplyingTo).not.toHaveBeenCalled();
    rerender({ replyingTo: reply, editingMessage: null });
    fireEvent.keyDown(screen.getByRole("textbox"), { key: "Escape" });
    expect(props.setReplyingTo).toHaveBeenCalledWith(null);
  });
  it.each([
    ["Reply on a message of its conversation", () => requestComposerFocus("u_peer")],
    ["starting an edit", (r: ReturnType<typeof renderBox>) => r.rerender({ editingMessage: { id: "m2", content: "old text" } as Message })],
  ])("%s puts the caret at the end of the box", async (_name, act_) => {
    const r = renderBox();
    r.type("draft");
    // Another conversation's Reply is not this box's.
    requestComposerFocus("u_other");
    await act(() => new Promise((done) => requestAnimationFrame(() => done(undefined))));
    expect(document.activeElement).not.toBe(r.box);
    act_(r);
    await act(() => new Promise((done) => requestAnimationFrame(() => done(undefined))));
    const box = screen.getByRole("textbox") as HTMLTextAreaElement;
    expect(document.activeElement).toBe(box);
    expect([box.selectionStart, box.selectionEnd]).toEqual([box.value.length, box.value.length]);
  });

  it("suggestion keys: arrows move cyclically, Tab inserts with a space, Escape closes", () => {
    const { box, type } = renderBox();
    type("/");
    const list = screen.getByRole("listbox", { name: "Command suggestions" });
    const selected = () => list.querySelector('[aria-selected="true"]')?.textContent;
    expect(selected()).toMatch(/^\/shrug/);
    fireEvent.keyDown(box, { key: "ArrowUp" });
    expect(selected()).toMatch(/^\/gif/);
    fireEvent.keyDown(box, { key: "ArrowDown" });
    fireEvent.keyDown(box, { key: "ArrowDown" });
    expect(selected()).toMatch(/^\/tableflip/);
    fireEvent.keyDown(box, { key: "Tab" });
    expect(box.value).toBe("/tableflip ");
    expect(screen.queryByRole("listbox")).toBeNull();
    type(":tada :fi");
    expect(screen.getByRole("listbox", { name: "Emoji suggestions" })).toBeInTheDocument();
    fireEvent.keyDown(box, { key: "Escape" });
    expect(screen.queryByRole("listbox")).toBeNull();
  });

  it("an emoji list that arrives while the suggestions are open shows without another key", async () => {
    const saved = { ...composerHooks };
    let personal: CustomEmoji[] = [];
    const listeners = new Set<() => void>();
    setComposerHooks({
      personalEmoji: () => personal,
      onCustomEmojiChange: (fn) => (listeners.add(fn), () => listeners.delete(fn)),
    });
    try {
      const { type } = renderBox();
      type(":partyparrot");
      // The standard set loads too; let it settle inside the test.
      await act(() => vi.waitFor(() => expect(emojiIndex()).not.toBeNull()));
      const listed = () => screen.queryByRole("listbox", { name: "Emoji suggestions" })?.textContent ?? "";
      expect(listed()).not.toContain("partyparrot");
      personal = [{ id: "pe1", name: "partyparrot", url: "https://cdn.test/p.png" }];
      act(() => listeners.forEach((fn) => fn()));
      expect(listed()).toContain("partyparrot");
    } finally {
      setComposerHooks(saved);
    }
  });
});

describe("the play invite", () => {
  const saved = { ...composerHooks };
  const game = { appId: "app_ridge", name: "Ridgeline", iconHash: "", coverHash: "c0", steamAppId: "" };
  afterEach(() => {
    setComposerHooks(saved);
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it.each<[string, () => Response | Promise<Response>, string]>([
    ["the server's reason", () => json(403, { success: false, message: "Invites are off in this conversation." }), "Invites are off in this conversation."],
    ["a status without a reason", () => json(400, {}), "Couldn't send the invite."],
    ["no answer at all", () => Promise.reject(new TypeError("Failed to fetch")), "Couldn't send the invite."],
  ])("a failed send shows %s", async (_what, answer, shown) => {
    authState.setState({ jwt: accessToken() });
    setComposerHooks({ getPlayingGame: () => game, onPlayingGameChange: () => () => {} });
    const errors = vi.spyOn(toast, "error");
    const calls = scriptFetch(answer);
    renderBox();
    renderWithI18n(<ContextMenuHost />);
    fireEvent.click(screen.getByRole("button", { name: "Upload and more" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Invite to play Ridgeline" }));
    await waitFor(() => expect(errors).toHaveBeenCalled());
    expect(errors.mock.calls.map((c) => c[0])).toEqual([shown]);
    expect(calls.map((c) => (c.body as { playInvite?: unknown }).playInvite)).toEqual([{ appId: "app_ridge", coverHash: "c0", steamAppId: "" }]);
  });
});
