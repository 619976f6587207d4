import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeHistory, fakeApiFetch, msg, range, type FakeHistory } from "./testServer";

const h: FakeHistory = createFakeHistory();
vi.mock("../../core/api/apiFetch", () => ({ apiFetch: (...a: unknown[]) => api(...(a as [string])) }));
let api = fakeApiFetch(h);

const { messageStore: S } = await import("./messageStore");
const { getMessageState } = await import("./messageState");
const { compareMessages, sortMessages, trimOldest, createBuffer, withWindow } = await import("./channelBuffer");
const { authState } = await import("../../core/session/authState");
const { processEmbedsUpdate, processMessageCreate } = await import("./messageProc");

const buf = (key: string) => getMessageState().channels[key];
const shape = (key: string) => {
  const b = buf(key);
  return {
    window: b.messages.length,
    first: b.messages[0]?.id,
    last: b.messages.at(-1)?.id,
    older: b.olderBuffer.messages.length,
    newer: b.newerBuffer.messages.length,
    hasMoreBefore: b.hasMoreBefore,
    hasMoreAfter: b.hasMoreAfter,
  };
};
const settle = () => vi.advanceTimersByTimeAsync(150);

beforeEach(() => {
  vi.useFakeTimers();
  Object.assign(h, createFakeHistory());
  api = fakeApiFetch(h);
  S.clearAllMessages();
  authState.setState({ user: { id: "u_me" } as never, isAuthenticated: true });
});
afterEach(() => {
  vi.useRealTimers();
});

describe("the window's order", () => {
  const at = (id: string, createdAt?: string) => ({ id, createdAt });
  it.each([
    ["later time last", [at("b", "2026-01-01T00:00:02Z"), at("a", "2026-01-01T00:00:01Z")], ["a", "b"]],
    ["equal times: smaller id first", [at("m2", "2026-01-01T00:00:01Z"), at("m1", "2026-01-01T00:00:01Z")], ["m1", "m2"]],
    ["equal times with a temporary id: order kept", [at("temp_2_x", "2026-01-01T00:00:01Z"), at("m1", "2026-01-01T00:00:01Z")], ["temp_2_x", "m1"]],
    ["equal times, temporary second: order kept", [at("m9", "2026-01-01T00:00:01Z"), at("temp_1_x", "2026-01-01T00:00:01Z")], ["m9", "temp_1_x"]],
    ["missing and unreadable times count as 0", [at("b", "2026-01-01T00:00:00Z"), at("c", "not a time"), at("a")], ["a", "c", "b"]],
    // Mixed forms of one instant: parsed, not compared as text.
    ["mixed time forms", [at("x", "2026-01-01T10:00:00.000Z"), at("y", "2026-01-01T09:00:00+00:00"), at("z", "2026-01-01T10:30:00+02:00")], ["z", "y", "x"]],
  ])("%s", (_name, list, ids) => {
    expect(sortMessages(list).map((m) => m.id)).toEqual(ids);
    expect(compareMessages(list[0], list[0])).toBe(0);
  });
});

