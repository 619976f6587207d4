import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../i18n";
import { ApiError } from "../core/api/apiError";
import { authState } from "../core/session/authState";
import type { SessionUser } from "../core/session/tokens";

type Call = { url: string; method: string; body: unknown; signal?: AbortSignal };
const calls: Call[] = [];
let answer: (c: Call) => unknown = () => ({ success: true });

vi.mock("../core/api/apiFetch", () => ({
  apiFetch: vi.fn(async (url: string, o: { method?: string; body?: unknown; signal?: AbortSignal } = {}) => {
    const c = { url, method: o.method ?? "GET", body: o.body, signal: o.signal };
    calls.push(c);
    const a = await answer(c);
    if (a instanceof Error) throw a;
    return a;
  }),
}));

const seeds: unknown[][] = [];
vi.mock("./presenceState", () => ({ seedPresence: (e: unknown[]) => void seeds.push(e) }));

const F = await import("./friendState");
const { friendProcessors } = await import("./friendEvents");
const proc = friendProcessors.friends!;

const ME = "u_me";
const ctx = { userId: ME, queryClient: null };
const path = (c: Call) => new URL(c.url).pathname;
const deferred = <T,>() => {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
};

beforeAll(() => initI18n());
beforeEach(() => {
  authState.setState({ user: { id: ME } as SessionUser, isAuthenticated: true });
  calls.length = 0;
  seeds.length = 0;
  answer = () => ({ success: true });
});
afterEach(() => F.resetFriendState());

const request = (id: string, senderId: string, receiverId: string) => ({ id, senderId, receiverId, status: "pending" as const, message: "" });
const friendRow = (userId: string, extra: Record<string, unknown> = {}) => ({ friendshipId: `fs_${userId}`, userId, status: "friends", ...extra });

describe("getDmBlockState", () => {
  it.each([
    ["own block entry", [{ id: "u_b", userId: ME, friendId: "u_b", status: "blocked", blockedBy: ME }], {}, "blocked_by_me"],
    ["their block entry", [{ id: "u_b", userId: "u_b", friendId: ME, status: "blocked", blockedBy: "u_b" }], {}, "blocked_by_them"],
    ["a loaded row (no blockedBy) with the user's id", [{ id: "u_b", name: "B" }], {}, "blocked_by_me"],
    ["an entry with blockedBy about another pair is not ours", [{ id: "u_b", userId: "u_x", friendId: "u_b", blockedBy: "u_x" }], {}, null],
    ["the dmBlockedBy mark", [], { u_b: true }, "blocked_by_them"],
    ["an own block wins over the mark", [{ id: "u_b", name: "B" }], { u_b: true }, "blocked_by_me"],
    ["nothing", [], {}, null],
  ])("%s", (_name, blockedUsers, dmBlockedBy, want) => {
    F.friendState.setState({ blockedUsers: blockedUsers as never, dmBlockedBy: dmBlockedBy as never });
    expect(F.getDmBlockState("u_b")).toBe(want);
  });
});

