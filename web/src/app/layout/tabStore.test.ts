import { beforeEach, describe, expect, it } from "vitest";
import { migrateTabs, neighbourAfterClose, openTabFor, parseDrop, routeTarget, syncTabsToRoute, tabRoute, tabStore, TABS_KEY, type Tab } from "./tabStore";

const reset = () => tabStore.setState({ tabs: [], activeTabId: null });
const shape = () => tabStore.getState().tabs.map((t) => [t.kind, t.targetId, t.channelId ?? null, t.pinned ?? null]);
const activeTab = () => tabStore.getState().tabs.find((t) => t.id === tabStore.getState().activeTabId) ?? null;

describe("stored tabs", () => {
  it.each([
    ["server entries become server tabs", { tabs: [{ id: "a", serverId: "s1", channelId: "c1" }, { id: "b", serverId: "s2" }], activeTabId: "b" }, [
      { id: "a", kind: "server", targetId: "s1", channelId: "c1" },
      { id: "b", kind: "server", targetId: "s2" },
    ], "b"],
    ["entries without a string id or server id are dropped", { tabs: [{ id: 1, serverId: "s1" }, { id: "x" }, null, "junk", { id: "y", serverId: 5 }, { id: "z", serverId: "s9" }], activeTabId: "x" }, [
      { id: "z", kind: "server", targetId: "s9" },
    ], null],
    ["a list that is not a list gives no tabs", { tabs: "nope", activeTabId: "a" }, [], null],
    ["nothing stored", null, [], null],
  ])("version 1: %s", (_name, persisted, tabs, active) => {
    expect(migrateTabs(persisted, 1)).toEqual({ tabs, activeTabId: active });
  });

  it("keeps only tabs and the active id under its key, as version 2", () => {
    reset();
    tabStore.getState().addTab("server", "s1", { channelId: "c1" });
    const saved = JSON.parse(localStorage.getItem(TABS_KEY)!);
    expect(saved.version).toBe(2);
    expect(Object.keys(saved.state).sort()).toEqual(["activeTabId", "tabs"]);
  });
});

describe("route of a tab and tab of a route", () => {
  it.each<[Pick<Tab, "kind" | "targetId" | "channelId">, string]>([
    [{ kind: "server", targetId: "s1", channelId: "c1" }, "/servers/s1/channels/c1"],
    [{ kind: "server", targetId: "s1" }, "/servers/s1"],
    [{ kind: "dm", targetId: "u1" }, "/dm/u1"],
    // Ids from drops are other programs' text: each stays one path segment.
    [{ kind: "server", targetId: "../settings?x=1#y", channelId: "a/b" }, "/servers/..%2Fsettings%3Fx%3D1%23y/channels/a%2Fb"],
    [{ kind: "dm", targetId: "../../login" }, "/dm/..%2F..%2Flogin"],
  ])("%j opens %s", (tab, route) => {
    expect(tabRoute(tab)).toBe(route);
    const back = routeTarget(route);
    expect(back && (back.kind === "dm" ? back.userId : back.serverId)).toBe(tab.targetId);
  });

  it.each([
    ["/servers/s1/channels/c1/threads/p", { kind: "server", serverId: "s1", channelId: "c1" }],
    ["/servers/s1/settings", { kind: "server", serverId: "s1" }],
    ["/servers/discover", null],
    ["/dm/bob", { kind: "dm", userId: "bob" }],
    ["/dm/%E0%A4%A", null],
    ["/settings/account", null],
    ["/dashboard", null],
  ])("%s", (path, target) => {
    expect(routeTarget(path)).toEqual(target);
  });
});

describe("route → tab sync", () => {
  beforeEach(reset);

  it("three unpinned conversations share one tab, retargeted each time", () => {
    for (const u of ["u1", "u2", "u3"]) syncTabsToRoute(`/dm/${u}`);
    expect(shape()).toEqual([["dm", "u3", null, false]]);
    expect(activeTab()?.targetId).toBe("u3");
  });

  it("a dropped conversation gets a pinned tab of its own; the next opened conversation adds the unpinned one", () => {
    syncTabsToRoute("/dm/u1");
    expect(openTabFor({ kind: "dm", id: "u2" })).toBe("/dm/u2");
    syncTabsToRoute("/dm/u2");
    syncTabsToRoute("/dm/u3");
    expect(shape()).toEqual([
      ["dm", "u3", null, false],
      ["dm", "u2", null, true],
    ]);
    syncTabsToRoute("/dm/u2");
    expect(activeTab()?.targetId).toBe("u2");
    expect(shape()).toHaveLength(2);
  });

  it("a server route reuses the server's tab and stores a new channel; other routes leave no tab active", () => {
    syncTabsToRoute("/servers/s1/channels/c1");
    syncTabsToRoute("/dm/u1");
    syncTabsToRoute("/servers/s1/channels/c2");
    expect(shape()).toEqual([
      ["server", "s1", "c2", null],
      ["dm", "u1", null, false],
    ]);
    expect(activeTab()?.targetId).toBe("s1");
    syncTabsToRoute("/servers/s1");
    expect(activeTab()?.channelId).toBe("c2");
    syncTabsToRoute("/settings");
    expect(tabStore.getState().activeTabId).toBeNull();
    expect(shape()).toHaveLength(2);
  });
});

