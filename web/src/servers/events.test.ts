import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../i18n";
import { QueryClient } from "@tanstack/react-query";
import { authState } from "../core/session/authState";
import { setGatewayHooks } from "../core/gateway/gatewayHooks";
import type { RouterContext } from "../core/gateway/eventRouter";
import { serverProcessors } from "./events";
import { setServerHooks } from "./hooks";
import { memberTimeoutState } from "./memberTimeoutState";
import { setNavigationFunction } from "./navigation";
import { checkPermission, getUserPermissions, permissionState } from "./permissionState";
import { PERMISSIONS as P } from "./permissions";
import { resetServerArea } from "./reset";
import { getServerState, setServerState } from "./serverStoreState";

const dialogs = vi.hoisted(() => ({ showAlert: vi.fn(), showToast: vi.fn(), showStickyNotice: vi.fn(), dismissNotice: vi.fn() }));
vi.mock("../ui/dialogs", async (load) => ({ ...(await load<object>()), ...dialogs }));

type Proc = (payload: unknown, ctx: RouterContext) => unknown;
const all = Object.assign({}, ...Object.values(serverProcessors)) as Record<string, Proc>;
let ctx: RouterContext;
const run = (event: string, payload: unknown) => all[event](payload, ctx);

const VIEW_SEND = P.VIEW_CHANNELS + P.SEND_MESSAGES;

// Two servers as the platform sends them: one with a moderator role and a read-only
// channel, written with both spellings of the channel keys.
function bundle() {
  return {
    s1: {
      server: { id: "s1", name: "HQ", ownerId: "boss", type: "private", icon: "", defaultChannelId: "c1", memberCount: 3, secretField: "not kept", custom_roles: [] },
      channels: [
        { id: "c1", serverId: "s1", categoryId: "k1", name: "general", type: "text", position: 0 },
        { channel_id: "c2", server_id: "s1", category_id: null, name: "news", type: "text", position: 1 },
      ],
      categories: [{ id: "k1", name: "Text", position: 0 }],
      permission_seed: {
        ownerId: "boss",
        additionalAdmins: [],
        roles: [
          { id: "@everyone", name: "@everyone", permissions: VIEW_SEND, position: 0 },
          { id: "mod", name: "Moderator", permissions: P.KICK_MEMBERS, position: 1, color: "#0f0" },
        ],
        myRoleIds: [],
        channelOverwrites: { c2: [{ type: "role", targetId: "@everyone", allow: 0, deny: P.SEND_MESSAGES }] },
      },
      unread_counts: { c1: 2, c2: 0 },
      my_member: { nickname: "Me", avatarUrl: null, serverTag: null, timeoutUntil: new Date(Date.now() + 60_000).toISOString() },
      tag_definitions: [{ id: "t" }],
    },
    s2: {
      server: { id: "s2", name: "Den", ownerId: "u1" },
      channels: [{ id: "d1", name: "chat", type: "text" }],
      categories: [],
      // A role with a value BigInt cannot read; its neighbour still counts.
      permission_seed: { ownerId: "x", roles: [{ id: "@everyone", permissions: "lots" }, { id: "r", permissions: P.VIEW_CHANNELS }], myRoleIds: ["r"] },
      unread_counts: { d1: 3 },
      my_member: { avatarUrl: null },
    },
  };
}

const ready = (extra: Record<string, unknown> = {}) => run("SESSION_READY", { servers: bundle(), dm_unread_counts: { u9: 1 }, read_states: { c1: { lastReadMessageId: "m1", mentionCount: 2 }, c2: { mentionCount: 0 } }, ...extra });

beforeAll(() => initI18n());
beforeEach(() => {
  resetServerArea();
  vi.clearAllMocks();
  authState.setState({ user: { id: "u1" } as never, isAuthenticated: true });
  ctx = { userId: "u1", queryClient: new QueryClient() };
  vi.spyOn(console, "warn").mockImplementation(() => {});
  setNavigationFunction(vi.fn());
});
afterEach(() => {
  vi.useRealTimers();
  setNavigationFunction(null);
});

