import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../../core/api/apiError";

type Call = { url: string; method: string; body: unknown };
const calls: Call[] = [];
let answer: (c: Call) => unknown = () => ({ success: true });
vi.mock("../../core/api/apiFetch", () => ({
  apiFetch: async (url: string, o: { method?: string; body?: unknown } = {}) => {
    const c = { url, method: o.method ?? "GET", body: o.body ?? null };
    calls.push(c);
    return answer(c);
  },
}));

const U = await import("./unreadActions");
const { processUnreadCountUpdate, processUnreadCountBatch } = await import("./countProc");
const { markUnread, markUnreadPointer, processAckEcho } = await import("./markUnread");
const { updateReadStatus } = await import("./messageReadAck");
const { autoAckPass } = await import("./autoAck");
const { messageStore: S } = await import("../store/messageStore");
const { messageState } = await import("../store/messageState");
const { createBuffer, withWindow } = await import("../store/channelBuffer");
const { serverStoreState, initialServerFields } = await import("../../servers");
const { authState } = await import("../../core/session/authState");

const server = () => serverStoreState.getState();
const posts = (path: string) => calls.filter((c) => c.method === "POST" && c.url.endsWith(path)).map((c) => c.body);

/** A ready buffer holding these ids, oldest first. */
function loaded(key: string, ids: string[], isDM = false, extra: Record<string, unknown>[] = []) {
  const messages = [...ids.map((id, i) => ({ id, createdAt: new Date(Date.UTC(2026, 0, 1, 0, 0, i)).toISOString(), senderId: "u_x" })), ...extra] as never[];
  messageState.setState((s) => ({ channels: { ...s.channels, [key]: { ...withWindow(createBuffer(isDM), messages), ready: true } } }));
}