describe("closing", () => {
  const tabs = ["a", "b", "c"].map((id) => ({ id, kind: "server", targetId: id }) as Tab);
  it.each([
    [0, "b"],
    [1, "c"],
    [2, "b"],
  ])("the active tab at %i hands over to %s", (index, next) => {
    expect(neighbourAfterClose(tabs, index)?.id).toBe(next);
  });

  it("the last tab leaves none; an inactive tab's close keeps the active one", () => {
    expect(neighbourAfterClose(tabs.slice(0, 1), 0)).toBeNull();
    tabStore.setState({ tabs, activeTabId: "a" });
    tabStore.getState().closeTab("b");
    expect(tabStore.getState().activeTabId).toBe("a");
    tabStore.getState().closeTab("a");
    expect(tabStore.getState().activeTabId).toBe("c");
    tabStore.getState().closeTab("c");
    expect(tabStore.getState()).toMatchObject({ tabs: [], activeTabId: null });
  });
});

describe("drop payloads", () => {
  const dt = (data: Record<string, string>, throws = false) => ({
    types: Object.keys(data),
    getData: (f: string) => {
      if (throws) throw new Error("denied");
      return data[f] ?? "";
    },
  });
  it.each([
    ["server JSON", { "application/x-corvel-server": '{"serverId":"s1"}' }, { kind: "server", id: "s1" }],
    ["conversation JSON", { "application/x-corvel-dm": '{"userId":"u1"}' }, { kind: "dm", id: "u1" }],
    ["server text", { "text/plain": "corvel-server:s2" }, { kind: "server", id: "s2" }],
    ["conversation text", { "text/plain": " corvel-dm:u2 " }, { kind: "dm", id: "u2" }],
    ["bad JSON falls back to the text form", { "application/x-corvel-server": "{", "text/plain": "corvel-dm:u3" }, { kind: "dm", id: "u3" }],
    ["an empty id", { "application/x-corvel-server": '{"serverId":""}' }, null],
    ["a number id", { "application/x-corvel-dm": '{"userId":42}' }, null],
    ["an object id", { "application/x-corvel-server": '{"serverId":{"toString":"x"}}' }, null],
    ["JSON null", { "application/x-corvel-dm": "null" }, null],
    ["a prefix without an id", { "text/plain": "corvel-server:" }, null],
    ["any other text", { "text/plain": "https://example.org" }, null],
    ["nothing", {}, null],
  ])("%s", (_name, data, target) => {
    expect(parseDrop(dt(data))).toEqual(target);
  });

  it("a data transfer that throws on read gives nothing", () => {
    expect(parseDrop(dt({ "application/x-corvel-server": '{"serverId":"s1"}' }, true))).toBeNull();
  });

  it("a dropped server activates its tab and answers that tab's route", () => {
    reset();
    syncTabsToRoute("/servers/s1/channels/c1");
    syncTabsToRoute("/dashboard");
    expect(openTabFor({ kind: "server", id: "s1" })).toBe("/servers/s1/channels/c1");
    expect(openTabFor({ kind: "server", id: "s2" })).toBe("/servers/s2");
    expect(shape()).toEqual([
      ["server", "s1", "c1", null],
      ["server", "s2", null, null],
    ]);
  });
});

describe("routes the strip opens itself", () => {
  beforeEach(reset);
  it("are not synced again; a stale expectation does not swallow a later route", async () => {
    const { expectTabRoute, routeChanged } = await import("./useTabRouteSync");
    syncTabsToRoute("/servers/s1");
    const first = tabStore.getState().activeTabId;
    syncTabsToRoute("/servers/s2");
    // The strip activated the first tab and opens its route: the sync leaves it alone.
    tabStore.getState().setActive(first);
    expectTabRoute("/servers/s1");
    routeChanged("/servers/s1");
    expect(tabStore.getState().activeTabId).toBe(first);
    // A route reached otherwise is synced as usual.
    expectTabRoute("/servers/s1");
    routeChanged("/settings");
    expect(tabStore.getState().activeTabId).toBeNull();
    routeChanged("/servers/s2");
    expect(activeTab()?.targetId).toBe("s2");
  });
});