describe("optimistic changes", () => {
  it("a refused accept puts the request back where it was, and its nonce leaves", async () => {
    const reqs = [request("r1", "u_a", ME), request("r2", "u_b", ME), request("r3", "u_c", ME)];
    F.friendState.setState({ pendingRequests: reqs });
    const gate = deferred<unknown>();
    answer = () => gate.promise;
    const done = F.acceptFriendRequest("u_b");
    expect(F.getFriendState().pendingRequests.map((r) => r.id)).toEqual(["r1", "r3"]);
    const sent = calls[0]!.body as { senderId: string; nonce: string };
    expect(sent.senderId).toBe("u_b");
    expect(sent.nonce).toMatch(/^\d+_[0-9a-z]{9}$/);
    expect(F.pendingNonces.has(sent.nonce)).toBe(true);
    gate.resolve(new ApiError("HTTP 500", 500, {}));
    expect(await done).toEqual({ success: false, error: "Failed to accept friend request" });
    expect(F.getFriendState().pendingRequests).toEqual(reqs);
    expect(F.pendingNonces.size).toBe(0);
  });

  it("an accepted request reloads the friends list", async () => {
    F.friendState.setState({ pendingRequests: [request("r1", "u_a", ME)] });
    answer = (c) => (path(c) === "/friends/list" ? { success: true, friends: [friendRow("u_a")], total: 1 } : { success: true });
    expect(await F.acceptFriendRequest("u_a")).toEqual({ success: true });
    await vi.waitFor(() => expect(F.getFriendState().friends.map((f) => f.otherUserId)).toEqual(["u_a"]));
  });

  it("a failed block restores the friendship and drops the blocked entry", async () => {
    const friends = [F.friendshipFromRow(friendRow("u_a"), ME), F.friendshipFromRow(friendRow("u_b"), ME)];
    F.friendState.setState({ friends, blockedUsers: [{ id: "u_z", name: "Z" }] });
    answer = () => ({ success: false, message: "Server says no" });
    const done = F.blockUser("u_a");
    expect(F.getFriendState().friends.map((f) => f.otherUserId)).toEqual(["u_b"]);
    expect(F.getDmBlockState("u_a")).toBe("blocked_by_me");
    expect(await done).toEqual({ success: false, error: "Server says no" });
    expect(F.getFriendState().friends).toEqual(friends);
    expect(F.getFriendState().blockedUsers).toEqual([{ id: "u_z", name: "Z" }]);
  });

  it("a sent request shows at once under its nonce and takes the server's id", async () => {
    answer = () => ({ success: true, request: { id: "fr_9", createdAt: "2026-12-16T10:00:00.000Z" } });
    const done = F.sendFriendRequest("u_b", "hi", { name: "Bee" });
    const [shown] = F.getFriendState().sentRequests;
    expect(shown).toMatchObject({ receiverId: "u_b", senderId: ME, status: "pending", receiverDetails: { name: "Bee", username: "unknown", avatarUrl: "" } });
    expect(calls[0]!.body).toEqual({ friendId: "u_b", message: "hi", nonce: shown!.id });
    await done;
    expect(F.getFriendState().sentRequests).toMatchObject([{ id: "fr_9", createdAt: "2026-12-16T10:00:00.000Z" }]);
    // The echo carrying the nonce changes nothing.
    proc.FRIEND_REQUEST_CREATE!({ ...request("fr_9", ME, "u_b"), nonce: shown!.id }, ctx);
    expect(F.getFriendState().sentRequests).toHaveLength(1);
    expect(F.pendingNonces.size).toBe(0);
  });

  it.each([
    ["message", { message: "Already friends", error: "x" }, "Already friends"],
    ["error", { error: "Rate limited" }, "Rate limited"],
    ["neither", {}, "Failed to send friend request"],
  ])("a refused friend request answers the body's %s and leaves no entry", async (_k, body, want) => {
    answer = () => new ApiError("HTTP 400", 400, body);
    expect(await F.sendFriendRequest("u_b")).toEqual({ success: false, error: want });
    expect(F.getFriendState().sentRequests).toEqual([]);
    expect(F.pendingNonces.size).toBe(0);
  });

  it("nobody signed in: every operation answers without a request", async () => {
    authState.setState({ user: null, isAuthenticated: false });
    for (const r of await Promise.all([F.getFriends(), F.removeFriend("u_a"), F.sendFriendRequest("u_a"), F.getConversations()])) {
      expect(r).toEqual({ success: false, error: "User not authenticated" });
    }
    expect(await F.getFriendshipStatus("u_a")).toBe("none");
    expect(calls).toEqual([]);
  });
});

describe("list loads", () => {
  it("a second call with the same key shares the answer; a newer friends load aborts the older", async () => {
    const gates: ReturnType<typeof deferred<unknown>>[] = [];
    answer = () => {
      const g = deferred<unknown>();
      gates.push(g);
      return g.promise;
    };
    const a = F.getFriends(500, 0);
    const b = F.getFriends(500, 0);
    expect(calls).toHaveLength(1);
    const c = F.getFriends(50, 50);
    expect(calls[0]!.signal!.aborted).toBe(true);
    gates[0]!.resolve({ success: true, friends: [friendRow("u_old")] });
    gates[1]!.resolve({ success: true, friends: [friendRow("u_new")], total: 51 });
    expect(await a).toEqual({ success: false, error: "Request aborted" });
    expect(await b).toBe(await a);
    expect((await c).success).toBe(true);
    expect(F.getFriendState().friends.map((f) => f.otherUserId)).toEqual(["u_new"]);
    expect(F.getFriendState().isLoading).toBe(false);
  });

  it("a failed load keeps the list and records the error; loadAllRelationships replaces only what loaded", async () => {
    const friends = [F.friendshipFromRow(friendRow("u_a"), ME)];
    F.friendState.setState({ friends, blockedUsers: [{ id: "u_z" }] });
    answer = (c) => {
      if (path(c) === "/friends/list") return new ApiError("HTTP 500", 500, null);
      if (path(c) === "/friends/sent-requests") return { success: true, sent_requests: [{ requestId: "fr_1", senderId: ME, receiverId: "u_q", receiverName: "Q" }] };
      if (path(c) === "/friends/blocked") return { success: true, blocked_users: [{ id: "u_y", username: "y" }], count: 7 };
      return { success: true, requests: [] };
    };
    expect(await F.loadAllRelationships()).toEqual({ success: false, error: "Failed to load some relationship data" });
    const s = F.getFriendState();
    expect(s.friends).toEqual(friends);
    expect(s.sentRequests).toMatchObject([{ id: "fr_1", receiverDetails: { name: "Q", username: "unknown", avatarUrl: "" } }]);
    expect(s.blockedUsers).toEqual([{ id: "u_y", username: "y" }]);
    expect(s.blockedUsersTotal).toBe(7);
    expect(await F.getFriends()).toEqual({ success: false, error: "Failed to fetch friends" });
    expect(F.getFriendState()).toMatchObject({ friends, error: "Failed to fetch friends", isLoading: false });
  });

  it("a friends load seeds presence from each row", async () => {
    answer = () => ({
      success: true,
      friends: [
        friendRow("u_a", { profile: { name: "A", statusType: "dnd", statusText: "busy" }, activityName: "Chess" }),
        // A row naming nobody is skipped without shifting the others' seeds.
        { friendshipId: "fs_none", status: "friends", statusType: "online" },
        friendRow("u_b", { isOnline: true }),
        friendRow("u_c", {}),
      ],
    });
    await F.getFriends();
    expect(seeds[0]).toEqual([
      { userId: "u_a", statusType: "dnd", isOnline: true, statusText: "busy", activityName: "Chess", activityType: "playing" },
      { userId: "u_b", statusType: "online", isOnline: true },
      { userId: "u_c", statusType: "offline", isOnline: false },
    ]);
    expect(F.getFriendState().friends[0]!.details).toEqual({ name: "A", statusType: "dnd", statusText: "busy" });
  });
});