describe("paging through a long history", () => {
  it("walks the buffer states: first page, side buffers, trimming at 200, and back to the newest end", async () => {
    h.lists.c1 = range(0, 1000);
    S.setActiveChannel("c1", false);
    await settle();
    const steps: [string, () => Promise<unknown>, Partial<ReturnType<typeof shape>>][] = [
      ["first page + older prefetch", async () => {}, { window: 50, first: "m00950", older: 50, newer: 0, hasMoreBefore: true, hasMoreAfter: false }],
      ["older from the side buffer", () => S.fetchOlderMessages("c1"), { window: 100, first: "m00900", older: 50, hasMoreAfter: false }],
      ["older again", () => S.fetchOlderMessages("c1"), { window: 150, older: 50 }],
      ["older to 200", () => S.fetchOlderMessages("c1"), { window: 200, first: "m00800", last: "m00999", newer: 0, hasMoreAfter: false }],
      ["past 200 the newest move aside", () => S.fetchOlderMessages("c1"), { window: 200, first: "m00750", last: "m00949", newer: 50, hasMoreAfter: true }],
      ["more trimming fills the newer side", () => S.fetchOlderMessages("c1"), { window: 200, first: "m00700", newer: 100 }],
      ["newer from the side buffer", () => S.fetchNewerMessages("c1"), { window: 200, last: "m00999", first: "m00800", newer: 0, hasMoreAfter: false }],
    ];
    for (const [name, step, want] of steps) {
      await step();
      await settle();
      expect({ name, ...shape("c1") }).toMatchObject({ name, ...want });
      const b = buf("c1");
      expect(new Set(b.messages.map((m) => m.id)).size, name).toBe(b.messages.length);
      expect([...b._idSet].sort(), name).toEqual(b.messages.map((m) => m.id).sort());
    }
    expect(await S.fetchNewerMessages("c1")).toMatchObject({ success: false, reason: "No newer messages" });
  });

  it("a side buffer keeps the 150 nearest and then reports more", () => {
    const b = withWindow(createBuffer(false), range(0, 400));
    const t = trimOldest(b);
    expect([t.messages.length, t.olderBuffer.messages.length, t.olderBuffer.hasMore, t.olderBuffer.messages[0].id, t.olderBuffer.cursor]).toEqual([
      200,
      150,
      true,
      "m00050",
      msg(50).createdAt,
    ]);
    expect([t.hasMoreBefore, t.beforeCursor]).toEqual([true, msg(200).createdAt]);
  });

  it("an older page that brings only known messages ends older paging", async () => {
    h.lists.c1 = range(0, 80);
    await S.fetchInitialMessages("c1", false);
    // The server answers the same newest page whatever the cursor.
    api = vi.fn(async () => ({ messages: range(30, 80), hasMore: true, before_ts: msg(30).createdAt }));
    expect(await S.fetchOlderMessages("c1")).toMatchObject({ success: true, messages: [] });
    expect(buf("c1").hasMoreBefore).toBe(false);
    expect(await S.fetchOlderMessages("c1")).toMatchObject({ success: false, reason: "No more messages" });
  });

  it("a page whose buffer was evicted meanwhile is discarded", async () => {
    h.lists.c1 = range(0, 10);
    let release!: () => void;
    api = vi.fn(() => new Promise((ok) => (release = () => ok({ messages: range(0, 10), hasMore: false }))));
    const p = S.fetchInitialMessages("c1", false);
    S.removeBuffer("c1");
    release();
    expect(await p).toEqual({ success: false, reason: "Channel evicted" });
    expect(buf("c1")).toBeUndefined();
  });

  it("messages that arrive while the first page loads join it once it lands, unless the page has them or they were deleted", async () => {
    let release!: () => void;
    // The page was read before m10..m12 were posted; m9 is in it and arrives again.
    api = vi.fn(() => new Promise((ok) => (release = () => ok({ messages: range(0, 10), hasMore: false }))));
    const p = S.fetchInitialMessages("c1", false);
    for (const i of [9, 11, 10, 12]) expect(S.receiveRealtimeMessage("c1", msg(i))).toEqual({ success: false, reason: "Buffer not ready" });
    S.deleteRealtimeMessage("c1", msg(12).id);
    release();
    await p;
    expect(buf("c1").messages.map((m) => m.id)).toEqual(range(0, 12).map((m) => m.id));

    // A failed load keeps nothing for the next one.
    S.clearAllMessages();
    api = fakeApiFetch(h);
    h.fail = 500;
    const failed = S.fetchInitialMessages("c2", false);
    S.receiveRealtimeMessage("c2", msg(50));
    await failed;
    h.fail = null;
    h.lists.c2 = range(0, 3);
    await S.fetchInitialMessages("c2", false);
    expect(buf("c2").messages.map((m) => m.id)).toEqual(range(0, 3).map((m) => m.id));
  });

  it("the first page's failure records its text", async () => {
    h.fail = 500;
    expect(await S.fetchInitialMessages("c1", false)).toEqual({ success: false, error: "HTTP 500" });
    expect([buf("c1").isLoadingInitial, buf("c1").fetchError, buf("c1").ready]).toEqual([false, "HTTP 500", false]);
  });
});

