import { beforeAll, describe, expect, it } from "vitest";
import { initI18n } from "../../i18n";
import { ApiError } from "../../core/api/apiError";
import { formatJoinError, inviteCodeFrom } from "./inviteCodes";
import { showsScreeningGate } from "../screening/ScreeningGate";

describe("invite codes", () => {
  it.each([
    ["https://corvel.test/invite/abc123", "abc123"],
    ["  join me: https://corvel.test/invite/Rules9?x=1 thanks ", "Rules9"],
    ["  plaincode  ", "plaincode"],
    ["not a link /invites/abc", "not a link /invites/abc"],
    ["/invite/", "/invite/"],
  ])("%s → %s", (text, code) => {
    expect(inviteCodeFrom(text)).toBe(code);
  });
});

beforeAll(() => initI18n());

const refused = (body: unknown) => new ApiError("HTTP 403", 403, body);

describe("join refusals", () => {
  it.each([
    [{ type: "server_lockdown", reason: "  spam wave " }, "This server is in raid lockdown (spam wave). Try again later."],
    [{ type: "server_lockdown", reason: "   " }, "This server is in raid lockdown. Try again later."],
    [{ type: "verification_email_required", message: "x" }, "This server requires a verified email. Verify your email and try again."],
    [{ type: "verification_account_age", message: "Accounts must be 7 days old." }, "Accounts must be 7 days old."],
    [{ type: "verification_account_age" }, "This server requires older accounts than yours."],
    [{ type: "verification_check_failed" }, "Could not verify your account state. Try again in a moment."],
    [{ type: "user_banned", message: "banned!" }, "You are banned from this server."],
    [{ type: "invite_code_not_found" }, "This invite is invalid or has been deleted."],
    [{ type: "invite_code_expired" }, "This invite has expired. Ask for a new one."],
    [{ type: "server_not_public" }, "This server is private — you need an invite link to join."],
    [{ type: "server_join_limit" }, "You've joined too many servers today. Try again tomorrow."],
    [{ type: "server_join_limit", message: "Five a day." }, "Five a day."],
    [{ type: "server_not_found" }, "Server not found."],
    [{ type: "something_new", message: "  Try later.  " }, "Try later."],
    [{ type: "something_new" }, "Fallback text"],
  ])("%j", (body, text) => {
    expect(formatJoinError(refused(body), "Fallback text")).toBe(text);
  });

  it("uses the error's own message without a typed body, else the fallback", () => {
    expect(formatJoinError(new ApiError("Gateway timeout", 504, { message: "x" }), "F")).toBe("Gateway timeout");
    expect(formatJoinError(new Error("offline"), "F")).toBe("offline");
    expect(formatJoinError("??", "F")).toBe("F");
    expect(formatJoinError(null)).toBe("Failed to join server");
  });
});

describe("the screening gate", () => {
  const base = { id: "s", name: "S" };
  it.each([
    ["pending with rules", { screeningRules: "Be kind" }, "pending_acceptance", true],
    ["waiting for approval", { screeningRules: "Be kind", screeningTerms: "" }, "pending_approval", true],
    ["nothing known of the rules", {}, "pending_acceptance", true],
    ["accepted", { screeningRules: "Be kind" }, "accepted", false],
    ["no status", { screeningRules: "Be kind" }, null, false],
    ["screening switched off", { screeningEnabled: false, screeningRules: "Be kind" }, "pending_acceptance", false],
    ["rules and terms both blank", { screeningRules: "  ", screeningTerms: "" }, "pending_acceptance", false],
    ["only the terms blank", { screeningTerms: " " }, "pending_acceptance", true],
  ])("%s", (_n, fields, status, shown) => {
    expect(showsScreeningGate({ ...base, ...fields }, status)).toBe(shown);
  });
});