describe("SESSION_READY", () => {
  it("hydrates servers with exactly the kept keys, both channel spellings, counts, members and rights", () => {
    const hooks = { setUserNotes: vi.fn(), setTagDefinitions: vi.fn(), fetchScreeningStatuses: vi.fn() };
    setServerHooks(hooks);
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    ready({ user_notes: { u9: "note" } });
    const s = getServerState();
    expect(s.servers[0]).toEqual({ id: "s1", name: "HQ", ownerId: "boss", type: "private", icon: null, defaultChannelId: "c1", memberCount: 3, custom_roles: [], banner: "", bannerUrl: "", category: "", tags: [] });
    expect(s.serverChannels.s1.map((c) => [c.id, c.serverId, c.categoryId])).toEqual([["c1", "s1", "k1"], ["c2", "s1", null]]);
    expect(s.serverChannels.s2[0].serverId).toBe("s2");
    expect([s.unreadCounts, s.serverUnreadTotals, s.dmUnreadCounts]).toEqual([{ c1: 2, d1: 3 }, { s1: 2, s2: 3 }, { u9: 1 }]);
    expect([s.localReadMessageIds, s.mentionCounts, s.readStatesHydrated]).toEqual([{ c1: "m1" }, { c1: 2 }, true]);
    // The session keeps a member entry only with a nickname, an avatar or a tag.
    expect(s.myMemberData).toEqual({ s1: { nickname: "Me" } });
    expect([...s._loadedServers]).toEqual(["s1", "s2"]);
    expect(checkPermission("s1", "SEND_MESSAGES", "c1")).toBe(true);
    expect(checkPermission("s1", "SEND_MESSAGES", "c2")).toBe(false);
    expect(getUserPermissions("s2")).toBe(P.VIEW_CHANNELS);
    expect(getUserPermissions("s2")).toBe(P.VIEW_CHANNELS);
    expect(memberTimeoutState.getState().mine.s1).toBeGreaterThan(Date.now());
    expect(hooks.setUserNotes).toHaveBeenCalledWith({ u9: "note" });
    expect(hooks.setTagDefinitions).toHaveBeenCalledWith("s1", [{ id: "t" }]);
    expect(dialogs.dismissNotice).toHaveBeenCalledWith("session-ready-failed");
    expect(hooks.fetchScreeningStatuses).not.toHaveBeenCalled();
    vi.advanceTimersByTime(100);
    expect(hooks.fetchScreeningStatuses).toHaveBeenCalledWith(["s1", "s2"]);
  });

  it("without servers changes nothing, not even the DM counts", () => {
    ready();
    const before = getServerState();
    run("SESSION_READY", { dm_unread_counts: { u8: 5 } });
    expect(getServerState()).toBe(before);
    expect(dialogs.dismissNotice).toHaveBeenCalledTimes(1);
  });

  it("a withheld ready shows a notice that stays; the next ready removes it", () => {
    run("SESSION_READY_FAILED", { reason: "timeout" });
    expect(dialogs.showStickyNotice).toHaveBeenCalledWith("session-ready-failed", "Couldn't load your servers and messages. Check your connection, then reload.");
    ready();
    expect(dialogs.dismissNotice).toHaveBeenCalledWith("session-ready-failed");
  });
});

