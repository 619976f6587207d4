import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../i18n";
import { accessToken, json, scriptFetch } from "../core/session/testSupport";
import { authState } from "../core/session/authState";
import { createChannel, fetchChannels, updateChannel, writeServerChannels } from "./channelActions";
import { processChannelCreate } from "./channelProc";
import { setServerHooks } from "./hooks";
import { formatTimeoutRemaining, memberTimeoutState, setMyTimeout } from "./memberTimeoutState";
import { pickChannel, resolveChannelForServer, saveLastVisitedChannel } from "./navigation";
import { processPermissionUpdate } from "./permissionProc";
import {
  checkAllPermissions,
  checkAnyPermission,
  checkPermission,
  getUserPermissions,
  permissionState,
  removeChannelFromSeed,
  setPermissionSeeds,
  updateServerSeed,
} from "./permissionState";
import { processSessionReady } from "./readyProc";
import { PERMISSIONS as P } from "./permissions";
import { dedupeChannels, readChannel } from "./readers";
import { resetServerArea } from "./reset";
import { fetchRoles, moveRole, roleStore } from "./roleStore";
import { createServer, deleteServer, setCurrentServer } from "./serverActions";
import { channelPendingNonces, getServerState, setServerState } from "./serverStoreState";
import { categoryOf, type Channel, type Server } from "./types";

// Warnings of every logger in this file, which the real loggers keep to themselves.
const warnings = vi.hoisted(() => [] as string[]);
vi.mock("../core/logger", async (real) => {
  const mod = await real<typeof import("../core/logger")>();
  return { ...mod, createLogger: (ns: string) => ({ ...mod.createLogger(ns), warn: (...a: unknown[]) => void warnings.push(`${ns}: ${a.join(" ")}`) }) };
});

const signIn = () => authState.setState({ user: { id: "u1" } as never, isAuthenticated: true, jwt: accessToken() });
const ch = (id: string, extra: Partial<Channel> = {}): Channel => ({ id, serverId: "s1", name: id, type: "text", ...extra });
const srv = (id: string, extra: Partial<Server> = {}): Server => ({ id, name: id, ...extra });