describe("conversation paging", () => {
  it.each([
    [20, 1, 20, 40, true],
    [20, 2, 20, 40, false],
    [19, 1, 20, 40, false],
    [20, 3, 20, 61, true],
    [0, 1, 20, 0, false],
  ])("%i rows of page %i (limit %i, total %i): more %s", (rows, page, limit, total, more) => {
    expect(F.pageHasMore(rows, page, limit, total)).toBe(more);
  });

  it("page 1 replaces, later pages append without repeating a moved-up conversation", async () => {
    const row = (id: string) => ({ otherUserId: id, otherUser: { id, name: id.toUpperCase(), avatar: `/a/${id}.png` } });
    answer = (c) => {
      const page = Number(new URL(c.url).searchParams.get("page"));
      return { success: true, conversations: page === 1 ? [row("u_a"), row("u_b")] : [row("u_a"), row("u_c")], pagination: { page, limit: 2, total: 4 } };
    };
    F.friendState.setState({ conversations: [F.conversationFromRow(row("u_old"))!] });
    const first = await F.getConversations(1, 2);
    expect(first.success && first.pagination.hasMore).toBe(true);
    await F.getConversations(2, 2);
    const s = F.getFriendState();
    expect(s.conversations.map((c) => c.otherUserId)).toEqual(["u_a", "u_b", "u_c"]);
    expect(s.conversations[0]!.otherUser).toMatchObject({ name: "U_A", avatarUrl: "/a/u_a.png" });
    expect(s.conversationsPagination).toEqual({ page: 2, limit: 2, total: 4, hasMore: false });
  });
});

describe("updateConversationLastMessage", () => {
  const convo = (id: string, at: string) => ({ id, otherUserId: id, otherUser: { id, name: id }, lastMessageAt: at, lastMessageContent: "old" });

  it("moves the conversation to the top with the preview; an older message changes nothing", () => {
    F.friendState.setState({ conversations: [convo("u_a", "2026-12-16T10:00:00.000Z"), convo("u_b", "2026-12-16T09:00:00.000Z")] });
    F.updateConversationLastMessage("u_b", { id: "m1", content: "hello", senderId: "u_b", createdAt: "2026-12-16T11:00:00.000Z" });
    expect(F.getFriendState().conversations.map((c) => [c.otherUserId, c.lastMessageContent])).toEqual([["u_b", "hello"], ["u_a", "old"]]);
    const before = F.getFriendState().conversations;
    F.updateConversationLastMessage("u_a", { id: "m0", content: "stale", senderId: "u_a", createdAt: "2026-12-16T09:30:00.000Z" });
    expect(F.getFriendState().conversations).toBe(before);
  });

  it("a conversation made by an own sent message is titled by the peer's profile, not by the sender", async () => {
    let lookups: string[] = [];
    F.setFriendHooks({ fetchProfile: async (id) => (lookups.push(id), { name: "Bob", username: "bob", avatarUrl: "/b.png" }) });
    F.updateConversationLastMessage("u_b", { id: "m1", content: "hey", senderId: ME, senderName: "Me Myself", senderAvatar: "/me.png", createdAt: "2026-12-16T11:00:00.000Z" });
    const [c] = F.getFriendState().conversations;
    expect(c).toMatchObject({ otherUserId: "u_b", lastMessageAuthorId: ME, otherUser: { name: "User" } });
    expect(c!.otherUser.avatarUrl).toBeUndefined();
    await vi.waitFor(() => expect(F.getFriendState().conversations[0]!.otherUser).toMatchObject({ name: "Bob", username: "bob", avatarUrl: "/b.png" }));
    expect(lookups).toEqual(["u_b"]);

    lookups = [];
    F.updateConversationLastMessage("u_c", { id: "m2", content: "yo", senderId: "u_c", senderName: "Cara", senderAvatar: "/c.png" });
    expect(F.getFriendState().conversations[0]!.otherUser).toMatchObject({ name: "Cara", avatarUrl: "/c.png" });
    expect(lookups).toEqual([]);
  });
});

