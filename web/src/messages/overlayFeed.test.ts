import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../i18n";
import { installHost, removeHost } from "../host/testHost";
import { authState, initialAuthFields } from "../core/session/authState";
import { accessToken } from "../core/session/testSupport";
import { serverStoreState } from "../servers";
import { CHATOV } from "../overlay";
import { startChatOverlay, stopChatOverlay } from "./overlayFeed";
import { getMessageState } from "./store/messageState";
import { messageStore } from "./store/messageStore";

const { clearAllMessages, getBuffer, receiveRealtimeMessage } = messageStore;

const marks = vi.hoisted(() => ({ dm: [] as string[], channel: [] as string[] }));
vi.mock("./unread/messageReadAck", () => ({ updateReadStatus: (id: string) => (marks.dm.push(id), { success: true }) }));
vi.mock("./unread/unreadActions", () => ({ scheduleChannelAck: (id: string) => void marks.channel.push(id) }));

type Host = ReturnType<typeof installHost>;
let host: Host;

const emitted = (event: string) =>
  host.invoke.mock.calls.filter(([c, a]) => c === "plugin:event|emit" && (a as { event: string }).event === event).map(([, a]) => (a as { payload: unknown }).payload);
const invoked = (command: string) => host.invoke.mock.calls.filter(([c]) => c === command).length;
const settle = () => vi.advanceTimersByTimeAsync(200);

const CHANNEL = { kind: "channel", serverId: "s1", channelId: "c1" } as const;

beforeAll(() => initI18n());
beforeEach(async () => {
  vi.useFakeTimers({ toFake: ["Date", "setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
  marks.dm.length = 0;
  marks.channel.length = 0;
  localStorage.clear();
  authState.setState({ ...initialAuthFields(), isAuthenticated: true, isLoading: false, jwt: accessToken(0), user: { id: "u1", name: "Me", username: "me" } as never });
  serverStoreState.setState({
    servers: [{ id: "s1", name: "One" }] as never,
    serverChannels: { s1: [{ id: "c1", serverId: "s1", name: "general", type: "text" }, { id: "v1", serverId: "s1", name: "voice", type: "video" }] } as never,
  });
  clearAllMessages();
  // History requests never answer here: the buffer stays as the feed made it.
  vi.stubGlobal("fetch", vi.fn(() => new Promise(() => {})));
  host = installHost();
  await startChatOverlay();
});
afterEach(() => {
  stopChatOverlay();
  removeHost();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("the chat overlay feed", () => {
  it("takes the key and listens to the page's eight events, and gives them all back when stopped", async () => {
    expect(host.invoke).toHaveBeenCalledWith("plugin:global-shortcut|register", { shortcuts: ["Shift+Backquote"] });
    const events = [CHATOV.shown, CHATOV.hidden, CHATOV.hello, CHATOV.expand, CHATOV.open, CHATOV.close, CHATOV.send, CHATOV.jump];
    expect(events.map((e) => host.listening(e))).toEqual(events.map(() => 1));
    stopChatOverlay();
    await settle();
    expect(events.map((e) => host.listening(e))).toEqual(events.map(() => 0));
    expect(host.invoke).toHaveBeenCalledWith("plugin:global-shortcut|unregister", { shortcuts: ["Shift+Backquote"] });
    expect(invoked("chat_overlay_close")).toBe(1);
  });

  it("treats a refused key as a failed start: listeners removed and the window closed", async () => {
    stopChatOverlay();
    removeHost();
    host = installHost(async (cmd) => {
      if (cmd === "plugin:global-shortcut|register") throw "BadAccess";
      return null;
    });
    await startChatOverlay();
    expect(host.listening(CHATOV.shown)).toBe(0);
    expect(invoked("chat_overlay_close")).toBe(1);
  });

  it.each([
    ["open without a user id", CHATOV.open, { target: { kind: "dm" } }],
    ["open with a numeric channel id", CHATOV.open, { target: { kind: "channel", serverId: "s1", channelId: 5 } }],
    ["open of an unknown kind", CHATOV.open, { target: { kind: "group", id: "g" } }],
    ["open with no payload", CHATOV.open, null],
    ["send with content that is not text", CHATOV.send, { target: CHANNEL, content: { text: "hi" } }],
    ["send without a target", CHATOV.send, { content: "hi" }],
    ["jump to a malformed target", CHATOV.jump, { target: "ch:c1" }],
    ["expand without a server id", CHATOV.expand, { serverId: 42 }],
  ])("drops %s", async (_n, event, payload) => {
    host.fire(CHATOV.shown, null);
    await settle();
    const before = host.invoke.mock.calls.length;
    host.fire(event, payload);
    await settle();
    expect(host.invoke.mock.calls.slice(before)).toEqual([]);
    expect(Object.keys(getMessageState().channels)).toEqual([]);
  });

  it("lists text channels only of expanded servers and pushes a thread for an opened channel", async () => {
    host.fire(CHATOV.shown, null);
    host.fire(CHATOV.expand, { serverId: "s1" });
    await settle();
    const lists = emitted(CHATOV.list) as { servers: { channels?: { name: string }[] }[] }[];
    expect(lists.at(-1)!.servers[0].channels!.map((c) => c.name)).toEqual(["general"]);
    host.fire(CHATOV.open, { target: CHANNEL });
    await settle();
    expect(emitted(CHATOV.thread).at(-1)).toMatchObject({ key: "ch:c1", title: "#general", sub: "One", loading: true, canSend: true });
    expect(getMessageState().viewing).toEqual({ c1: { isDM: false, refs: 1 } });
  });

  it("while hidden pushes no list, marks nothing read and lets go of its viewer mark", async () => {
    host.fire(CHATOV.shown, null);
    host.fire(CHATOV.open, { target: CHANNEL });
    await settle();
    host.fire(CHATOV.hidden, null);
    await settle();
    expect(getMessageState().viewing).toEqual({});
    const lists = emitted(CHATOV.list).length;
    const channelMarks = marks.channel.length;
    serverStoreState.setState({ unreadCounts: { c1: 3 } });
    const b = getBuffer("c1");
    expect(b).toBeDefined();
    receiveRealtimeMessage("c1", { id: "m9", channelId: "c1", senderId: "u2", content: "hello", createdAt: new Date().toISOString() }, true);
    await vi.advanceTimersByTimeAsync(6000);
    expect(emitted(CHATOV.list).length).toBe(lists);
    expect(marks.channel.length).toBe(channelMarks);
    host.fire(CHATOV.shown, null);
    await settle();
    expect(marks.channel.length).toBeGreaterThan(channelMarks);
    expect(getMessageState().viewing).toEqual({ c1: { isDM: false, refs: 1 } });
  });

  it("sends a trimmed reply with the sender fields and time; blanks send nothing", async () => {
    host.fire(CHATOV.shown, null);
    host.fire(CHATOV.open, { target: CHANNEL });
    await settle();
    host.fire(CHATOV.send, { target: CHANNEL, content: "   " });
    host.fire(CHATOV.send, { target: CHANNEL, content: "  hi there " });
    await settle();
    const posts = (fetch as unknown as { mock: { calls: [string, RequestInit][] } }).mock.calls.filter(([u]) => u.endsWith("/send_message"));
    expect(posts).toHaveLength(1);
    expect(JSON.parse(String(posts[0][1].body))).toMatchObject({
      content: "hi there",
      isDirect: false,
      channelId: "c1",
      serverId: "s1",
      senderId: "u1",
      senderName: "Me",
      timestamp: expect.stringMatching(/^\d{4}-\d\d-\d\dT/),
    });
  });
});