describe("jumps and refreshes", () => {
  it("a jump far back keeps no newer messages above the page, so paging older stays in order", async () => {
    h.lists.c1 = range(0, 1000);
    await S.fetchInitialMessages("c1", false);
    const jump = await S.jumpToMessageFetch("c1", "m00100", false);
    expect(jump).toMatchObject({ success: true, found: true });
    expect(buf("c1").olderBuffer.messages).toEqual([]);
    await S.fetchOlderMessages("c1");
    const ids = buf("c1").messages.map((m) => Number(m.id.slice(1)));
    expect(ids.every((n, i) => i === 0 || n === ids[i - 1] + 1)).toBe(true);
    expect([ids[0], buf("c1").hasMoreAfter, buf("c1").gapCount]).toEqual([25, true, 0]);
  });

  it("a jump to a message in a side buffer moves the buffer in without a request", async () => {
    h.lists.c1 = range(0, 200);
    await S.fetchInitialMessages("c1", false);
    await settle();
    const n = h.requests.length;
    expect(await S.jumpToMessageFetch("c1", "m00120", false)).toMatchObject({ success: true, found: true, fromBuffer: true });
    expect([h.requests.length, buf("c1").messages.length]).toEqual([n, 100]);
  });

  it("a forced refresh keeps the old window's older part as the older side buffer", async () => {
    h.lists.c1 = range(0, 100);
    await S.fetchInitialMessages("c1", false);
    await S.fetchOlderMessages("c1");
    h.lists.c1.push(...range(100, 110));
    await S.forceRefreshMessages("c1", false);
    expect(shape("c1")).toMatchObject({ window: 50, first: "m00060", last: "m00109", older: 60, hasMoreAfter: false });
    expect(buf("c1").afterCursor).toBeNull();
  });
});

