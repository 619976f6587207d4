import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../i18n";
import { socketService } from "../core/gateway/socketService";
import { getServerState, resetServerArea, serverStoreState } from "../servers";
import { requestMemberList, requestMemberRange, resetMemberList } from "./memberActions";
import {
  processMemberListData,
  processMemberListUpdate,
  processMemberPresence,
  processMembersSessionReady,
  processServerMembersChunk,
  resetMemberProc,
} from "./memberProc";
import { allPresence, replacePresence, resetPresence } from "./presenceState";

type Row = Record<string, unknown>;
const g = (id: string, count: number): Row => ({ type: "group", id, name: id, count });
const m = (id: string, isOnline: boolean, extra: Row = {}): Row => ({ type: "member", id, name: id, isOnline, ...extra });
const ids = () => getServerState().memberListItems.map((r) => (r.type === "group" ? `[${String(r.id)}:${String(r.count)}]` : String(r.id)));

let emit: import("vitest").MockInstance<(event: string, payload?: unknown) => boolean>;
beforeAll(() => initI18n());
beforeEach(() => {
  vi.useFakeTimers();
  resetServerArea();
  resetMemberProc();
  resetPresence();
  resetMemberList();
  emit = vi.spyOn(socketService, "emit").mockReturnValue(true);
  serverStoreState.setState({ currentServer: { id: "s1", name: "S" } as never });
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function load(items: Row[], onlineCount: number) {
  const groups = items.filter((r) => r.type === "group");
  processMemberListData({ serverId: "s1", items, totalItems: 500, groups, memberCount: 500, onlineCount });
}

// Window: a role group, the online group, then the start of the offline group.
const WINDOW = () => [g("r_mod", 1), m("zed", true), g("__online__", 2), m("Bob", true), m("dan", true), g("__offline__", 3), m("Alice", false), m("carl", false), m("Erin", false)];

describe("presence moves and counts", () => {
  it.each([
    ["an offline member comes online and lands in name order", { userId: "carl", isOnline: true, serverId: "s1" },
      ["[r_mod:1]", "zed", "[__online__:3]", "Bob", "carl", "dan", "[__offline__:2]", "Alice", "Erin"], 4],
    ["an online member goes offline and lands first, case ignored", { userId: "Bob", isOnline: false, serverId: "s1" },
      ["[r_mod:1]", "zed", "[__online__:1]", "dan", "[__offline__:4]", "Alice", "Bob", "carl", "Erin"], 2],
    ["a role-group member only changes fields", { userId: "zed", isOnline: false, serverId: "s1", statusType: "offline" },
      ["[r_mod:1]", "zed", "[__online__:2]", "Bob", "dan", "[__offline__:3]", "Alice", "carl", "Erin"], 2],
    ["a status change in the right group moves nothing", { userId: "dan", isOnline: true, serverId: "s1", statusType: "dnd", serverIds: ["s1"] },
      ["[r_mod:1]", "zed", "[__online__:2]", "Bob", "dan", "[__offline__:3]", "Alice", "carl", "Erin"], 3],
    ["someone below the window coming online only moves the counts", { userId: "far", isOnline: true, serverId: "s1" },
      ["[r_mod:1]", "zed", "[__online__:3]", "Bob", "dan", "[__offline__:2]", "Alice", "carl", "Erin"], 4],
    ["below the window with serverIds was already online: no change", { userId: "far", isOnline: true, serverId: "s1", serverIds: ["s1"] },
      ["[r_mod:1]", "zed", "[__online__:2]", "Bob", "dan", "[__offline__:3]", "Alice", "carl", "Erin"], 3],
    ["another server's event is ignored", { userId: "carl", isOnline: true, serverId: "s2" },
      ["[r_mod:1]", "zed", "[__online__:2]", "Bob", "dan", "[__offline__:3]", "Alice", "carl", "Erin"], 3],
    ["an event without isOnline is ignored", { userId: "carl", serverId: "s1", statusType: "online" },
      ["[r_mod:1]", "zed", "[__online__:2]", "Bob", "dan", "[__offline__:3]", "Alice", "carl", "Erin"], 3],
  ])("%s", (_name, event, want, online) => {
    load(WINDOW(), 3);
    processMemberPresence(event);
    expect(ids()).toEqual(want);
    expect(getServerState().onlineCount).toBe(online);
  });

  it("the moved row carries the event's status and the groups follow", () => {
    load(WINDOW(), 3);
    processMemberPresence({ userId: "carl", isOnline: true, serverId: "s1", statusType: "idle", statusText: "afk" });
    const row = getServerState().memberListItems.find((r) => r.id === "carl");
    expect(row).toMatchObject({ isOnline: true, statusType: "idle", statusText: "afk" });
    expect((getServerState().memberListGroups as Row[]).map((x) => [x.id, x.count])).toEqual([["r_mod", 1], ["__online__", 3], ["__offline__", 2]]);
  });

  it("a row whose target group lies outside the window is only removed", () => {
    load([g("__online__", 1), m("amy", true)], 1);
    processMemberPresence({ userId: "amy", isOnline: false, serverId: "s1" });
    expect(ids()).toEqual(["[__online__:0]"]);
    expect(getServerState().onlineCount).toBe(0);
  });

  it("counts never drop below zero, and the last known state outlives the row", () => {
    load([g("__online__", 0), g("__offline__", 0)], 0);
    processMemberPresence({ userId: "x", isOnline: false, serverId: "s1", serverIds: ["s1"] });
    expect(ids()).toEqual(["[__online__:0]", "[__offline__:1]"]);
    expect(getServerState().onlineCount).toBe(0);
    // Known offline now: coming online again is a change even with serverIds.
    processMemberPresence({ userId: "x", isOnline: true, serverId: "s1", serverIds: ["s1"] });
    expect(ids()).toEqual(["[__online__:1]", "[__offline__:0]"]);
  });
});

describe("member list data", () => {
  it("stores the window and corrects presence from its rows, own user aside", () => {
    replacePresence({ Bob: { isOnline: false, statusType: "offline" } });
    load(WINDOW(), 3);
    const s = getServerState();
    expect([s.memberListTotalItems, s.totalMembers, s.onlineCount, s.isLoadingMemberList, s.memberListGroups.length]).toEqual([500, 500, 3, false, 3]);
    expect(allPresence().Bob).toMatchObject({ isOnline: true, statusType: "online" });
  });

  it.each([
    ["an error", { serverId: "s1", error: "nope" }],
    ["no server id", { items: [] }],
  ])("%s fails the list at once", (_name, payload) => {
    requestMemberList("s1", 0, 100);
    processMemberListData(payload);
    expect([getServerState().isLoadingMemberList, getServerState().memberListFailed]).toEqual([false, true]);
    vi.advanceTimersByTime(20_000);
    expect(getServerState().memberListFailed).toBe(true);
  });

  it("another server's data is ignored", () => {
    load(WINDOW(), 3);
    processMemberListData({ serverId: "s2", items: [], totalItems: 0, groups: [] });
    expect(ids()).toHaveLength(9);
  });
});

describe("requests", () => {
  it("an unanswered request turns into the retry after 15 seconds", () => {
    requestMemberList("s1", 0, 100);
    vi.advanceTimersByTime(14_999);
    expect(getServerState().isLoadingMemberList).toBe(true);
    vi.advanceTimersByTime(1);
    expect([getServerState().isLoadingMemberList, getServerState().memberListFailed]).toEqual([false, true]);
  });

  it("an answer stops the timer", () => {
    requestMemberList("s1", 0, 100);
    load(WINDOW(), 3);
    vi.advanceTimersByTime(30_000);
    expect(getServerState().memberListFailed).toBe(false);
  });

  it("a request made offline waits for SESSION_READY, which sends it subscribed and restarts the timer", () => {
    emit.mockReturnValue(false);
    requestMemberRange({ serverId: "s1", start: 0, end: 150 });
    vi.advanceTimersByTime(10_000);
    emit.mockClear();
    emit.mockReturnValue(true);
    processMembersSessionReady();
    expect(emit.mock.calls).toEqual([
      ["REQUEST_MEMBER_LIST", { serverId: "s1", rangeStart: 0, rangeEnd: 150 }],
      ["MEMBER_LIST_SUBSCRIBE", { serverId: "s1", rangeStart: 0, rangeEnd: 150 }],
    ]);
    vi.advanceTimersByTime(14_000);
    expect(getServerState().memberListFailed).toBe(false);
    vi.advanceTimersByTime(1_000);
    expect(getServerState().memberListFailed).toBe(true);
    // Sent now: a second SESSION_READY sends nothing more.
    emit.mockClear();
    processMembersSessionReady();
    expect(emit).not.toHaveBeenCalled();
  });
});

describe("member updates and chunks", () => {
  it("adds and removes count once and re-request the range 500 ms after the last", () => {
    load(WINDOW(), 3);
    serverStoreState.setState({ memberListRange: { start: 0, end: 150 }, memberListServerId: "s1" });
    emit.mockClear();
    processMemberListUpdate({ serverId: "s1", type: "add", member: { id: "n1", name: "" } });
    processMemberListUpdate({ serverId: "s1", type: "add", member: { id: "n1", name: "again" } });
    vi.advanceTimersByTime(400);
    processMemberListUpdate({ serverId: "s1", type: "remove", member: { id: "ghost" } });
    expect(getServerState().serverMembers).toEqual([{ id: "n1", userId: "n1", name: "Unknown", avatarUrl: null, isOnline: true, customRoleIds: [], roles: [] }]);
    expect(getServerState().totalMembers).toBe(500);
    vi.advanceTimersByTime(499);
    expect(emit).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(emit.mock.calls.map((c) => c[0])).toEqual(["REQUEST_MEMBER_LIST", "MEMBER_LIST_SUBSCRIBE"]);
    expect(emit.mock.calls[0][1]).toEqual({ serverId: "s1", rangeStart: 0, rangeEnd: 150 });
  });

  it("an update merges into the flat row and the list row", () => {
    load(WINDOW(), 3);
    serverStoreState.setState({ serverMembers: [{ id: "dan", name: "dan" }], filteredMembers: [{ id: "dan", name: "dan" }] });
    processMemberListUpdate({ serverId: "s1", type: "update", member: { id: "dan", name: "", statusText: "hi", avatarUrl: "/a.png" } });
    expect(getServerState().serverMembers[0]).toEqual({ id: "dan", name: "dan", statusText: "hi", avatarUrl: "/a.png" });
    expect(getServerState().memberListItems.find((r) => r.id === "dan")).toMatchObject({ name: "dan", statusText: "hi", avatarUrl: "/a.png" });
  });

  it("an online-only chunk sets the online count and asks for everyone; a full chunk sets the totals", () => {
    processServerMembersChunk({ serverId: "s1", onlineOnly: true, total: 42, members: [{ id: "a", isOnline: true }] });
    expect(getServerState().onlineCount).toBe(42);
    expect(emit).toHaveBeenLastCalledWith("REQUEST_SERVER_MEMBERS", { serverId: "s1", offset: 0, limit: 100 });
    processServerMembersChunk({ serverId: "s1", total: 300, hasMore: true, members: [{ id: "a" }, { userId: "b", isOnline: false }] });
    const s = getServerState();
    expect(s.serverMembers.map((x) => x.id)).toEqual(["a", "b"]);
    expect(s.filteredMembers).toBe(s.serverMembers);
    expect([s.totalMembers, s.hasMoreMembers, s.isLoadingMembers]).toEqual([300, true, false]);
    expect(allPresence()).toMatchObject({ a: { isOnline: true }, b: { isOnline: false } });
  });
});
