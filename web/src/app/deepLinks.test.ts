import { afterEach, describe, expect, it, vi } from "vitest";
import { buildRoute, deepLinkRoute, handleDeepLinks, notificationRoute, resetDeepLinksForTests } from "./deepLinks";

afterEach(() => {
  resetDeepLinksForTests();
  vi.restoreAllMocks();
});

describe("deep-link routes", () => {
  it.each([
    ["corvel://invite/abc", "/invite/abc"],
    ["corvel://invite", "/"],
    ["corvel://invite/", "/"],
    ["corvel://profile/u_1", "/profile/u_1"],
    ["corvel://dm/u_2?n=17", "/dm/u_2"],
    ["corvel://dm", "/"],
    ["corvel://channels/42", "/servers/42"],
    ["corvel://channels/42/9", "/servers/42/channels/9"],
    ["corvel://channels/42/9?n=3#x", "/servers/42/channels/9"],
    ["corvel://channels//42//9/", "/servers/42/channels/9"],
    ["corvel://channels", "/"],
    ["corvel://CHANNELS/1/2", "/servers/1/channels/2"],
    // Ids are decoded once and stay one segment.
    ["corvel://invite/a%2Fb", "/invite/a%2Fb"],
    ["corvel://invite/a%252Fb", "/invite/a%252Fb"],
    ["corvel://profile/%E2%9C%93", "/profile/%E2%9C%93"],
    ["corvel://invite/a%3Fb", "/invite/a%3Fb"],
    // A dot id, or one that does not decode, counts as missing.
    ["corvel://invite/..", "/"],
    ["corvel://invite/%2E%2E", "/"],
    ["corvel://dm/.", "/"],
    ["corvel://channels/42/..", "/servers/42"],
    ["corvel://channels/../9", "/"],
    ["corvel://invite/%E0%A4%A", "/"],
    ["corvel://settings/x", "/"],
  ])("%s → %s", (link, route) => {
    expect(deepLinkRoute(link)).toBe(route);
  });

  it("warns about an unknown host and refuses texts that are not links of the scheme", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(deepLinkRoute("not a url")).toBeNull();
    expect(deepLinkRoute("https://example.com/invite/x")).toBeNull();
    expect(error.mock.calls.map((c) => c.join(" ")).join("\n")).toContain("Failed to parse deep-link URL:");
  });

  it("notification routes share the builder", () => {
    expect(buildRoute("dm", "..")).toBe("/");
    expect(buildRoute("channel", "s/1", "c 2")).toBe("/servers/s%2F1/channels/c%202");
    expect(buildRoute("server", "")).toBe("/");
  });
});

describe("handling", () => {
  it("takes the first link of a batch, and each link text once per page", () => {
    const nav = vi.fn();
    handleDeepLinks(["corvel://channels/1", "corvel://channels/2"], nav);
    handleDeepLinks(["corvel://channels/1"], nav);
    handleDeepLinks(["corvel://channels/1?n=2"], nav);
    handleDeepLinks([], nav);
    expect(nav.mock.calls).toEqual([["/servers/1"], ["/servers/1"]]);
  });
});

describe("notification clicks", () => {
  it.each([
    [{ type: "dm_message", senderId: "u/1" }, "/dm/u%2F1"],
    [{ type: "dm_message", senderId: ".." }, "/"],
    [{ type: "friend_request", serverId: "s1" }, "/dashboard"],
    [{ type: "friend_accepted" }, "/dashboard"],
    [{ type: "mention", serverId: "s1", channelId: "c1" }, "/servers/s1/channels/c1"],
    [{ type: "mention", serverId: "s1", channelId: 5 }, "/servers/s1"],
    [{ type: "mention", serverId: 5 }, null],
    [null, null],
  ])("%o → %s", (data, route) => expect(notificationRoute(data)).toBe(route));
});