describe("unsent copies across jumps", () => {
  const copy = (id: string, at: number, status: "sending" | "failed") => msg(at, { id, senderId: "u_me", _tempId: id, _nonce: id, _optimistic: true, _status: status });
  const tail = (n: number) => buf("c1").messages.slice(-n).map((m) => [m.id, m._status ?? null]);
  const temps = () => buf("c1").messages.filter((m) => m.id.startsWith("temp_")).map((m) => m.id);
  /** 300 messages, the newest page open, one failed and one sending copy at its end. */
  const withCopies = async () => {
    h.lists.c1 = range(0, 300);
    await S.fetchInitialMessages("c1", false);
    S.addOptimisticMessage("c1", copy("temp_1_failedxxx", 400, "failed"));
    S.addOptimisticMessage("c1", copy("temp_2_sendingxx", 401, "sending"));
  };

  it.each([
    ["Jump to present", () => S.forceRefreshMessages("c1", false)],
    ["paging newer to the end", async () => {
      while (buf("c1").hasMoreAfter) await S.fetchNewerMessages("c1");
    }],
    ["a catch-up that reaches the end", () => S.fetchNewerOnReconnect("c1")],
    ["a jump to a recent message", () => S.jumpToMessageFetch("c1", "m00290", false)],
  ])("wait while an old message is shown and come back at the newest end after %s", async (_name, back) => {
    await withCopies();
    expect(await S.jumpToMessageFetch("c1", "m00100", false)).toMatchObject({ success: true, found: true });
    // Not drawn among old history, and not lost either.
    expect([temps(), buf("c1").hasMoreAfter]).toEqual([[], true]);
    await back();
    expect(buf("c1").hasMoreAfter).toBe(false);
    expect(tail(3)).toEqual([["m00299", null], ["temp_1_failedxxx", "failed"], ["temp_2_sendingxx", "sending"]]);
    expect(temps()).toHaveLength(2);
  });

  it("a waiting copy takes its send's outcome: a failure marks it, a success leaves one message", async () => {
    await withCopies();
    await S.jumpToMessageFetch("c1", "m00100", false);
    expect(S.updateRealtimeMessage("c1", "temp_2_sendingxx", { _status: "failed" })).toBe(true);
    const real = msg(402, { id: "m_real", senderId: "u_me", nonce: "temp_1_failedxxx" });
    S.receiveRealtimeMessage("c1", real, true);
    h.lists.c1.push(real);
    await S.forceRefreshMessages("c1", false);
    expect(tail(2)).toEqual([["m_real", null], ["temp_2_sendingxx", "failed"]]);
    expect(buf("c1").messages.filter((m) => m.id === "m_real" || m.id === "temp_1_failedxxx")).toHaveLength(1);
    expect([...buf("c1").pendingNonces]).toEqual(["temp_2_sendingxx"]);
  });

  it("paging older past 200 sets them aside with the newest, and paging back brings them last", async () => {
    h.lists.c1 = range(0, 300);
    await S.fetchInitialMessages("c1", false);
    S.addOptimisticMessage("c1", copy("temp_3_failedxxx", 400, "failed"));
    while (!buf("c1").hasMoreAfter) await S.fetchOlderMessages("c1");
    expect(temps()).toEqual([]);
    expect(buf("c1").newerBuffer.messages.some((m) => m._optimistic)).toBe(false);
    while (buf("c1").hasMoreAfter) await S.fetchNewerMessages("c1");
    expect(tail(2)).toEqual([["m00299", null], ["temp_3_failedxxx", "failed"]]);
  });
});

describe("enriching pages", () => {
  it.each([
    ["author fields win", { author: { displayName: "Al", username: "al", avatarUrl: "/a.png", isBot: true } }, { senderName: "Al", senderUsername: "al", senderAvatar: "/a.png", senderIsBot: true }],
    ["the message's own name without an author", { senderName: "Own" }, { senderName: "Own", senderAvatar: null, senderIsBot: false }],
    ["nobody known", {}, { senderName: "Unknown User" }],
    ["attachment records are kept", { attachmentIds: ["f1"], attachments: [{ url: "/f1.png", filename: "f1.png" }] }, { attachments: [{ url: "/f1.png", filename: "f1.png" }] }],
    ["files named without records get placeholders", { attachmentIds: ["f1", "f2"] }, { attachments: [{ fileId: "f1", filename: "Attachment 1", fileSize: 0, mimeType: "placeholder", url: null, isPlaceholder: true }, { fileId: "f2", filename: "Attachment 2", fileSize: 0, mimeType: "placeholder", url: null, isPlaceholder: true }] }],
    ["thread information without a post id is dropped", { threadInfo: { title: "x" } }, { threadInfo: undefined }],
  ])("%s", (_name, over, want) => {
    const [m] = S.enrichMessages([msg(1, over as never)]);
    for (const [k, v] of Object.entries(want)) expect(m[k as keyof typeof m], k).toEqual(v);
  });
});

