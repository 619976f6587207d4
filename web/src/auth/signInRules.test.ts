import { describe, expect, it, vi } from "vitest";
import {
  codeFailure,
  createEmailCheck,
  filterCode,
  isValidCode,
  normalizeUsername,
  passwordShortfall,
  registrationProblem,
  returnTarget,
  type RegistrationFields,
} from "./signInRules";

describe("username as typed", () => {
  it.each([
    ["Big Boss!", "big_boss"],
    ["  two   spaces\there ", "_two_spaces_here_"],
    ["Ünïcode-ok_9", "ncode-ok_9"],
    ["already-fine_1", "already-fine_1"],
    ["@#$%", ""],
  ])("%j → %j", (typed, kept) => {
    expect(normalizeUsername(typed)).toBe(kept);
  });
});

describe("second-factor code field", () => {
  it.each([
    ["authenticator", "12 34-56", "123456"],
    ["authenticator", "1234567890", "123456"],
    ["authenticator", "abc", ""],
    ["backup", "3f9a 2c1b-7d4e 8f60", "3F9A2C1B-7D4E8F60"],
    ["backup", "c0ffee12-34ab56cdEXTRA", "C0FFEE12-34AB56CDE".slice(0, 17)],
    ["backup", "zz-xy", "-"],
  ] as const)("%s keeps %j as %j", (mode, typed, kept) => {
    expect(filterCode(mode, typed)).toBe(kept);
  });

  it.each([
    ["123456", true],
    [" 123456 ", true],
    ["12345", false],
    ["1234567", false],
    ["3F9A2C1B-7D4E8F60", true],
    ["3F9A2C1B7D4E8F60", true],
    ["3f9a2c1b-7d4e8f60", true],
    ["3F9A2C1B--7D4E8F60", false],
    ["3F9A2C1-B7D4E8F60", false],
    ["3F9A2C1B-7D4E8F6", false],
    ["GGGGGGGG-GGGGGGGG", false],
  ])("%j valid: %s", (code, valid) => {
    expect(isValidCode(code)).toBe(valid);
  });
});

describe("return target", () => {
  it.each([
    ["?return_to=%2Fservers%2F7%3Ftab%3Da", null, "/servers/7?tab=a"],
    ["?return_to=%2F%2Fevil.example", { returnUrl: "/dashboard" }, "/dashboard"],
    ["?return_to=https%3A%2F%2Fevil.example", null, "/"],
    ["", { returnUrl: "/settings/account" }, "/settings/account"],
    ["", { returnUrl: "//evil.example" }, "/"],
    ["", { returnUrl: "/\\evil.example" }, "/"],
    ["", { returnUrl: 7 }, "/"],
    ["", null, "/"],
  ])("%j with state %j → %j", (search, state, target) => {
    expect(returnTarget(search, state)).toBe(target);
  });
});

it("password hint counts what is missing", () => {
  expect([passwordShortfall(""), passwordShortfall("a"), passwordShortfall("1234567"), passwordShortfall("12345678")]).toEqual([null, 7, 1, 0]);
});

