import { describe, expect, it } from "vitest";
import {
  mapSession,
  ownedServersOf,
  passwordProblem,
  passwordRules,
  phraseMatches,
  readTotpStatus,
  recoveryFileText,
  regionName,
  sessionAge,
  sessionAgeText,
  sessionLocation,
  sessionPage,
} from "./securityRules";

const CHROME_LINUX = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0 Safari/537.36";
const FIREFOX_WIN = "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:133.0) Gecko/20100101 Firefox/133.0";
const SAFARI_MAC = "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_2) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.2 Safari/605.1.15";

describe("password rules", () => {
  it("marks what abcdefgh meets and reports the missing uppercase letter first", () => {
    expect(passwordRules("abcdefgh")).toEqual([
      { rule: "length", met: true },
      { rule: "lowercase", met: true },
      { rule: "uppercase", met: false },
      { rule: "digit", met: false },
    ]);
    expect(passwordProblem({ currentPassword: "old-Pass1", newPassword: "abcdefgh", confirmPassword: "abcdefgh" })).toBe("uppercase");
  });

  it.each([
    ["no current password", { currentPassword: "", newPassword: "short", confirmPassword: "x" }, "currentRequired"],
    ["too short, before the letter checks", { currentPassword: "c", newPassword: "Ab1", confirmPassword: "Ab1" }, "length"],
    ["no lowercase", { currentPassword: "c", newPassword: "ABCDEFG1", confirmPassword: "ABCDEFG1" }, "lowercase"],
    ["no digit", { currentPassword: "c", newPassword: "Abcdefgh", confirmPassword: "Abcdefgh" }, "digit"],
    ["confirmation differs", { currentPassword: "c", newPassword: "Abcdefg1", confirmPassword: "Abcdefg2" }, "mismatch"],
    ["same as current", { currentPassword: "Abcdefg1", newPassword: "Abcdefg1", confirmPassword: "Abcdefg1" }, "sameAsCurrent"],
    ["all good", { currentPassword: "old", newPassword: "Abcdefg1", confirmPassword: "Abcdefg1" }, null],
  ])("%s", (_what, form, want) => {
    expect(passwordProblem(form)).toBe(want);
  });
});

describe("recovery file", () => {
  it("is the three header lines and one code a line, each ending in a line break", () => {
    const text = recoveryFileText(["AAAA1111-BBBB2222", "CCCC3333-DDDD4444"], new Date("2026-12-17T01:02:03.004Z"));
    expect(text).toBe(
      "Corvel two-factor recovery codes\n" +
        "Keep these somewhere safe. Each code works once.\n" +
        "Generated: 2026-12-17T01:02:03.004Z\n" +
        "AAAA1111-BBBB2222\n" +
        "CCCC3333-DDDD4444\n",
    );
  });
});

describe("two-factor status", () => {
  it.each([
    [{ enabled: true, recoveryCodesRemaining: 3 }, { enabled: true, remaining: 3 }],
    [{ totpEnabled: true, recoveryCodesRemaining: "3" }, { enabled: true, remaining: null }],
    [{ enabled: false, totpEnabled: true }, { enabled: false, remaining: null }],
    [null, { enabled: false, remaining: null }],
  ])("%j reads as %j", (answer, want) => {
    expect(readTotpStatus(answer)).toEqual(want);
  });
});

describe("session mapping", () => {
  it.each([
    [CHROME_LINUX, "Chrome", "Linux"],
    [FIREFOX_WIN, "Firefox", "Windows"],
    [SAFARI_MAC, "Safari", "macOS"],
    ["curl/8.0", "curl/8.0", "curl/8.0"],
    [undefined, "Unknown", "Unknown"],
    ["", "Unknown", "Unknown"],
  ])("%j is %s on %s", (userAgent, browser, os) => {
    expect(mapSession({ sessionId: "s1", userAgent }, null)).toMatchObject({ browser, os });
  });

  it.each([
    ["T1", { kind: "tor" }],
    [" t1 ", { kind: "tor" }],
    ["", { kind: "unknown" }],
    ["  ", { kind: "unknown" }],
    [undefined, { kind: "unknown" }],
    ["de", { kind: "region", code: "DE" }],
  ])("country %j is %j", (country, want) => {
    expect(sessionLocation(country)).toEqual(want);
  });

  it("names regions in the language and falls back to the code", () => {
    expect(regionName("DE", "en")).toBe("Germany");
    expect(regionName("DE", "de")).toBe("Deutschland");
    expect(regionName("XYZ", "en")).toBe("XYZ");
  });

  it("marks the stored session as current and a missing address as none", () => {
    expect(mapSession({ sessionId: "s1", ipAddress: "10.0.0.1", createdAt: "a", lastActiveAt: "b" }, "s1")).toMatchObject({ id: "s1", isCurrent: true, ip: "10.0.0.1", createdAt: "a", updatedAt: "b" });
    expect(mapSession({ sessionId: "s2" }, "s1")).toMatchObject({ isCurrent: false, ip: null });
  });
});

describe("session order and paging", () => {
  // Twelve sessions, s0 the oldest; the current one is the third oldest.
  const list = Array.from({ length: 12 }, (_, i) => ({ sessionId: `s${i}`, createdAt: new Date(Date.UTC(2026, 0, 1 + i)).toISOString() }));

  it("shows the current session first, then newest first, ten a page", () => {
    const one = sessionPage(list, "s2", 1);
    expect(one.sessions.map((s) => s.id)).toEqual(["s2", "s11", "s10", "s9", "s8", "s7", "s6", "s5", "s4", "s3"]);
    expect(one).toMatchObject({ total: 12, from: 1, to: 10, pageCount: 2 });
    const two = sessionPage(list, "s2", 2);
    expect(two.sessions.map((s) => s.id)).toEqual(["s1", "s0"]);
    expect(two).toMatchObject({ from: 11, to: 12 });
  });

  it("treats a missing list as empty", () => {
    expect(sessionPage(undefined, null, 1)).toMatchObject({ sessions: [], total: 0, pageCount: 1 });
  });
});

describe("session age", () => {
  const now = Date.parse("2026-12-17T12:00:00Z");
  const ago = (ms: number) => new Date(now - ms).toISOString();
  const H = 3_600_000;
  it.each([
    [ago(59 * 60_000), "Active now"],
    [ago(H), "1 hour ago"],
    [ago(23 * H), "23 hours ago"],
    [ago(24 * H), "yesterday"],
    [ago(6 * 24 * H), "6 days ago"],
    [ago(7 * 24 * H), "Dec 10, 2026"],
  ])("created %s reads %j", (createdAt, want) => {
    expect(sessionAgeText(sessionAge(createdAt, now), "en", "Active now")).toBe(want);
  });
});

describe("account deletion", () => {
  it.each([
    ["DELETE", true],
    [" delete ", true],
    ["Delete", true],
    ["DELET", false],
    ["DELETE IT", false],
    ["", false],
  ])("the phrase %j matches: %s", (typed, want) => {
    expect(phraseMatches(typed)).toBe(want);
  });

  it("reads the owned servers only from an OWNS_SERVERS refusal", () => {
    const err = Object.assign(new Error("You own servers"), { code: "OWNS_SERVERS", servers: [{ id: "s1", name: "One", icon: "" }, { id: "s2", name: "Two", icon: "/i.png" }] });
    expect(ownedServersOf(err)).toEqual([
      { id: "s1", name: "One", icon: null },
      { id: "s2", name: "Two", icon: "/i.png" },
    ]);
    expect(ownedServersOf(Object.assign(new Error("x"), { code: "INVALID_PASSWORD", servers: [] }))).toBeNull();
  });
});