describe("receiving", () => {
  const ready = async (key: string, list = range(0, 10)) => {
    h.lists[key] = list;
    await S.fetchInitialMessages(key, false);
  };
  const optimistic = (id: string, at: number) => ({
    ...msg(at, { id, senderId: "u_me", _tempId: id, _nonce: id, _optimistic: true, _status: "sending" as const }),
    senderName: "Me (nickname)",
    senderAvatar: "/me.png",
  });
  const real = (id: string, at: number, nonce: string) => ({ ...msg(at, { id, senderId: "u_me", nonce }), senderName: "Unknown User" });

  it.each([
    ["answer first, echo second", ["answer", "echo"]],
    ["echo first, answer second", ["echo", "answer"]],
  ])("reconciles a send whatever the order: %s", async (_name, order) => {
    await ready("c1");
    S.addOptimisticMessage("c1", optimistic("temp_1_aaaaaaaaa", 20));
    for (const who of order) {
      if (who === "answer") S.receiveRealtimeMessage("c1", real("m_real", 20, "temp_1_aaaaaaaaa"), true);
      else processMessageCreate({ ...real("m_real", 20, "temp_1_aaaaaaaaa"), channelId: "c1", author: { displayName: "Server Name" } });
    }
    const b = buf("c1");
    expect(b.messages.filter((m) => m.id === "m_real")).toHaveLength(1);
    expect(b.messages.some((m) => m._optimistic || m.id.startsWith("temp_"))).toBe(false);
    const m = b.messages.find((x) => x.id === "m_real")!;
    // The copy's sender fields win over what the server knew.
    expect([m.senderName, m.senderAvatar, m._tempId, m._status]).toEqual(["Me (nickname)", "/me.png", undefined, undefined]);
    expect(b.pendingNonces.size).toBe(0);
    expect(S.getLastMessageId("c1")).toBe("m_real");
  });

  it("an echo without the nonce followed by the answer leaves one copy", async () => {
    await ready("c1");
    S.addOptimisticMessage("c1", optimistic("temp_2_bbbbbbbbb", 20));
    S.receiveRealtimeMessage("c1", msg(20, { id: "m_real", senderId: "u_me" }));
    S.receiveRealtimeMessage("c1", real("m_real", 20, "temp_2_bbbbbbbbb"), true);
    expect(buf("c1").messages.map((m) => m.id).filter((id) => id === "m_real" || id.startsWith("temp_"))).toEqual(["m_real"]);
  });

  it("the confirmed message moves to its place among the server's messages", async () => {
    await ready("c1", range(0, 5));
    S.addOptimisticMessage("c1", optimistic("temp_3_ccccccccc", 100));
    S.receiveRealtimeMessage("c1", msg(7, { id: "m_other" }));
    // The server's time is earlier than the copy's and than m_other's.
    S.receiveRealtimeMessage("c1", real("m_real", 6, "temp_3_ccccccccc"), true);
    expect(buf("c1").messages.map((m) => m.id).slice(-3)).toEqual(["m00004", "m_real", "m_other"]);
  });

  it("only a ready buffer accepts a message; a message already there is ignored", async () => {
    S.ensureBuffer("c2", false);
    expect(S.receiveRealtimeMessage("c2", msg(1))).toMatchObject({ success: false });
    await ready("c1");
    const v = buf("c1").version;
    S.receiveRealtimeMessage("c1", msg(3));
    expect([buf("c1").messages.length, buf("c1").version]).toEqual([10, v]);
  });

  it("away from the newest end: someone else's message is counted, not shown, and a heal follows 250 ms later", async () => {
    h.lists.c1 = range(0, 300);
    await S.jumpToMessageFetch("c1", "m00010", false);
    expect(buf("c1").hasMoreAfter).toBe(true);
    const before = buf("c1").messages.length;
    const requests = h.requests.length;
    S.receiveRealtimeMessage("c1", msg(400, { id: "live1" }));
    S.receiveRealtimeMessage("c1", msg(401, { id: "live2" }));
    expect([buf("c1").gapCount, buf("c1").messages.length]).toEqual([2, before]);
    // One heal for both.
    await vi.advanceTimersByTimeAsync(240);
    expect(h.requests.length).toBe(requests);
    await vi.advanceTimersByTimeAsync(20);
    expect(h.requests.filter((u) => u.includes("after=")).length).toBeGreaterThanOrEqual(1);
    // The user's own message is shown even away from the end.
    S.receiveRealtimeMessage("c1", msg(500, { id: "mine", senderId: "u_me" }));
    expect(buf("c1")._idSet.has("mine")).toBe(true);
  });

  it("a catch-up at the newest end that finds nothing leaves the buffer as it was", async () => {
    h.lists.c1 = range(0, 30);
    await S.fetchInitialMessages("c1", false);
    const before = buf("c1");
    expect(await S.fetchNewerOnReconnect("c1")).toMatchObject({ success: true });
    expect(buf("c1")).toBe(before);
  });

  it("while a list shows old history the catch-up waits and the rows stay", async () => {
    h.lists.c1 = range(0, 300);
    await S.jumpToMessageFetch("c1", "m00010", false);
    S.reportListPosition("c1", false);
    const ids = buf("c1").messages.map((m) => m.id);
    h.lists.c1.push(msg(400, { id: "live" }));
    S.receiveRealtimeMessage("c1", msg(400, { id: "live" }));
    await vi.advanceTimersByTimeAsync(1000);
    expect([buf("c1").messages.map((m) => m.id), buf("c1").gapCount]).toEqual([ids, 1]);
    // At the bottom, paging newer walks to the end and the count goes back to 0.
    S.reportListPosition("c1", true);
    for (let i = 0; i < 10 && buf("c1").hasMoreAfter; i++) {
      await S.fetchNewerMessages("c1");
      await settle();
    }
    expect([buf("c1")._idSet.has("live"), buf("c1").gapCount, buf("c1").hasMoreAfter]).toEqual([true, 0, false]);
  });

  it("a message dropped while the newest messages sit in the newer side buffer is fetched when paging reaches them", async () => {
    h.lists.c1 = range(0, 300);
    await S.fetchInitialMessages("c1", false);
    for (let i = 0; i < 4; i++) {
      await S.fetchOlderMessages("c1");
      await settle();
    }
    expect(shape("c1")).toMatchObject({ newer: 50, hasMoreAfter: true });
    expect(buf("c1").newerBuffer.hasMore).toBe(false);
    h.lists.c1.push(msg(300, { id: "live" }));
    S.reportListPosition("c1", false);
    S.receiveRealtimeMessage("c1", msg(300, { id: "live" }));
    // The list stays away from its bottom: no heal runs, only paging brings it.
    for (let i = 0; i < 5 && buf("c1").hasMoreAfter; i++) {
      await S.fetchNewerMessages("c1");
      await settle();
    }
    expect([buf("c1").messages.at(-1)?.id, buf("c1").gapCount]).toEqual(["live", 0]);
  });

  it("sends made before the first page keep their copies", async () => {
    h.lists.c1 = range(0, 5);
    S.ensureBuffer("c1", false);
    S.addOptimisticMessage("c1", msg(99, { id: "temp_5_abcdefghi", _tempId: "temp_5_abcdefghi", _optimistic: true }));
    await S.fetchInitialMessages("c1", false);
    expect(buf("c1").messages.map((m) => m.id)).toEqual(["m00000", "m00001", "m00002", "m00003", "m00004", "temp_5_abcdefghi"]);
  });

  it("an embeds update that comes first is held and applied when its message arrives", async () => {
    await ready("c1");
    processEmbedsUpdate({ channelId: "c1", messageId: "m_late", embeds: [{ title: "A" }], isNsfw: true });
    processEmbedsUpdate({ channelId: "c1", messageId: "m_late", embeds: [{ title: "B" }] });
    await vi.advanceTimersByTimeAsync(30_000);
    S.receiveRealtimeMessage("c1", msg(50, { id: "m_late" }));
    expect(buf("c1").messages.at(-1)).toMatchObject({ id: "m_late", embeds: [{ title: "B" }], isNsfw: true });
    // After 60 s a held patch is gone.
    processEmbedsUpdate({ channelId: "c1", messageId: "m_later", embeds: [{ title: "C" }] });
    await vi.advanceTimersByTimeAsync(60_001);
    S.receiveRealtimeMessage("c1", msg(51, { id: "m_later" }));
    expect(buf("c1").messages.at(-1)?.embeds).toBeUndefined();
  });
});