describe("server events", () => {
  beforeEach(() => ready());

  it("SERVER_READY applies one bundle; its member entry keeps a present avatar key", () => {
    const screening = vi.fn();
    setServerHooks({ fetchScreeningStatuses: screening });
    run("SERVER_READY", { serverId: "s3", serverEntry: { server: { id: "s3", name: "New" }, channels: [{ id: "n1", name: "x" }], my_member: { avatarUrl: null } } });
    expect(getServerState().servers.map((s) => s.id)).toEqual(["s1", "s2", "s3"]);
    expect(getServerState().myMemberData.s3).toEqual({ avatarUrl: null });
    expect(screening).toHaveBeenCalledWith(["s3"]);
    run("SERVER_READY", { serverId: "s4" });
    expect(getServerState().servers).toHaveLength(3);
  });

  it("SERVER_UPDATE removes the server only when `members` leaves the user out", () => {
    setServerState({ currentServer: getServerState().servers[0] });
    run("SERVER_UPDATE", { id: "s1", name: "Renamed", members: ["u1", "boss"] });
    expect(getServerState().currentServer?.name).toBe("Renamed");
    run("SERVER_UPDATE", { id: "s1", name: "Still here" });
    expect(getServerState().servers[0].name).toBe("Still here");
    run("SERVER_UPDATE", { id: "s1", name: "Gone", members: ["boss"] });
    expect(getServerState().servers.map((s) => s.id)).toEqual(["s2"]);
    expect(getServerState().currentServer).toBeNull();
    expect(dialogs.showAlert).toHaveBeenCalledWith({ title: "Server Removal", text: "You have been removed from the server: Gone", icon: "error" });
  });

  it("a kick or ban of the user removes the server with the access notice; of someone else, nothing", () => {
    run("SERVER_MEMBER_KICK", { serverId: "s1", serverName: "HQ", userId: "other" });
    expect(getServerState().servers).toHaveLength(2);
    run("SERVER_MEMBER_KICK", { serverId: "s1", serverName: "HQ", userId: "u1" });
    run("SERVER_MEMBER_BAN", { serverId: "s2", serverName: "Den", userId: "u1" });
    expect(getServerState().servers).toEqual([]);
    expect(dialogs.showAlert.mock.calls.map((c) => [c[0].title, c[0].text])).toEqual([
      ["Server Access Removed", "You have been kicked from HQ"],
      ["Server Access Removed", "You have been banned from Den"],
    ]);
  });

  it("SERVER_MEMBER_UPDATE sets and clears the user's own time-out", () => {
    const until = new Date(Date.now() + 90_000).toISOString();
    run("SERVER_MEMBER_UPDATE", { serverId: "s2", userId: "u1", event: "timeout_added", timeoutUntil: until });
    expect(memberTimeoutState.getState().mine.s2).toBe(Date.parse(until));
    run("SERVER_MEMBER_UPDATE", { serverId: "s2", userId: "other", event: "timeout_cleared" });
    expect(memberTimeoutState.getState().mine.s2).toBeDefined();
    run("SERVER_MEMBER_UPDATE", { serverId: "s2", userId: "u1", event: "timeout_cleared" });
    expect(memberTimeoutState.getState().mine.s2).toBeUndefined();
  });

  it("a nickname change rewrites the member entry, member rows and loaded messages", () => {
    const rewrite = vi.fn();
    setServerHooks({ rewriteLoadedMessages: rewrite });
    setServerState({ currentServer: getServerState().servers[0], serverMembers: [{ userId: "u1", nickname: "Me" }, { userId: "x" }] });
    run("SERVER_MEMBER_NICKNAME_UPDATE", { serverId: "s1", userId: "u1", nickname: "" });
    expect(getServerState().myMemberData.s1).toBeUndefined();
    expect(getServerState().serverMembers[0].nickname).toBeNull();
    const [ids, match, patch] = rewrite.mock.calls[0];
    expect(ids).toEqual(["c1", "c2"]);
    expect([match({ senderId: "u1" }), match({ senderId: "x" })]).toEqual([true, false]);
    expect(patch({ senderId: "u1", authorName: "me" }).senderName).toBe("me");
  });

  it("both move events bump the two channels' _lastUpdate", () => {
    const removed = vi.fn();
    setServerHooks({ currentCallChannelId: () => "c1", removeCallParticipant: removed });
    run("CHANNEL_MEMBER_MOVE", { userId: "x", serverId: "s1", fromChannelId: "c1", toChannelId: "c2" });
    expect(getServerState().serverChannels.s1.every((c) => typeof c._lastUpdate === "number")).toBe(true);
    expect(removed).toHaveBeenCalledWith("x", "c1");
    setServerState({ serverChannels: { ...getServerState().serverChannels, s1: getServerState().serverChannels.s1.map(({ _lastUpdate, ...c }) => c) } });
    run("SERVER_MEMBER_MOVE", { userId: "someone", serverId: "s1", fromChannelId: "c1", toChannelId: "c2" });
    expect(getServerState().serverChannels.s1.every((c) => typeof c._lastUpdate === "number")).toBe(true);
  });

  it("a move of the user out of their call's channel follows it unless the voice layer did", async () => {
    const join = vi.fn(async () => false);
    const leave = vi.fn();
    const nav = vi.fn();
    setNavigationFunction(nav);
    setServerState({ serverChannels: { ...getServerState().serverChannels, s1: [...getServerState().serverChannels.s1, { id: "v", serverId: "s1", type: "voice" }] } });
    setServerHooks({ currentCallChannelId: () => "c1", voiceFollowedMove: () => false, joinVoiceChannel: join, leaveCall: leave });
    await run("SERVER_MEMBER_MOVE", { userId: "u1", serverId: "s1", fromChannelId: "c1", toChannelId: "v" });
    expect(nav).toHaveBeenCalledWith("/servers/s1/channels/v");
    expect(dialogs.showToast.mock.calls.map((c) => c[0])).toEqual(["You were moved to another channel by an admin", "Moved, but could not join the voice channel"]);
    await run("SERVER_MEMBER_MOVE", { userId: "u1", serverId: "s1", fromChannelId: "c1", toChannelId: "c2", toChannelName: "news" });
    expect(leave).toHaveBeenCalledTimes(1);
    setServerHooks({ voiceFollowedMove: () => true });
    await run("SERVER_MEMBER_MOVE", { userId: "u1", serverId: "s1", fromChannelId: "c1", toChannelId: "c2" });
    expect(nav).toHaveBeenCalledTimes(2);
  });
});

