import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeHistory, fakeApiFetch, msg, range } from "../messages/store/testServer";

const h = createFakeHistory();
let api = fakeApiFetch(h);
vi.mock("../core/api/apiFetch", () => ({ apiFetch: (...a: unknown[]) => api(...(a as [string])) }));

const { wireClient, SIGN_OUT_RESETS } = await import("./wiring");
const { gatewayHooks } = await import("../core/gateway/gatewayHooks");
const { messageStore: S, getMessageState, messageState } = await import("../messages");
const { serverStoreState } = await import("../servers");
const { authState } = await import("../core/session/authState");
const { serverProcessors } = await import("../servers");
const { messageProcessors } = await import("../messages");
const { pinStore, savedMessagesState } = await import("../messages/search");
wireClient();

const buf = (k: string) => getMessageState().channels[k];

beforeEach(() => {
  vi.useFakeTimers();
  Object.assign(h, createFakeHistory());
  api = fakeApiFetch(h);
  S.clearAllMessages();
  authState.setState({ user: { id: "u_me" } as never, isAuthenticated: true });
});
afterEach(() => vi.useRealTimers());

describe("the gateway's message hooks", () => {
  it("name the viewed conversations, direct ones too, and the open one, each once", () => {
    S.markViewing("c1", false);
    S.markViewing("u_peer", true);
    S.markViewing("c1", false);
    S.setActiveChannel("c2", false);
    expect(gatewayHooks.viewedChannelIds().sort()).toEqual(["c1", "c2", "u_peer"]);
  });

  it("at the newest end a reconnect fetch is the catch-up; reading older history it pages newer", async () => {
    h.lists.c1 = range(0, 60);
    h.lists.c2 = range(0, 300);
    await S.fetchInitialMessages("c1", false);
    h.lists.c1.push(msg(60), msg(61));
    expect(gatewayHooks.isChannelAtNewest("c1")).toBe(true);
    await gatewayHooks.fetchNewerMessages("c1");
    expect(buf("c1").messages.slice(-2).map((m) => m.id)).toEqual(["m00060", "m00061"]);
    expect(h.requests.at(-1)).toContain(`after=${encodeURIComponent(msg(59).createdAt!)}`);

    await S.jumpToMessageFetch("c2", "m00010", false);
    expect(gatewayHooks.isChannelAtNewest("c2")).toBe(false);
    const last = buf("c2").messages.at(-1)!;
    await gatewayHooks.fetchNewerMessages("c2");
    expect(buf("c2").messages.at(-1)?.id).not.toBe(last.id);
    expect(h.requests.at(-1)).toContain(`after=${encodeURIComponent(last.createdAt!)}`);
  });

  it("mark loaded channels outside the live set as having newer messages, so opening them catches up", async () => {
    h.lists.a = range(0, 5);
    h.lists.b = range(0, 5);
    await S.fetchInitialMessages("a", false);
    await S.fetchInitialMessages("b", false);
    gatewayHooks.markOtherChannelsStale(["a"]);
    expect([gatewayHooks.isChannelAtNewest("a"), gatewayHooks.isChannelAtNewest("b")]).toEqual([true, false]);
    h.lists.b.push(msg(9));
    S.setActiveChannel("b", false);
    await vi.advanceTimersByTimeAsync(0);
    expect([buf("b").messages.at(-1)?.id, buf("b").hasMoreAfter]).toEqual(["m00009", false]);
  });
});

describe("sign-out", () => {
  it("resets the messages and the read state, also on a forced sign-out", () => {
    const names = SIGN_OUT_RESETS.filter((r) => r.whenForced).map((r) => r.name);
    expect(names).toEqual(expect.arrayContaining(["messages", "read state"]));
    S.ensureBuffer("c1", false);
    serverStoreState.setState({ dmUnreadCounts: { p: 2 }, localReadMessageIds: { c1: "m1" }, readStatesHydrated: true });
    for (const r of SIGN_OUT_RESETS) if (r.name === "messages" || r.name === "read state") r.reset();
    const s = serverStoreState.getState();
    expect([Object.keys(getMessageState().channels), s.dmUnreadCounts, s.localReadMessageIds, s.readStatesHydrated]).toEqual([[], {}, {}, false]);
  });
});

describe("the root's unread hooks", () => {
  it("sum the positive channel and conversation counts, and call back only when either map changes", async () => {
    const { rootHooks } = await import("./rootHooks");
    serverStoreState.setState({ unreadCounts: { c1: 150, c2: 0, "server:s1:task": 2, c3: -1 }, dmUnreadCounts: { p: 3 } });
    expect(rootHooks.getUnreadTotals()).toEqual({ channels: 152, directMessages: 3 });
    const fn = vi.fn();
    const off = rootHooks.subscribeUnread(fn);
    serverStoreState.setState({ mentionCounts: { c1: 1 } });
    expect(fn).not.toHaveBeenCalled();
    serverStoreState.setState({ dmUnreadCounts: { p: 4 } });
    off();
    serverStoreState.setState({ dmUnreadCounts: { p: 5 } });
    expect(fn).toHaveBeenCalledTimes(1);
  });

  it("clear last session's read state at the session's start, but never counts this session already received", async () => {
    const { rootHooks } = await import("./rootHooks");
    serverStoreState.setState({ dmUnreadCounts: { p: 2 }, readStatesHydrated: false });
    rootHooks.resetUnread();
    expect(serverStoreState.getState().dmUnreadCounts).toEqual({});
    serverStoreState.setState({ dmUnreadCounts: { p: 2 }, readStatesHydrated: true });
    rootHooks.resetUnread();
    expect(serverStoreState.getState().dmUnreadCounts).toEqual({ p: 2 });
  });
});

