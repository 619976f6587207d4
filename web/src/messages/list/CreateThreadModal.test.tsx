import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { renderWithI18n } from "../../i18n/testRender";
import { initI18n } from "../../i18n";
import { navigateTo } from "../../servers";
import { messageStore } from "../store/messageStore";
import { setMessageActionSlots } from "./actionSlots";
import { CreateThreadModal } from "./CreateThreadModal";

vi.mock("../../servers", async (importOriginal) => ({ ...(await importOriginal<object>()), navigateTo: vi.fn() }));

const { clearAllMessages, ensureBuffer, getBuffer, receiveRealtimeMessage } = messageStore;
const message = { id: "m1", channelId: "c1", senderId: "u1", content: "let's plan", createdAt: "2026-12-01T12:00:00.000Z" };
const onClose = vi.fn();
const open = (serverId: string | null = "s1") =>
  renderWithI18n(<CreateThreadModal isOpen onClose={onClose} message={message} serverId={serverId} channelId="c1" conversationKey="c1" />);
const field = () => screen.getByPlaceholderText("New thread") as HTMLInputElement;
const button = () => screen.getAllByRole("button", { name: "Create Thread" }).at(-1) as HTMLButtonElement;

beforeAll(() => initI18n());
beforeEach(() => {
  clearAllMessages();
  ensureBuffer("c1", false);
  receiveRealtimeMessage("c1", message, true);
});
afterEach(() => {
  cleanup();
  vi.clearAllMocks();
  setMessageActionSlots({ createThreadPost: null });
});

describe("CreateThreadModal", () => {
  it.each([
    ["empty", "", null, true],
    ["spaces only", "   ", null, true],
    ["far from the limit: no count", "Raid night", null, false],
    ["20 left shows the count", "x".repeat(80), "20", false],
    ["exactly 100 after trimming", `  ${"x".repeat(100)}  `, "0", false],
    ["over the limit: red and refused", "x".repeat(105), "-5", true],
  ])("%s", (_n, value, count, disabled) => {
    open();
    fireEvent.change(field(), { target: { value } });
    const shown = document.querySelector(".thread-modal-count");
    expect(shown?.textContent ?? null).toBe(count);
    expect(shown?.classList.contains("thread-modal-count-over") ?? false).toBe(count !== null && Number(count) < 0);
    expect(button().disabled).toBe(disabled);
    expect(field().maxLength).toBe(120);
  });

  it("creates the post, links the message at once and opens the thread", async () => {
    const make = vi.fn(async () => ({ postId: "p9" }));
    setMessageActionSlots({ createThreadPost: make });
    open();
    expect(screen.getByText("let's plan")).toBeTruthy();
    fireEvent.change(field(), { target: { value: "  Raid night " } });
    fireEvent.click(button());
    await waitFor(() => expect(navigateTo).toHaveBeenCalledWith("/servers/s1/channels/c1/threads/p9"));
    expect(make).toHaveBeenCalledWith({ serverId: "s1", channelId: "c1", messageId: "m1", title: "Raid night" });
    expect(getBuffer("c1")!.messages[0]!.threadInfo).toEqual({ postId: "p9", title: "Raid night", replyCount: 0 });
    expect(onClose).toHaveBeenCalled();
  });

  it.each([
    ["the error's text", new Error("Name taken"), "s1", "Name taken"],
    ["a fallback without one", "nope", "s1", "Could not create the thread. Please try again."],
    ["outside a server", null, null, "Couldn't start a thread here."],
  ])("a failure shows %s", async (_n, thrown, serverId, text) => {
    setMessageActionSlots({ createThreadPost: async () => Promise.reject(thrown) });
    open(serverId);
    fireEvent.change(field(), { target: { value: "Raid night" } });
    fireEvent.click(button());
    await waitFor(() => expect(screen.getByRole("alert").textContent).toBe(text));
    expect(navigateTo).not.toHaveBeenCalled();
  });
});