describe("channel and category events", () => {
  beforeEach(() => ready());

  it("another member's new channel is added with its overwrites; a delete removes both", () => {
    const drag = vi.fn();
    window.addEventListener("channelDragClear", drag);
    run("CHANNEL_CREATE", { id: "c3", serverId: "s1", name: "secret", type: "text", permission_overrides: [{ target_id: "@everyone", target_type: "role", deny: P.VIEW_CHANNELS }] });
    expect(getServerState().serverChannels.s1.map((c) => c.id)).toEqual(["c1", "c2", "c3"]);
    expect(checkPermission("s1", "VIEW_CHANNELS", "c3")).toBe(false);
    run("CHANNEL_DELETE", { channelId: "c3", serverId: "s1" });
    expect(getServerState().serverChannels.s1).toHaveLength(2);
    expect("c3" in permissionState.getState().permissionSeeds.s1.channelOverwrites).toBe(false);
    run("CHANNEL_CREATE", { id: "c4", name: "no server" });
    expect(getServerState().serverChannels.s1).toHaveLength(2);
    run("CHANNEL_REORDER", { serverId: "s1", id: "c2", position: 7, categoryId: "k1" });
    expect(getServerState().serverChannels.s1[1]).toMatchObject({ position: 7, categoryId: "k1" });
    expect(drag).toHaveBeenCalledTimes(1);
    window.removeEventListener("channelDragClear", drag);
  });

  it("categories: create, reorder, and delete moving the channels to uncategorized", () => {
    run("CATEGORY_CREATE", { id: "k2", serverId: "s1", name: "Voice", position: 5 });
    run("CATEGORY_CREATE", { id: "k2", serverId: "s1", name: "Twice", position: 5 });
    expect(getServerState().serverCategories.s1.map((c) => [c.id, c.name])).toEqual([["k1", "Text"], ["k2", "Voice"]]);
    run("CATEGORY_REORDER", { serverId: "s1", categoryOrders: [{ categoryId: "k1", position: 9 }] });
    expect(getServerState().serverCategories.s1.map((c) => c.id)).toEqual(["k2", "k1"]);
    run("CATEGORY_DELETE", { serverId: "s1", id: "k1" });
    expect(getServerState().serverCategories.s1.map((c) => c.id)).toEqual(["k2"]);
    expect(getServerState().serverChannels.s1[0].categoryId).toBe("uncategorized");
  });

  it("invalidate the server list and the server's permission query", () => {
    const spy = vi.spyOn(ctx.queryClient!, "invalidateQueries");
    run("CHANNEL_UPDATE", { id: "c1", serverId: "s1", name: "renamed" });
    expect(spy.mock.calls.map((c) => c[0]?.queryKey)).toEqual([["userData", "servers"], ["permissions", "server", "s1"]]);
    expect(getServerState().serverChannels.s1[0].name).toBe("renamed");
  });
});

describe("PERMISSION_UPDATE", () => {
  beforeEach(() => ready());

  it("a role change flips the user's rights and patches the display roles", () => {
    expect(checkPermission("s1", "KICK_MEMBERS")).toBe(false);
    run("PERMISSION_UPDATE", { serverId: "s1", reason: "member_roles_updated", seed: { roles: bundle().s1.permission_seed.roles }, myRoleIds: ["mod"], affectedUserId: "u1", affectedUserRoleIds: ["mod"] });
    expect(checkPermission("s1", "KICK_MEMBERS")).toBe(true);
    const server = getServerState().servers[0];
    expect(server.custom_roles?.map((r) => r.name)).toEqual(["@everyone", "Moderator"]);
    expect(server.member_roles).toEqual({ u1: ["mod"] });
  });

  it("for an unknown server installs a seed only on a join", () => {
    run("PERMISSION_UPDATE", { serverId: "s9", reason: "role_updated", seed: { ownerId: "u1" } });
    expect(permissionState.getState().permissionSeeds.s9).toBeUndefined();
    run("PERMISSION_UPDATE", { serverId: "s9", reason: "server_joined", seed: { ownerId: "x", roles: [{ id: "@everyone", permissions: 1 }] }, myRoleIds: [] });
    expect(getUserPermissions("s9")).toBe(1);
  });

  it("refreshes the open server's member range 400 ms after the newest update", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const request = vi.fn();
    setGatewayHooks({ subscribedMemberRange: () => null, requestMemberRange: request });
    setServerState({ currentServer: getServerState().servers[0] });
    const update = () => run("PERMISSION_UPDATE", { serverId: "s1", seed: { roles: [{ id: "mod", name: "Moderator" }] } });
    update();
    vi.advanceTimersByTime(300);
    update();
    vi.advanceTimersByTime(300);
    expect(request).not.toHaveBeenCalled();
    vi.advanceTimersByTime(100);
    expect(request).toHaveBeenCalledExactlyOnceWith({ serverId: "s1", start: 0, end: 99 });
    setGatewayHooks({ requestMemberRange: () => {} });
  });
});