describe("e-mail check", () => {
  it.each([
    ["", "empty"],
    ["me+tag@example.com", "plus"],
    ["me@example", "format"],
    ["me @example.com", "format"],
    ["@example.com", "format"],
  ])("%j fails as %s without asking the server", async (email, reason) => {
    const ask = vi.fn();
    expect(await createEmailCheck(ask)(email)).toEqual({ ok: false, reason });
    expect(ask).not.toHaveBeenCalled();
  });

  it("asks once per lower-cased address and keeps the server's verdict", async () => {
    const ask = vi.fn(async (email: string) => (email.toLowerCase().endsWith("@spam.test") ? { valid: false, message: "No throwaways" } : { valid: true }));
    const check = createEmailCheck(ask);
    expect(await check("Me@Spam.test")).toEqual({ ok: false, reason: "refused", message: "No throwaways" });
    expect(await check("me@spam.TEST")).toEqual({ ok: false, reason: "refused", message: "No throwaways" });
    expect(await check("ok@example.com")).toEqual({ ok: true });
    expect(await check("OK@example.com")).toEqual({ ok: true });
    expect(ask).toHaveBeenCalledTimes(2);
  });

  it("lets the address through when the request fails, and asks again next time", async () => {
    const ask = vi.fn().mockRejectedValueOnce(new Error("offline")).mockResolvedValueOnce({ valid: false });
    const check = createEmailCheck(ask);
    expect(await check("a@example.com")).toEqual({ ok: true });
    expect(await check("a@example.com")).toEqual({ ok: false, reason: "refused", message: "" });
    expect(ask).toHaveBeenCalledTimes(2);
  });

  it("treats any answer but valid false as valid", async () => {
    for (const answer of [null, {}, { valid: "no" }, { valid: true, message: "fine" }]) {
      expect(await createEmailCheck(async () => answer)("x@example.com")).toEqual({ ok: true });
    }
  });
});

describe("registration checks, in order", () => {
  const good: RegistrationFields = {
    usernameTaken: false,
    password: "long-enough",
    birthYear: "1990",
    termsAccepted: true,
    email: "new@example.com",
    captchaRequired: false,
    captchaToken: "",
  };
  const now = new Date("2026-06-01T00:00:00Z");
  const pass = async () => ({ ok: true }) as const;

  it.each([
    [{ usernameTaken: true, password: "short", birthYear: "", termsAccepted: false }, "username"],
    [{ password: "1234567", birthYear: "", termsAccepted: false }, "password"],
    [{ birthYear: "", termsAccepted: false }, "birthYear"],
    [{ birthYear: "1899" }, "birthYear"],
    [{ birthYear: "2027" }, "birthYear"],
    [{ birthYear: "199" }, "birthYear"],
    [{ termsAccepted: false, captchaRequired: true }, "terms"],
    [{ captchaRequired: true }, "captcha"],
  ] as const)("%j stops at %s", async (change, problem) => {
    expect(await registrationProblem({ ...good, ...change }, pass, now)).toEqual({ problem });
  });

  it("checks the e-mail after the terms and before the captcha", async () => {
    const check = vi.fn(async () => ({ ok: false, reason: "format" }) as const);
    expect(await registrationProblem({ ...good, termsAccepted: false }, check, now)).toEqual({ problem: "terms" });
    expect(check).not.toHaveBeenCalled();
    expect(await registrationProblem({ ...good, captchaRequired: true }, check, now)).toEqual({
      problem: "email",
      verdict: { ok: false, reason: "format" },
    });
  });

  it("passes with 1900 and this year, and an optional captcha left unsolved", async () => {
    expect(await registrationProblem({ ...good, birthYear: "1900" }, pass, now)).toBeNull();
    expect(await registrationProblem({ ...good, birthYear: "2026" }, pass, now)).toBeNull();
    expect(await registrationProblem({ ...good, captchaRequired: false, captchaToken: "" }, pass, now)).toBeNull();
  });
});

describe("a rejected second-factor code", () => {
  const coded = (message: string, code?: string) => Object.assign(new Error(message), code ? { code } : {});
  it.each([
    [coded("Invalid two-factor code", "ACCOUNT_LOCKED"), { kind: "tooMany" }],
    [coded("whatever", "RATE_LIMIT_EXCEEDED"), { kind: "tooMany" }],
    [coded("Invalid two-factor code", "INVALID_TOTP"), { kind: "invalid" }],
    [coded("code invalid"), { kind: "invalid" }],
    [coded("The code has expired"), { kind: "expired" }],
    [coded("Code Expired"), { kind: "other", message: "Code Expired" }],
    [coded(""), { kind: "other", message: "" }],
    ["not an error", { kind: "other", message: "" }],
  ])("%o → %j", (err, failure) => {
    expect(codeFailure(err)).toEqual(failure);
  });
});
