import { afterEach, describe, expect, it } from "vitest";
import { cleanStorage, documentTitle, isStaleLocalKey, legacyServerPath } from "./startup";

afterEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});

describe("document title", () => {
  it.each([
    [0, 0, "Corvel"],
    [99, 0, "(99) Corvel"],
    [100, 0, "(99+) Corvel"],
    [150, 3, "(99+) Corvel"],
    [2, 3, "(5) Corvel"],
  ])("%i channel and %i direct unread → %s", (c, d, title) => expect(documentTitle(c, d)).toBe(title));
});

describe("legacy server paths", () => {
  it("keeps query and fragment", () => {
    expect(legacyServerPath("/server/7/channels/9", "?x=1", "#m")).toBe("/servers/7/channels/9?x=1#m");
  });
});

describe("start-up clean-up", () => {
  it("drops stale caches and session storage, keeping what must outlive a load", () => {
    const local: Record<string, string> = {
      "servers-fetch-attempted": "1",
      "tessmar-last-activity": "1",
      "channel-categories-s1": "[]",
      "x-collapsed-categories-s1": "[]",
      "bulk-data": "{}",
      "my-server-list": "[]",
      "channel-list-2": "[]",
      "tessmar-message-cache": "{}",
      tessmar_unread_counts_u1: "{}",
      tessmar_dm_unread_counts_u1: "{}",
      "tessmar-theme": "dark",
      corvel_refresh_token: "rt",
      "corvel-server-tabs": "{}",
      "corvel-feature-tour-seen:u1": "1",
    };
    for (const [k, v] of Object.entries(local)) localStorage.setItem(k, v);
    sessionStorage.setItem("corvel:chunk-reload-attempted", "1");
    sessionStorage.setItem("corvel_auth_handoff", "{}");
    sessionStorage.setItem("corvel:underage-signout", "1");
    sessionStorage.setItem("tessmar-session-tracker", "t");
    sessionStorage.setItem("other", "x");
    cleanStorage();
    expect(Object.keys({ ...localStorage }).sort()).toEqual(
      ["corvel-feature-tour-seen:u1", "corvel-server-tabs", "corvel_refresh_token", "tessmar-theme"].sort(),
    );
    expect(Object.keys({ ...sessionStorage }).sort()).toEqual(["corvel:chunk-reload-attempted", "corvel:underage-signout", "corvel_auth_handoff"]);
  });

  it("matches a rule anywhere in the key, never the theme", () => {
    expect(isStaleLocalKey("abc-bulk-data-x")).toBe(true);
    expect(isStaleLocalKey("tessmar-theme")).toBe(false);
    expect(isStaleLocalKey("corvel-keybinds")).toBe(false);
  });
});

describe("clean-up before the cache manager loads", () => {
  it("its load finds a new session and clears the stale caches; the root's call then reports none", async () => {
    localStorage.setItem("tessmar-last-activity", String(Date.now()));
    localStorage.setItem("tessmar-old-cache", "x");
    sessionStorage.setItem("tessmar-session-tracker", "earlier");
    cleanStorage();
    const cache = await import("../core/cacheManager");
    expect(localStorage.getItem("tessmar-old-cache")).toBeNull();
    const started = cache.initializeCacheManagement();
    started.cleanup();
    expect(started.isNewSession).toBe(false);
    expect(sessionStorage.getItem("tessmar-session-tracker")).toBe(cache.getSessionId());
  });
});