describe("friend events", () => {
  it("a duplicate FRIEND_ADD adds nothing; one carrying an own nonce is dropped", () => {
    const add = { id: "fs1", userId: "u_b", friendId: ME, status: "friends", details: { name: "B" } };
    proc.FRIEND_ADD!(add, ctx);
    proc.FRIEND_ADD!({ ...add, id: "fs2" }, ctx);
    expect(F.getFriendState().friends).toMatchObject([{ id: "fs1", otherUserId: "u_b", details: { name: "B" } }]);
    F.pendingNonces.add("n1");
    proc.FRIEND_ADD!({ ...add, userId: "u_c", nonce: "n1" }, ctx);
    expect(F.getFriendState().friends).toHaveLength(1);
    expect(F.pendingNonces.has("n1")).toBe(false);
  });

  it("being blocked by B drops the friendship and every request between us, and marks B", () => {
    F.friendState.setState({
      friends: [F.friendshipFromRow(friendRow("u_b"), ME), F.friendshipFromRow(friendRow("u_c"), ME)],
      pendingRequests: [request("r1", "u_b", ME), request("r2", "u_c", ME)],
      sentRequests: [request("r3", ME, "u_b")],
    });
    proc.FRIEND_ADD!({ id: "x", userId: "u_b", friendId: ME, status: "blocked" }, ctx);
    const s = F.getFriendState();
    expect(s.friends.map((f) => f.otherUserId)).toEqual(["u_c"]);
    expect(s.pendingRequests.map((r) => r.id)).toEqual(["r2"]);
    expect(s.sentRequests).toEqual([]);
    expect(s.blockedUsers).toEqual([]);
    expect(F.getDmBlockState("u_b")).toBe("blocked_by_them");
    proc.FRIEND_REMOVE!({ id: "x", userId: "u_b", friendId: ME, status: "blocked" }, ctx);
    expect(F.getDmBlockState("u_b")).toBe(null);
  });

  it("with blocks both ways, the other side's unblock leaves the own block", () => {
    proc.FRIEND_ADD!({ userId: ME, friendId: "u_b", status: "blocked" }, ctx);
    proc.FRIEND_ADD!({ userId: "u_b", friendId: ME, status: "blocked" }, ctx);
    proc.FRIEND_REMOVE!({ userId: "u_b", friendId: ME, status: "blocked" }, ctx);
    expect(F.getDmBlockState("u_b")).toBe("blocked_by_me");
    proc.FRIEND_REMOVE!({ userId: ME, friendId: "u_b", status: "blocked" }, ctx);
    expect(F.getDmBlockState("u_b")).toBe(null);
  });

  it("requests arrive once on the right side and leave by id on accept or decline", () => {
    proc.FRIEND_REQUEST_CREATE!(request("r1", "u_b", ME), ctx);
    proc.FRIEND_REQUEST_CREATE!(request("r1", "u_b", ME), ctx);
    proc.FRIEND_REQUEST_CREATE!(request("r2", ME, "u_c"), ctx);
    proc.FRIEND_REQUEST_CREATE!({ ...request("r3", "u_x", "u_y") }, ctx);
    expect(F.getFriendState().pendingRequests.map((r) => r.id)).toEqual(["r1"]);
    expect(F.getFriendState().sentRequests.map((r) => r.id)).toEqual(["r2"]);
    proc.FRIEND_REQUEST_ACCEPT!({ id: "r2", senderId: ME, receiverId: "u_c" }, ctx);
    proc.FRIEND_REQUEST_DECLINE!({ id: "r1", senderId: "u_b", receiverId: ME }, ctx);
    expect(F.getFriendState().pendingRequests).toEqual([]);
    expect(F.getFriendState().sentRequests).toEqual([]);
  });
});
