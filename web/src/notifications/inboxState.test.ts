import { afterEach, describe, expect, it, vi } from "vitest";
import { apiFetch } from "../core/api/apiFetch";
import {
  fetchInbox,
  inboxState,
  markAllInboxRead,
  markInboxEntryRead,
  onInboxEntryArrived,
  onInboxPageClosed,
  onInboxPageOpened,
  refreshInboxCount,
  removeInboxEntry,
  resetInbox,
  scheduleInboxCountRefresh,
  type InboxEntry,
} from "./inboxState";

vi.mock("../core/api/apiFetch", () => ({ apiFetch: vi.fn() }));
const fetchMock = vi.mocked(apiFetch);
const inbox = () => inboxState.getState();
const entry = (id: string, isRead = false): InboxEntry => ({ id, type: "message_mention", isRead, createdAt: "2026-12-16T10:00:00.000Z" });
const page = (ids: string[], nextCursor?: string, hasMore = true) => ({ notifications: ids.map((id) => entry(id)), nextCursor, hasMore });
const urls = () => fetchMock.mock.calls.map((c) => String(c[0]).replace(/^.*\/api\//, "/api/"));
const countCalls = () => urls().filter((u) => u.endsWith("/unread-count")).length;

/** A request that answers when the test says so. */
function held<T>() {
  let settle!: (v: T | Error) => void;
  const p = new Promise<T>((resolve, reject) => (settle = (v) => (v instanceof Error ? reject(v) : resolve(v))));
  return { p, settle };
}

afterEach(() => {
  onInboxPageClosed();
  resetInbox();
  fetchMock.mockReset();
  vi.useRealTimers();
});

describe("inbox pages", () => {
  it("pages older entries by cursor, skipping ids already shown", async () => {
    fetchMock.mockResolvedValueOnce(page(["a", "b"], "c1")).mockResolvedValueOnce(page(["b", "c", "c"], "c/2"));
    await fetchInbox(true);
    await fetchInbox();
    expect(inbox().entries.map((e) => e.id)).toEqual(["a", "b", "c"]);
    expect(urls()).toEqual(["/api/notifications?limit=20", "/api/notifications?limit=20&before=c1"]);
    expect(inbox()).toMatchObject({ cursor: "c/2", hasMore: true, loaded: true, loading: false });
    fetchMock.mockResolvedValueOnce(page([], undefined, true));
    await fetchInbox();
    expect(urls()[2]).toBe("/api/notifications?limit=20&before=c%2F2");
  });

  it.each<[string, object, boolean]>([
    ["more, with a cursor", page(["a"], "x", true), true],
    ["more claimed without a cursor", page(["a"], undefined, true), false],
    ["more claimed with an empty cursor", page(["a"], "", true), false],
    ["no more", page(["a"], "x", false), false],
  ])("hasMore: %s", async (_n, answer, more) => {
    fetchMock.mockResolvedValueOnce(answer);
    await fetchInbox(true);
    expect(inbox().hasMore).toBe(more);
    fetchMock.mockClear();
    await fetchInbox();
    expect(fetchMock).toHaveBeenCalledTimes(more ? 1 : 0);
  });

  it("asks nothing while a page runs or before the first cursor; a failure keeps what is shown", async () => {
    await fetchInbox();
    expect(fetchMock).not.toHaveBeenCalled();
    const first = held<object>();
    fetchMock.mockReturnValueOnce(first.p as never);
    const running = fetchInbox(true);
    await fetchInbox(true);
    expect(fetchMock).toHaveBeenCalledTimes(1);
    first.settle(page(["a"], "x"));
    await running;
    fetchMock.mockRejectedValueOnce(new Error("down"));
    await fetchInbox();
    expect(inbox()).toMatchObject({ loading: false, cursor: "x", hasMore: true });
    expect(inbox().entries.map((e) => e.id)).toEqual(["a"]);
  });
});

describe("inbox count", () => {
  it.each<[string, unknown, number]>([
    ["a count", { count: 4 }, 4],
    ["a negative count", { count: -3 }, 0],
    ["no count", {}, 0],
    ["a text", { count: "7" }, 0],
  ])("%s", async (_n, answer, shown) => {
    inboxState.setState({ unreadCount: 9 });
    fetchMock.mockResolvedValueOnce(answer);
    await refreshInboxCount();
    expect(inbox().unreadCount).toBe(shown);
  });

  it("one request at a time; arrivals within 800 ms make one request", async () => {
    vi.useFakeTimers();
    const first = held<object>();
    fetchMock.mockReturnValueOnce(first.p as never);
    const running = refreshInboxCount();
    void refreshInboxCount();
    expect(countCalls()).toBe(1);
    first.settle({ count: 1 });
    await running;

    fetchMock.mockResolvedValue({ count: 3 });
    onInboxEntryArrived(entry("n1"));
    await vi.advanceTimersByTimeAsync(500);
    onInboxEntryArrived(entry("n2"));
    await vi.advanceTimersByTimeAsync(799);
    expect(countCalls()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(countCalls()).toBe(2);
    expect(inbox().unreadCount).toBe(3);
    // A later schedule replaces a shorter pending one.
    scheduleInboxCountRefresh(100);
    scheduleInboxCountRefresh(2500);
    await vi.advanceTimersByTimeAsync(2499);
    expect(countCalls()).toBe(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(countCalls()).toBe(3);
  });

  it("with the page open an arrival marks seen and brings the new entry to the front", async () => {
    fetchMock.mockResolvedValueOnce(page(["a"], "x"));
    await fetchInbox(true);
    inboxState.setState({ unreadCount: 2 });
    fetchMock.mockResolvedValue(page(["new", "a"], "x"));
    onInboxPageOpened();
    expect(inbox().unreadCount).toBe(0);
    onInboxEntryArrived(entry("new"));
    await vi.waitFor(() => expect(inbox().entries.map((e) => e.id)).toEqual(["new", "a"]));
    expect(urls().filter((u) => u.endsWith("/seen"))).toHaveLength(2);
    expect(countCalls()).toBe(0);
  });
});

describe("inbox changes", () => {
  async function loaded(entries: InboxEntry[], unread: number) {
    fetchMock.mockResolvedValueOnce({ notifications: entries, nextCursor: "", hasMore: false });
    await fetchInbox(true);
    inboxState.setState({ unreadCount: unread });
    fetchMock.mockReset();
  }

  it("read: once per unread entry, the count never below 0; a failure asks for the count", async () => {
    await loaded([entry("a"), entry("b", true), entry("c")], 0);
    fetchMock.mockResolvedValue({});
    await markInboxEntryRead("a");
    await markInboxEntryRead("b");
    await markInboxEntryRead("zz");
    expect(inbox().unreadCount).toBe(0);
    expect(urls()).toEqual(["/api/notifications/a/read"]);
    fetchMock.mockRejectedValueOnce(new Error("no")).mockResolvedValueOnce({ count: 5 });
    await markInboxEntryRead("c");
    await vi.waitFor(() => expect(inbox().unreadCount).toBe(5));
    expect(inbox().entries.every((e) => e.isRead)).toBe(true);
  });

  it("read all: every entry read and the count 0 at once", async () => {
    await loaded([entry("a"), entry("b")], 2);
    fetchMock.mockResolvedValue({});
    await markAllInboxRead();
    expect(inbox().unreadCount).toBe(0);
    expect(inbox().entries.every((e) => e.isRead)).toBe(true);
    expect(urls()).toEqual(["/api/notifications/read-all"]);
  });

  it("a refused removal is taken out at once, then the first page and the count bring it back", async () => {
    await loaded([entry("a"), entry("b", true)], 1);
    const refused = held<object>();
    fetchMock.mockReturnValueOnce(refused.p as never);
    const done = removeInboxEntry("a");
    expect(inbox().entries.map((e) => e.id)).toEqual(["b"]);
    expect(inbox().unreadCount).toBe(0);
    fetchMock.mockImplementation(async (url) => (String(url).endsWith("/unread-count") ? { count: 1 } : { notifications: [entry("a"), entry("b", true)], hasMore: false }));
    refused.settle(new Error("Forbidden"));
    await done;
    expect(inbox().entries.map((e) => e.id)).toEqual(["a", "b"]);
    expect(inbox().unreadCount).toBe(1);
    expect(fetchMock.mock.calls[0]![1]).toEqual({ method: "DELETE" });
  });
});

describe("reset", () => {
  it("drops answers to requests made before it and the pending count refresh", async () => {
    vi.useFakeTimers();
    const pageAnswer = held<object>();
    const countAnswer = held<object>();
    fetchMock.mockReturnValueOnce(pageAnswer.p as never).mockReturnValueOnce(countAnswer.p as never);
    const pageRun = fetchInbox(true);
    const countRun = refreshInboxCount();
    scheduleInboxCountRefresh();
    resetInbox();
    pageAnswer.settle(page(["old"], "x"));
    countAnswer.settle({ count: 7 });
    await Promise.all([pageRun, countRun]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(inbox()).toMatchObject({ entries: [], unreadCount: 0, loaded: false, loading: false, cursor: "" });
    expect(countCalls()).toBe(1);
    // The next account's count is asked at once, not held back by the dropped request.
    fetchMock.mockResolvedValueOnce({ count: 2 });
    await refreshInboxCount();
    expect(inbox().unreadCount).toBe(2);
  });
});