describe("a direct message without its author's details", () => {
  const create = (payload: unknown) => messageProcessors.messages!.MESSAGE_CREATE!(payload, {} as never);
  const last = (peer: string) => buf(peer)!.messages.at(-1)!;
  // An open conversation whose first page is in.
  const openConversation = (peer: string) => {
    S.ensureBuffer(peer, true);
    messageState.setState((st) => ({ channels: { ...st.channels, [peer]: { ...st.channels[peer]!, ready: true } } }));
  };

  it.each([
    ["no author at all", {}, { senderName: "Pia Peer", senderAvatar: "/avatars/pia.png" }],
    ["a placeholder name and no picture", { senderName: "Unknown User" }, { senderName: "Pia Peer", senderAvatar: "/avatars/pia.png" }],
    ["its own name and picture", { author: { name: "Pia at the time", avatarUrl: "/old.png" } }, { senderName: "Pia at the time", senderAvatar: "/old.png" }],
  ])("with %s shows what is known of the sender", async (what, sender, expected) => {
    const { fetchUserProfile, clearProfileCache } = await import("../social");
    clearProfileCache();
    api = vi.fn(async (url: string) => (url.includes("/get_profile") ? { user: { id: "u_pia", name: "Pia Peer", avatarUrl: "/avatars/pia.png" } } : fakeApiFetch(h)(url)));
    await fetchUserProfile("u_pia");
    openConversation("u_pia");
    create({ id: `dm-${what}`, isDirect: true, senderId: "u_pia", receiverId: "u_me", content: "hi", ...sender });
    expect(last("u_pia")).toMatchObject(expected);
  });

  it("with no profile looked up yet keeps the placeholder", async () => {
    const { clearProfileCache } = await import("../social");
    clearProfileCache();
    openConversation("u_quin");
    create({ id: "dm-quin", isDirect: true, senderId: "u_quin", receiverId: "u_me", content: "hi" });
    expect(last("u_quin").senderName).toBe("Unknown User");
  });
});

describe("pins and saved messages", () => {
  const loaded = (ids: string[]) =>
    pinStore.store.setState({ channels: { c1: { pins: ids.map((messageId) => ({ messageId })), pinnedMessageIds: new Set(ids), loading: false, hasMore: false, loaded: true, marks: {} } } });
  const pinned = () => [...(pinStore.store.getState().channels.c1?.pinnedMessageIds ?? [])];
  // As the router calls them; these processors read no context.
  const pinsUpdate = (payload: unknown) => serverProcessors.channels!.CHANNEL_PINS_UPDATE!(payload, {} as never);
  const onMessages = (event: "MESSAGE_DELETE" | "MESSAGE_DELETE_BULK", payload: unknown) => messageProcessors.messages![event]!(payload, {} as never);

  it("a realtime pin of someone else reaches the pin store; the user's own is left alone", () => {
    loaded(["a"]);
    pinsUpdate({ channelId: "c1", messageId: "n", isPinned: true, pinnedBy: "u_me" });
    expect(pinned()).toEqual(["a"]);
    pinsUpdate({ channelId: "c1", messageId: "n", isPinned: true, pinnedBy: "u_other" });
    expect(pinned()).toEqual(["n", "a"]);
  });

  it("deleted channel messages leave the pin list, one by one and in bulk", () => {
    loaded(["a", "b", "c"]);
    onMessages("MESSAGE_DELETE", { id: "a", channelId: "c1" });
    onMessages("MESSAGE_DELETE_BULK", { channelId: "c1", messageIds: ["b", "x"] });
    expect(pinned()).toEqual(["c"]);
  });

  it("sign-out forgets the pins and the saved messages, also when forced", () => {
    loaded(["a"]);
    savedMessagesState.store.setState({ savedMessages: [{ messageId: "s", channelId: "c1" }], savedIds: { s: true }, loaded: true });
    const resets = SIGN_OUT_RESETS.filter((r) => r.whenForced && (r.name === "pins" || r.name === "saved messages"));
    expect(resets).toHaveLength(2);
    for (const r of resets) r.reset();
    expect([pinStore.store.getState().channels, savedMessagesState.isSaved("s"), savedMessagesState.store.getState().loaded]).toEqual([{}, false, false]);
  });
});