beforeAll(() => initI18n());
beforeEach(() => {
  resetServerArea();
  localStorage.clear();
  signIn();
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("permission store", () => {
  const seedWith = (overwrites: Record<string, unknown[]>) => ({
    ownerId: "owner",
    roles: [{ id: "@everyone", permissions: P.VIEW_CHANNELS + P.SEND_MESSAGES }],
    myRoleIds: [],
    channelOverwrites: overwrites,
  });

  it("caches a channel only when the seed lists it, an empty list included", () => {
    setPermissionSeeds({ s1: seedWith({ quiet: [{ type: "role", targetId: "@everyone", deny: P.SEND_MESSAGES }], plain: [] }) });
    expect(Object.keys(permissionState.getState().userPermissions.s1).sort()).toEqual(["plain", "quiet", "server"]);
    expect(checkPermission("s1", "SEND_MESSAGES", "quiet")).toBe(false);
    expect(checkPermission("s1", "SEND_MESSAGES", "unlisted")).toBe(true);
    removeChannelFromSeed("s1", "quiet");
    expect(checkPermission("s1", "SEND_MESSAGES", "quiet")).toBe(true);
    expect(permissionState.getState().permissionSeeds.s1.channelOverwrites).toEqual({ plain: [] });
  });

  it.each([
    ["checkPermission", () => checkPermission("nope", "VIEW_CHANNELS")],
    ["checkAnyPermission", () => checkAnyPermission("nope", ["VIEW_CHANNELS"])],
    ["checkAllPermissions", () => checkAllPermissions("nope", ["VIEW_CHANNELS"])],
  ])("%s without a cache says no and warns", (_name, check) => {
    warnings.length = 0;
    expect(check()).toBe(false);
    expect(warnings).toEqual(["PermissionStore: No permissions cached for server nope"]);
  });

  // Each way overwrites arrive, carrying entries no rights can be read from beside one that
  // denies sending; before it, #news had no overwrites, so the old rights there were wider.
  const junk = [null, 7, "role", [], { type: "role" }, { type: "role", targetId: "" }, { type: "role", targetId: "@everyone", deny: P.SEND_MESSAGES }];
  const wire = [null, { target_type: "role" }, { target_id: "@everyone", target_type: "role", allow: 0, deny: P.SEND_MESSAGES }];
  it.each([
    ["SESSION_READY", () => processSessionReady({ servers: { s1: { server: { id: "s1", name: "s1" }, channels: [], permission_seed: seedWith({ news: junk }) } } })],
    ["PERMISSION_UPDATE overwrites", () => processPermissionUpdate({ serverId: "s1", channelOverwrites: { news: junk } })],
    ["PERMISSION_UPDATE seed", () => processPermissionUpdate({ serverId: "s1", seed: { channelOverwrites: { news: junk } } })],
    ["PERMISSION_UPDATE of a join", () => (permissionState.setState({ permissionSeeds: {} }), processPermissionUpdate({ serverId: "s1", reason: "server_joined", seed: seedWith({ news: junk }) }))],
    ["CHANNEL_CREATE", () => processChannelCreate({ id: "news", serverId: "s1", name: "news", type: "text", permission_overrides: wire })],
  ])("%s drops malformed overwrites and applies the rest", (_name, deliver) => {
    setPermissionSeeds({ s1: seedWith({ news: [] }) });
    expect(checkPermission("s1", "SEND_MESSAGES", "news")).toBe(true);
    deliver();
    expect(permissionState.getState().permissionSeeds.s1.channelOverwrites.news).toEqual([{ type: "role", targetId: "@everyone", allow: 0, deny: P.SEND_MESSAGES }]);
    expect([checkPermission("s1", "SEND_MESSAGES", "news"), checkPermission("s1", "VIEW_CHANNELS", "news")]).toEqual([false, true]);
  });

  it("answers no rights without a cache, and ignores seeds without a user", () => {
    expect([checkPermission("nope", "VIEW_CHANNELS"), getUserPermissions("nope")]).toEqual([false, 0]);
    authState.setState({ user: null, isAuthenticated: false });
    setPermissionSeeds({ s1: seedWith({}) });
    expect(permissionState.getState().permissionSeeds).toEqual({});
  });

  it("computes each seed on its own: one bad value costs only its own bits", () => {
    setPermissionSeeds({
      bad: { ownerId: "x", roles: [{ id: "@everyone", permissions: "1.5e3" }], myRoleIds: [], channelOverwrites: {} },
      good: seedWith({}),
    });
    expect(getUserPermissions("bad")).toBe(0);
    expect(getUserPermissions("good")).toBe(P.VIEW_CHANNELS + P.SEND_MESSAGES);
  });

  it("takes roles in a patch only as a non-empty list and merges overwrites channel by channel", () => {
    setPermissionSeeds({ s1: seedWith({ a: [], b: [] }) });
    const v = permissionState.getState()._permCacheVersion;
    updateServerSeed("s1", { roles: [], channelOverwrites: { b: [{ type: "role", targetId: "@everyone", deny: P.VIEW_CHANNELS }] } });
    const seed = permissionState.getState().permissionSeeds.s1;
    expect(seed.roles).toHaveLength(1);
    expect(Object.keys(seed.channelOverwrites)).toEqual(["a", "b"]);
    expect(checkPermission("s1", "VIEW_CHANNELS", "b")).toBe(false);
    expect(permissionState.getState()._permCacheVersion).toBe(v + 1);
    updateServerSeed("unknown", { ownerId: "u1" });
    expect(permissionState.getState().permissionSeeds.unknown).toBeUndefined();
  });
});

describe("role store", () => {
  const roles = [
    { id: "@everyone", name: "@everyone", position: 0 },
    { id: "a", name: "A", position: 2 },
    { id: "b", name: "B", position: 1 },
  ];

  it("replaces the list only when its JSON differs", async () => {
    scriptFetch(() => json(200, { roles }));
    const first = await fetchRoles("s1");
    expect(await fetchRoles("s1")).toBe(first);
  });

  it("sends only the changed positions and restores the old order when refused", async () => {
    roleStore.setState({ rolesByServerId: { s1: roles } });
    const calls = scriptFetch((url) => (url.endsWith("/positions") ? json(500, { message: "nope" }) : json(200, {})));
    expect(await moveRole("s1", "b", "up")).toBe(false);
    expect(calls.map((c) => c.body)).toEqual([{ positions: [{ roleId: "b", position: 2 }, { roleId: "a", position: 1 }] }]);
    expect(roleStore.getState().rolesByServerId.s1).toBe(roles);
    expect(await moveRole("s1", "a", "up")).toBe(true);
    expect(calls).toHaveLength(1);
  });
});

describe("time-outs", () => {
  it.each([
    ["epoch milliseconds ahead", () => Date.now() + 60_000, true],
    ["ISO text ahead", () => new Date(Date.now() + 60_000).toISOString(), true],
    ["a past time", () => Date.now() - 1, false],
    ["null", () => null, false],
    ["stray text", () => "soon", false],
  ])("%s", (_n, until, stored) => {
    setMyTimeout("s1", Date.now() + 5000);
    setMyTimeout("s1", until());
    expect("s1" in memberTimeoutState.getState().mine).toBe(stored);
  });

  it.each([
    [172_800, "2d"],
    [90_000, "1d 1h"],
    [86_400, "1d"],
    [3_600, "1:00:00"],
    [3_599, "59:59"],
    [5, "0:05"],
    [0, "0:00"],
  ])("%i s reads %s", (s, text) => expect(formatTimeoutRemaining(s)).toBe(text));
});

describe("channel of a server", () => {
  const cats = [{ id: "k2", serverId: "s1", position: 1 }, { id: "k1", serverId: "s1", position: 0 }];
  const list = [
    ch("voice", { type: "video", categoryId: "k1", position: 0 }),
    ch("k2text", { categoryId: "k2", position: 0 }),
    ch("k1late", { categoryId: "k1", position: 5 }),
    ch("k1early", { categoryId: "k1" }),
    ch("loose", { categoryId: "uncategorized", position: 0 }),
  ];
  it.each([
    ["the last visited", list, "loose", "voice", "loose"],
    ["a deleted last visited falls to the default", list, "gone", "k2text", "k2text"],
    ["then the first text channel by category order, missing position 0", list, "gone", "gone", "k1early"],
    ["then uncategorised text", [list[0], list[4], ch("x", { categoryId: "k9", position: -1 })], undefined, undefined, "loose"],
    ["then any text", [list[0], ch("x", { categoryId: "k9" })], undefined, undefined, "x"],
    ["then the first channel", [list[0]], undefined, undefined, "voice"],
    ["none", [], "loose", undefined, null],
  ])("%s", (_n, channels, last, def, want) => {
    expect(pickChannel(channels as Channel[], cats, last as string | undefined, def as string | undefined)?.id ?? null).toBe(want);
  });

  it("reads the last visited channel and the default from the store", () => {
    setServerState({ servers: [srv("s1", { defaultChannelId: "k2text" })], serverChannels: { s1: list }, serverCategories: { s1: cats } });
    expect(resolveChannelForServer("s1")?.id).toBe("k2text");
    saveLastVisitedChannel("s1", "loose");
    expect(resolveChannelForServer("s1")?.id).toBe("loose");
  });
});

describe("channel records", () => {
  it("keep one row per id: named over blank, else the later update", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const rows = [
      ch("a", { name: " " }),
      ch("a", { name: "alpha" }),
      ch("b", { name: "old", updatedAt: "2026-01-01T00:00:00Z" }),
      ch("b", { name: "new", updatedAt: "2026-02-01T00:00:00Z" }),
      ch("b", { name: "older", updatedAt: "2025-01-01T00:00:00Z" }),
    ];
    expect(dedupeChannels(rows).map((c) => c.name)).toEqual(["alpha", "new"]);
    warn.mockRestore();
  });

  it("read either spelling and know four ways of no category", () => {
    expect(readChannel({ channel_id: "c", server_id: "s", category_id: "k", name: "n" })).toMatchObject({ id: "c", serverId: "s", categoryId: "k", isLocked: false, slowModeSeconds: 0 });
    expect(readChannel({ id: "c", name: "n" }, "fallback")?.serverId).toBe("fallback");
    expect(readChannel({ name: "no id" }, "s")).toBeNull();
    for (const categoryId of ["uncategorized", "null", null, undefined]) expect(categoryOf({ categoryId })).toBeNull();
    expect(categoryOf({ categoryId: "k" })).toBe("k");
  });
});

describe("channel actions", () => {
  beforeEach(() => setServerState({ servers: [srv("s1")], currentServer: srv("s1"), serverChannels: { s1: [ch("general")] }, channels: [ch("general")] }));

  it("fetchChannels answers from the store while loading, when loaded, or when known without force", async () => {
    const calls = scriptFetch(() => json(200, { channels: [{ id: "x", name: "x" }, { id: "x", name: "" }] }));
    setServerState({ _fetchingChannels: { s1: true } });
    expect((await fetchChannels("s1", true)).map((c) => c.id)).toEqual(["general"]);
    setServerState({ _fetchingChannels: {}, _loadedServers: new Set(["s1"]) });
    await fetchChannels("s1", true);
    setServerState({ _loadedServers: new Set() });
    await fetchChannels("s1");
    expect(calls).toHaveLength(0);
    vi.spyOn(console, "warn").mockImplementation(() => {});
    expect((await fetchChannels("s1", true)).map((c) => c.id)).toEqual(["x"]);
    expect(getServerState().channels.map((c) => c.id)).toEqual(["x"]);
  });

  const answer = (channel: unknown) => json(200, { success: true, channel });

  it("a create leaves one row whether the echo or the answer comes first", async () => {
    for (const echoFirst of [true, false]) {
      setServerState({ serverChannels: { s1: [] }, channels: [] });
      let release!: () => void;
      const gate = new Promise<void>((ok) => (release = ok));
      const calls = scriptFetch(async (_u, body) => {
        if (echoFirst) await gate;
        return answer({ id: "real", serverId: "s1", name: (body as { name: string }).name, type: "text" });
      });
      const done = createChannel({ name: "new", type: "text", serverId: "s1" });
      await vi.waitFor(() => expect(calls).toHaveLength(1));
      const nonce = (calls[0].body as { nonce: string }).nonce;
      if (echoFirst) expect(getServerState().channels.map((c) => c.id)).toEqual([nonce]);
      const echo = () => processChannelCreate({ id: "real", serverId: "s1", name: "new", type: "text", nonce });
      if (echoFirst) {
        echo();
        release();
        await done;
      } else {
        await done;
        echo();
      }
      expect(getServerState().channels.map((c) => c.id), `echo first: ${echoFirst}`).toEqual(["real"]);
      expect(getServerState().serverChannels.s1.map((c) => c.id)).toEqual(["real"]);
      expect(channelPendingNonces.has(nonce)).toBe(false);
    }
  });

  it("a refused create rolls back and says why", async () => {
    scriptFetch(() => json(500, { message: "Database unavailable" }));
    expect(await createChannel({ name: "n", type: "text", serverId: "s1" })).toEqual({ success: false, error: "Database unavailable" });
    expect(getServerState().channels.map((c) => c.id)).toEqual(["general"]);
    expect(channelPendingNonces.size).toBe(0);
    expect(getServerState().isCreatingChannel).toBe(false);
    expect(await createChannel({ name: "", type: "text", serverId: "s1" })).toEqual({ success: false, error: "Missing required channel fields" });
  });

  it("an update sends only the listed keys it holds and restores on failure", async () => {
    const calls = scriptFetch(() => json(403, { success: false, message: "You do not have permission to do that" }));
    const res = await updateChannel("general", { name: "renamed", topic: "local only", slowModeSeconds: 5 });
    expect(calls[0].body).toEqual({ serverId: "s1", channelId: "general", nonce: expect.any(String), name: "renamed", slowModeSeconds: 5 });
    expect(res).toEqual({ success: false, error: "You do not have permission to do that" });
    expect(getServerState().channels[0].name).toBe("general");
  });

  it("opening a server below 768 px clears the open channel first", () => {
    for (const [width, kept] of [[700, false], [1024, true]] as const) {
      vi.stubGlobal("innerWidth", width);
      setServerState({ currentServer: srv("s1"), currentChannel: ch("general"), _loadedServers: new Set(["s2"]) });
      setCurrentServer(srv("s2"));
      expect(getServerState().currentChannel !== null, `width ${width}`).toBe(kept);
    }
  });

  it("the open channel follows its row", () => {
    setServerState({ currentChannel: ch("general") });
    writeServerChannels("s1", [ch("general", { name: "renamed" })]);
    expect(getServerState().currentChannel?.name).toBe("renamed");
  });
});

describe("server actions", () => {
  it("a create without a bundle builds a local server owned by the user and loads its preferences later", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const prefs = vi.fn();
    setServerHooks({ loadServerNotificationPrefs: prefs });
    scriptFetch(() => json(200, { success: true, server_id: "new", invite_code: "abc" }));
    const res = await createServer({ name: "Mine" });
    expect(res).toMatchObject({ success: true, serverId: "new", server: { ownerId: "u1", members: ["u1"], inviteCode: "abc", type: "public", description: "" } });
    expect(getServerState().currentServer?.id).toBe("new");
    expect(getUserPermissions("new")).toBe(2 ** 48 - 1);
    expect(prefs).not.toHaveBeenCalled();
    vi.advanceTimersByTime(200);
    expect(prefs).toHaveBeenCalledWith("new");
  });

  it("a create answered without a server id fails", async () => {
    scriptFetch(() => json(200, { success: true }));
    expect(await createServer({ name: "x" })).toEqual({ success: false, error: "Server ID not returned from backend" });
  });

  it("a refused delete puts the server back in its old place", async () => {
    setServerState({ servers: [srv("a"), srv("b"), srv("c")], serverChannels: { b: [ch("x", { serverId: "b" })] } });
    scriptFetch(() => json(200, { success: false }));
    expect(await deleteServer("b")).toEqual({ success: false, error: "Failed to delete server" });
    expect(getServerState().servers.map((s) => s.id)).toEqual(["a", "b", "c"]);
    expect(getServerState().serverChannels.b).toHaveLength(1);
  });

  it("clearing leaves nothing of the account: open channel, rights, roles and time-outs included", () => {
    setServerState({ servers: [srv("s1")], currentServer: srv("s1"), currentChannel: ch("general") });
    setPermissionSeeds({ s1: { ownerId: "u1" } });
    roleStore.setState({ rolesByServerId: { s1: [] } });
    setMyTimeout("s1", Date.now() + 60_000);
    resetServerArea();
    expect([getServerState().currentChannel, getServerState().servers, permissionState.getState().permissionSeeds, roleStore.getState().rolesByServerId, memberTimeoutState.getState().mine]).toEqual([null, [], {}, {}, {}]);
  });
});