beforeEach(() => {
  vi.useFakeTimers();
  calls.length = 0;
  answer = () => ({ success: true });
  S.clearAllMessages();
  U.resetReadState();
  serverStoreState.setState(initialServerFields(), true);
  serverStoreState.setState({
    serverChannels: {
      s1: [
        { id: "a", serverId: "s1", type: "text" },
        { id: "b", serverId: "s1", type: "text" },
        { id: "t", serverId: "s1", type: "threads" },
      ] as never,
    },
  });
  authState.setState({ user: { id: "u_me" } as never, isAuthenticated: true, jwt: "tok" });
  vi.spyOn(document, "hasFocus").mockReturnValue(true);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("server totals", () => {
  it("sum the server's channels with its task and event keys when the list is known, else move by the difference", () => {
    U.updateChannelUnreadCount("a", 3, "s1");
    U.updateChannelUnreadCount("server:s1:task", 2, "s1");
    U.updateChannelUnreadCount("b", 1, "s1");
    expect(server().serverUnreadTotals.s1).toBe(6);
    expect(U.getServerUnreadCount("s1")).toBe(4);
    // Unknown list: the stored total moves by the difference and stays at 0 or more.
    serverStoreState.setState({ serverUnreadTotals: { ...server().serverUnreadTotals, s9: 2 } });
    U.updateChannelUnreadCount("x", 5, "s9");
    U.updateChannelUnreadCount("x", 0, "s9");
    U.updateChannelUnreadCount("y", 0, "s9");
    expect(server().serverUnreadTotals.s9).toBe(2);
    serverStoreState.setState({ serverUnreadTotals: { ...server().serverUnreadTotals, s9: 1 } });
    U.updateChannelUnreadCount("z", 4, "s9");
    U.updateChannelUnreadCount("z", 0, "s9");
    U.updateChannelUnreadCount("z", 0, "s9");
    expect([server().serverUnreadTotals.s9, U.getServerUnreadCount("s9")]).toEqual([1, 1]);
  });

  it("skip assignments that change nothing", () => {
    U.updateChannelUnreadCount("a", 2, "s1");
    const before = server();
    U.updateChannelUnreadCount("a", 2, "s1");
    U.updateDmUnreadCount("p", 0);
    U.updateDmUnreadCount("p", 0);
    expect(server().unreadCounts).toBe(before.unreadCounts);
    expect(server().serverUnreadTotals).toBe(before.serverUnreadTotals);
  });
});

describe("count events", () => {
  type Rec = Record<string, unknown>;
  const cases: [string, Rec[], boolean, Partial<Record<"a" | "dm" | "task" | "event" | "mention" | "other", number>>][] = [
    ["channel increment", [{ channelId: "a", serverId: "s1", action: "increment", contentType: "channel" }], false, { a: 3 }],
    ["channel increment in view is ignored", [{ channelId: "a", serverId: "s1", action: "increment", contentType: "channel" }], true, { a: 2 }],
    ["channel decrement in view still counts down", [{ channelId: "a", action: "decrement", contentType: "channel" }], true, { a: 1 }],
    ["decrement stops at 0", [{ channelId: "a", action: "decrement", contentType: "channel" }, { channelId: "a", action: "decrement", contentType: "channel" }, { channelId: "a", action: "decrement", contentType: "channel" }], false, { a: 0 }],
    ["mention count only", [{ channelId: "a", mentionCount: 4 }], false, { mention: 4, a: 2 }],
    ["mention count with an increment", [{ channelId: "a", mentionCount: 1, action: "increment", contentType: "channel" }], false, { mention: 1, a: 3 }],
    ["dm count is set", [{ channelId: "p", contentType: "dm", count: 5 }], false, { dm: 5 }],
    ["dm count in view is ignored", [{ channelId: "p", contentType: "dm", count: 5 }], true, { dm: 1 }],
    ["dm increment without a count changes nothing", [{ channelId: "p", contentType: "dm", action: "increment" }], false, { dm: 1 }],
    ["dm decrement without a count", [{ channelId: "p", contentType: "dm", action: "decrement" }], false, { dm: 0 }],
    ["task activity", [{ serverId: "s1", contentType: "task" }], false, { task: 1 }],
    ["calendar activity", [{ serverId: "s1", contentType: "calendar" }, { serverId: "s1", contentType: "event" }], false, { event: 2 }],
    ["other type with a count sets it", [{ channelId: "o", contentType: "poll", count: 7 }], false, { other: 7 }],
    ["other type without a count moves", [{ channelId: "o", contentType: "poll", action: "decrement" }], false, { other: 0 }],
  ];
  it.each(cases)("%s", (_name, records, viewed, want) => {
    serverStoreState.setState({ unreadCounts: { a: 2 }, dmUnreadCounts: { p: 1 } });
    if (viewed) {
      S.markViewing("a", false);
      S.markViewing("p", true);
    }
    const invalidate = vi.fn();
    const context = { userId: "u_me", queryClient: { invalidateQueries: invalidate } as never };
    if (records.length === 1) processUnreadCountUpdate(records[0], context);
    else processUnreadCountBatch({ updates: records }, context);
    const s = server();
    const got = { a: s.unreadCounts.a ?? 0, dm: s.dmUnreadCounts.p ?? 0, task: s.unreadCounts["server:s1:task"] ?? 0, event: s.unreadCounts["server:s1:event"] ?? 0, mention: s.mentionCounts.a ?? 0, other: s.unreadCounts.o ?? 0 };
    expect(got).toMatchObject(want);
    expect(invalidate).toHaveBeenCalledWith({ queryKey: ["userData", "unreadCounts"] });
  });

  it("a focused window is what makes a viewed channel in view", () => {
    vi.mocked(document.hasFocus).mockReturnValue(false);
    S.markViewing("a", false);
    processUnreadCountUpdate({ channelId: "a", serverId: "s1", action: "increment", contentType: "channel" });
    expect([server().unreadCounts.a, server().serverUnreadTotals.s1]).toEqual([1, 1]);
  });
});

describe("marking a channel read", () => {
  it("zeroes at once and acknowledges the newest real message, not an optimistic send", async () => {
    loaded("a", ["m1", "m2"], false, [{ id: "temp_1_x", _optimistic: true, createdAt: "2026-01-02T00:00:00Z" }]);
    serverStoreState.setState({ unreadCounts: { a: 4 }, mentionCounts: { a: 2 } });
    const p = U.markChannelAsRead("a");
    expect([server().unreadCounts.a, server().mentionCounts.a, server().localReadMessageIds.a]).toEqual([0, 0, "m2"]);
    await p;
    expect(posts("/api/unread/ack")).toEqual([{ channelId: "a", messageId: "m2", isDm: false, serverId: "s1" }]);
  });

  it.each([
    ["a thread channel is marked by time", "t", ["m1"], () => ({ success: true }), [], [{ channelId: "t" }]],
    ["no message and no pointer: by time", "b", [], () => ({ success: true }), [], [{ channelId: "b" }]],
    ["a refused pointer falls back to time", "a", ["m1"], (c: Call) => { if (c.url.endsWith("/ack")) throw new ApiError("Unknown message", 400); return {}; }, [{ channelId: "a", messageId: "m1", isDm: false, serverId: "s1" }], [{ channelId: "a" }]],
    ["a rate limit is not a refusal", "a", ["m1"], (c: Call) => { if (c.url.endsWith("/ack")) throw new ApiError("Rate limited", 429); return {}; }, [{ channelId: "a", messageId: "m1", isDm: false, serverId: "s1" }], []],
  ] as const)("%s", async (_name, channel, ids, respond, acks, markReads) => {
    loaded(channel, [...ids]);
    answer = respond as (c: Call) => unknown;
    await U.markChannelAsRead(channel);
    expect([posts("/api/unread/ack"), posts("/api/unread/mark-read")]).toEqual([acks, markReads]);
  });

  it("one mark per channel runs at a time, and a suspended channel is left alone", async () => {
    loaded("a", ["m1"]);
    await Promise.all([U.markChannelAsRead("a"), U.markChannelAsRead("a")]);
    expect(posts("/api/unread/ack")).toHaveLength(1);
    U.suspendReading("b");
    await U.markChannelAsRead("b");
    expect(posts("/api/unread/mark-read")).toHaveLength(0);
  });

  it("debounces a channel's ack for 1.5 s", async () => {
    loaded("a", ["m1"]);
    U.scheduleChannelAck("a");
    U.scheduleChannelAck("a");
    await vi.advanceTimersByTimeAsync(1400);
    expect(posts("/api/unread/ack")).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(200);
    expect(posts("/api/unread/ack")).toHaveLength(1);
  });
});

describe("direct conversations", () => {
  it("clear at once, ack 3 s later with the newest real id, and not again within 5 s", async () => {
    loaded("p", ["d1", "d2"], true, [{ id: "temp_9_x", _optimistic: true, createdAt: "2026-01-02T00:00:00Z" }]);
    serverStoreState.setState({ dmUnreadCounts: { p: 3 } });
    updateReadStatus("p");
    expect(server().dmUnreadCounts.p).toBe(0);
    await vi.advanceTimersByTimeAsync(2900);
    expect(posts("/api/unread/ack")).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(200);
    expect(posts("/api/unread/ack")).toEqual([{ channelId: "p", messageId: "d2", isDm: true }]);
    updateReadStatus("p");
    await vi.advanceTimersByTimeAsync(4000);
    expect(posts("/api/unread/ack")).toHaveLength(1);
    authState.setState({ user: null });
    expect(updateReadStatus("p")).toEqual({ success: false, error: "Not authenticated" });
  });
});

describe("mark unread", () => {
  it.each([
    ["a later message sends the one before it", ["m1", "m2", "m3"], "m3", { messageId: "m2" }],
    ["the first loaded message sends its own id with beforeMessage", ["m1", "m2"], "m1", { messageId: "m1", beforeMessage: true }],
    ["a message not loaded likewise", ["m1"], "zz", { messageId: "zz", beforeMessage: true }],
    ["an unsent copy before it is passed over", ["m1", "temp_1", "m3"], "m3", { messageId: "m1" }],
    ["only unsent copies before it: its own id with beforeMessage", ["temp_1", "m3"], "m3", { messageId: "m3", beforeMessage: true }],
  ])("%s", async (_name, ids, chosen, pointer) => {
    expect(markUnreadPointer(ids.map((id) => ({ id })), chosen)).toEqual(pointer);
    loaded("a", ids);
    await markUnread("a", chosen, { isDm: false });
    expect(posts("/api/unread/ack")).toEqual([{ channelId: "a", isDm: false, manual: true, serverId: "s1", ...pointer }]);
    expect(U.isSuspended("a")).toBe(true);
  });
});

describe("a direct conversation marked unread", () => {
  it.each([
    ["the window gains focus", () => autoAckPass()],
    ["the open view reads it", () => updateReadStatus("p")],
  ])("stays unread when %s, until an ordinary echo", async (_name, read) => {
    loaded("p", ["d1", "d2", "d3"], true);
    const release = S.markViewing("p", true);
    await markUnread("p", "d2", { isDm: true });
    await processAckEcho({ channelId: "p", messageId: "d1", userId: "u_me", isDm: true, manual: true });
    expect(server().dmUnreadCounts.p).toBe(2);
    calls.length = 0;
    read();
    await vi.advanceTimersByTimeAsync(5000);
    expect([server().dmUnreadCounts.p, posts("/api/unread/ack")]).toEqual([2, []]);
    // Read on another device: the echo lifts the mark, and reading here works again.
    await processAckEcho({ channelId: "p", messageId: "d3", userId: "u_me", isDm: true });
    serverStoreState.setState({ dmUnreadCounts: { p: 1 } });
    read();
    await vi.advanceTimersByTimeAsync(3100);
    expect([server().dmUnreadCounts.p, posts("/api/unread/ack")]).toEqual([0, [{ channelId: "p", messageId: "d3", isDm: true }]]);
    release();
  });
});

describe("the acknowledgement echo", () => {
  it.each([
    ["manual, loaded: the messages after the pointer", { channelId: "a", messageId: "m2", manual: true }, ["m1", "m2", "m3", "m4"], () => ({}), 2],
    ["manual on the newest loaded: at least 1", { channelId: "a", messageId: "m4", manual: true }, ["m1", "m4"], () => ({}), 1],
    ["manual, not loaded: the server's count", { channelId: "a", messageId: "old", manual: true }, ["m1"], () => ({ count: 6 }), 6],
    ["manual, not loaded, lookup fails: 1", { channelId: "a", messageId: "old", manual: true }, [], () => { throw new ApiError("x", 500); }, 1],
  ])("%s", async (_name, echo, ids, respond, count) => {
    loaded("a", ids);
    answer = respond;
    await processAckEcho({ ...echo, userId: "u_me", serverId: "s1" });
    expect([server().unreadCounts.a, server().serverUnreadTotals.s1, U.isSuspended("a")]).toEqual([count, count, true]);
    // While suspended, reading does nothing; an ordinary echo lifts it.
    await U.markChannelAsRead("a");
    expect(posts("/api/unread/ack")).toHaveLength(0);
    await processAckEcho({ channelId: "a", messageId: "m9", userId: "u_me" });
    expect([server().unreadCounts.a, server().localReadMessageIds.a, U.isSuspended("a")]).toEqual([0, "m9", false]);
  });

  it("a direct echo counts the conversation, and another user's echo changes nothing", async () => {
    loaded("p", ["d1", "d2", "d3"], true);
    await processAckEcho({ channelId: "p", messageId: "d1", userId: "u_me", isDm: true, manual: true });
    await processAckEcho({ channelId: "a", messageId: "m1", userId: "u_else", manual: true });
    expect([server().dmUnreadCounts.p, server().unreadCounts.a]).toEqual([2, undefined]);
  });
});

describe("the conversation list's direct count", () => {
  const at = (h: number) => new Date(Date.UTC(2026, 0, 1, h)).toISOString();
  it.each([
    ["a stored count wins", { dm: 3 }, at(5), "u_peer", 3],
    ["no last message", {}, null, null, 0],
    ["the user sent the last one", { readAt: at(1) }, at(5), "u_me", 0],
    ["newer than the last read", { readAt: at(1) }, at(5), "u_peer", 1],
    ["older than the last read", { readAt: at(6) }, at(5), "u_peer", 0],
    ["never read, session state here", { hydrated: true }, at(5), "u_peer", 1],
    ["never read, before session state", {}, at(5), "u_peer", 0],
  ] as const)("%s", (_name, st, lastAt, sender, want) => {
    const s = st as { dm?: number; readAt?: string; hydrated?: boolean };
    serverStoreState.setState({ dmUnreadCounts: s.dm ? { p: s.dm } : {}, lastReadAt: s.readAt ? { p: s.readAt } : {}, readStatesHydrated: !!s.hydrated });
    expect(U.getDmUnreadDisplayCount("p", lastAt, sender, "u_me")).toBe(want);
  });
});