describe("restoring a removed message", () => {
  it("puts it back by parsed times, whatever form each time is written in", async () => {
    h.lists.c1 = [
      msg(0, { id: "a", createdAt: "2026-12-01T08:00:00.000Z" }),
      msg(0, { id: "b", createdAt: "2026-12-01T10:30:00+02:00" }),
      msg(0, { id: "c", createdAt: "2026-12-01T09:00:00Z" }),
    ];
    await S.fetchInitialMessages("c1", false);
    expect(buf("c1").messages.map((m) => m.id)).toEqual(["a", "b", "c"]);
    const removed = buf("c1").messages[1];
    S.deleteRealtimeMessage("c1", "b");
    S.restoreMessage("c1", removed);
    // Compared as text, "2026-12-01T10:30:00+02:00" would sort last.
    expect(buf("c1").messages.map((m) => m.id)).toEqual(["a", "b", "c"]);
  });
});

describe("buffers", () => {
  it("opening a 51st conversation evicts the least recently used one that is neither open nor on screen", async () => {
    for (let i = 0; i < 51; i++) {
      h.lists[`c${i}`] = range(0, 2);
      vi.setSystemTime(1_000_000 + i * 1000);
      if (i === 50) break;
      S.ensureBuffer(`c${i}`, false);
    }
    const release = S.markViewing("c0", false);
    S.setActiveChannel("c50", false);
    const keys = Object.keys(getMessageState().channels);
    expect([keys.length, keys.includes("c0"), keys.includes("c1"), keys.includes("c50")]).toEqual([50, true, false, true]);
    release();
    release();
    expect(S.isViewing("c0")).toBe(false);
  });

  it("keys named like Object's built-ins are conversations like any other", () => {
    // Keys come from routes, the chat overlay page and server events.
    for (const key of ["constructor", "toString", "__proto__"]) {
      S.ensureBuffer(key, true);
      expect([Object.hasOwn(getMessageState().channels, key), Array.isArray(buf(key).messages)]).toEqual([true, true]);
    }
    processMessageCreate({ channelId: "toString", id: "m1", content: "hi", createdAt: new Date().toISOString(), userId: "u_x" } as never);
    expect(() => S.findLoadedMessage("m1", "constructor")).not.toThrow();
    expect(S.isViewing("hasOwnProperty")).toBe(false);
  });

  it("a reply parent that answered 404 is never fetched again", async () => {
    h.singles.gone = 404;
    h.singles.here = msg(5, { id: "here" });
    expect(await S.fetchReplyMessage("gone", "c1", false)).toBeNull();
    expect(await S.fetchReplyMessage("gone", "c1", false)).toBeNull();
    expect(await S.fetchReplyMessage("here", "c1", false)).toMatchObject({ id: "here" });
    expect(await S.fetchReplyMessage("here", "c1", false)).toMatchObject({ id: "here" });
    expect(h.requests.filter((u) => u.endsWith("/gone")).length).toBe(1);
    expect(h.requests.filter((u) => u.endsWith("/here")).length).toBe(1);
    expect(getMessageState().goneReplyParents).toEqual(["gone"]);
  });

  it("sign-out empties the store and cancels what is pending", async () => {
    h.lists.c1 = range(0, 100);
    S.setActiveChannel("c1", false);
    await vi.advanceTimersByTimeAsync(0);
    processEmbedsUpdate({ channelId: "c1", messageId: "x", embeds: [] });
    S.clearAllMessages();
    const n = h.requests.length;
    await vi.advanceTimersByTimeAsync(500);
    expect([Object.keys(getMessageState().channels), getMessageState().activeChannelId, h.requests.length]).toEqual([[], null, n]);
  });
});
