import { beforeEach, describe, expect, it } from "vitest";
import { safeReturnPath } from "../core/session/safeReturnPath";
import { HANDOFF_KEY, handoffTarget, signInPagePath } from "./AuthHandoffGuard";
import { leaveTarget } from "./SignInRouter";

describe("safeReturnPath", () => {
  it.each([
    ["/channels/1?tab=a#m5", "/channels/1?tab=a#m5"],
    ["/", "/"],
    ["/a/../b", "/b"],
    ["//evil.example/x", null],
    ["/\\evil.example", null],
    ["/a b", null],
    ["/a\tb", null],
    ["/a\u0000", null],
    ["/a\u007f", null],
    ["https://evil.example/", null],
    ["relative/path", null],
    ["", null],
    [null, null],
  ])("%j → %j", (text, out) => {
    expect(safeReturnPath(text)).toBe(out);
  });
});

describe("sign-in page path", () => {
  it.each([
    ["?__p=%2Finvite%2FAbC%3Fx%3D1%23f", "/invite/AbC?x=1#f"],
    ["?__p=%2F%2Fevil.example", "/"],
    ["?__p=%2F%5Cevil.example", "/"],
    ["?__p=https%3A%2F%2Fevil.example", "/"],
    ["", "/"],
  ])("%s → %s", (search, path) => {
    expect(signInPagePath(search)).toBe(path);
  });
});

describe("website hand-over", () => {
  beforeEach(() => sessionStorage.clear());

  it("adds a safe return path unless the query has one", () => {
    expect(handoffTarget("/login", "?a=1", "#h", "/channels/9")).toBe("/login?a=1&return_to=%2Fchannels%2F9#h");
    expect(handoffTarget("/login", "?return_to=%2Fx", "", "/channels/9")).toBe("/login?return_to=%2Fx");
    expect(handoffTarget("/login", "", "", "//evil.example")).toBe("/login");
  });

  it("renders in place when this path was handed over under 5 s ago", () => {
    sessionStorage.setItem(HANDOFF_KEY, JSON.stringify({ path: "/login", at: Date.now() - 1000 }));
    expect(handoffTarget("/login", "", "", null)).toBeNull();
    expect(handoffTarget("/register", "", "", null)).toBe("/register");
    sessionStorage.setItem(HANDOFF_KEY, JSON.stringify({ path: "/login", at: Date.now() - 6000 }));
    expect(handoffTarget("/login", "", "", null)).toBe("/login");
  });
});

describe("leaving the sign-in page", () => {
  it.each([
    ["/login", "?x=1", "#h", "/"],
    ["/oauth2/callback", "", "", "/"],
    ["/invite/AbC", "?a=1", "", "/"],
    ["/invite", "", "", "/invite"],
    ["/servers/7/channels/9", "?tab=a", "#m1", "/servers/7/channels/9?tab=a#m1"],
    ["/", "", "", "/"],
  ])("%s%s%s loads %s", (path, search, hash, target) => {
    expect(leaveTarget(path, search, hash)).toBe(target);
  });
});
