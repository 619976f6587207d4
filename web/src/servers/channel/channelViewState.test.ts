import { beforeAll, describe, expect, it } from "vitest";
import { initI18n } from "../../i18n";
import { PERMISSIONS } from "../permissions";
import { isGated, loadErrorText, previewState, refusalNotice, sendExceptionNotice, slowModeOf, viewPermits } from "./channelViewState";
import { earliestJoin, elapsedText } from "./ChannelHeader";
import { channelEdits } from "./EditChannelModal";
import { reportRequest } from "./ReportModal";

beforeAll(() => initI18n());

const mine = [{ id: "s1" }];

describe("preview state", () => {
  it.each([
    // member?, server type, ispreview → isMember, isPublic, isPreview, isForcedPreview
    ["member, private, plain", "s1", { type: "private" }, null, [true, false, false, false]],
    ["member asking for preview", "s1", { type: "private" }, "true", [true, false, true, true]],
    ["member of a public server", "s1", { type: "public" }, null, [true, true, false, false]],
    ["guest of a public server", "s2", { type: "public" }, null, [false, true, true, false]],
    ["guest of a server without a type", "s2", {}, null, [false, false, false, false]],
    ["guest of an unknown server", "s2", null, null, [false, false, false, false]],
    ["guest asking for preview of a private server", "s2", { type: "private" }, "true", [false, false, true, false]],
    ["only the text true forces preview", "s1", { type: "public" }, "1", [true, true, false, false]],
  ] as const)("%s", (_name, serverId, server, q, [isMember, isPublic, isPreview, isForcedPreview]) => {
    expect(previewState(serverId, mine, server, q)).toEqual({ isMember, isPublic, isPreview, isForcedPreview });
  });
});

describe("load error sentence", () => {
  const denied = "You don't have permission to view this channel.";
  const failed = "Messages failed to load.";
  it.each([
    ["Forbidden", denied],
    ["forbidden by policy", denied],
    ["HTTP 403", denied],
    ["Missing permission to read", denied],
    ["HTTP 500", failed],
    ["Network error", failed],
    ["", failed],
  ])("%j → %s", (error, text) => expect(loadErrorText(error)).toBe(text));
});

describe("the view's permission test", () => {
  const bypass = Number(PERMISSIONS.BYPASS_SLOWMODE);
  const admin = Number(PERMISSIONS.ADMINISTRATOR);
  it.each([
    ["nothing cached passes", undefined, "c1", true],
    ["server set without the bit", { server: 0 }, "c1", false],
    ["server set with the bit", { server: bypass }, "c1", true],
    ["administrator holds it", { server: admin }, "c1", true],
    ["the channel's set wins over the server's", { server: bypass, c1: 0 }, "c1", false],
    ["another channel's set does not count", { server: 0, c2: bypass }, "c1", false],
  ] as const)("%s", (_n, cache, channelId, ok) => expect(viewPermits(cache as Record<string, number> | undefined, channelId, "BYPASS_SLOWMODE")).toBe(ok));
});

describe("refused sends", () => {
  it.each([
    [{ type: "slowmode_active", error: "Slow down", retryAfter: 3 }, null],
    [{ type: "automod_blocked", error: "Blocked word: xyz" }, ["Message blocked", "Blocked word: xyz"]],
    [{ type: "automod_blocked" }, ["Message blocked", "Your message was blocked by AutoMod."]],
    // The queue's stand-in for a missing text.
    [{ type: "content_filtered", error: "HTTP 403" }, ["Content not allowed", "Media attachments aren't allowed in this channel."]],
    [{ type: "some_refusal", error: "HTTP 403" }, ["Message not sent", "HTTP 403"]],
    [{ type: "verification_required", reason: "email_not_verified", error: "server text" }, ["Can't send yet", "You must verify your email to send messages in this server."]],
    [{ type: "verification_required", reason: "account_too_new" }, ["Can't send yet", "Your account is too new to send messages in this server."]],
    [{ type: "verification_required", reason: "member_too_new" }, ["Can't send yet", "You must be a member of this server for at least 10 minutes to send messages."]],
    [{ type: "verification_required", reason: "phone", error: "Add a phone" }, ["Can't send yet", "Add a phone"]],
    [{ type: "verification_required" }, ["Can't send yet", "You don't meet the verification requirements for this server."]],
    [{ type: "content_filtered" }, ["Content not allowed", "Media attachments aren't allowed in this channel."]],
    [{ type: "content_filtered", error: "No links" }, ["Content not allowed", "No links"]],
    [{ type: "dm_privacy_blocked" }, ["Can't message this user", "This user's privacy settings don't allow direct messages from you."]],
    [{ type: "user_forbidden_no_send_permission", error: "You don't have permission to send messages here." }, ["Message not sent", "You don't have permission to send messages here."]],
    [{ error: "HTTP 502" }, ["Message not sent", "HTTP 502"]],
    [{ type: "something_new" }, null],
  ])("%j", (result, expected) => {
    const n = refusalNotice(result);
    expect(n && [n.title, n.text]).toEqual(expected);
  });

  it("a send that threw shows its message, or the fallback", () => {
    expect(sendExceptionNotice(new Error("socket closed"))).toEqual({ title: "Message not sent", text: "socket closed" });
    expect(sendExceptionNotice(new Error(""))).toEqual({ title: "Message not sent", text: "Couldn't send your message. Please try again." });
  });
});

describe("channel facts", () => {
  it.each([
    [{ slowModeSeconds: 30 }, 30],
    [{ slow_mode_seconds: 10 }, 10],
    [{ slowModeSeconds: 0, slow_mode_seconds: 10 }, 0],
    [{ slowModeSeconds: -5 }, 0],
    [{}, 0],
    [null, 0],
  ])("slow mode of %j is %d", (c, s) => expect(slowModeOf(c as never)).toBe(s));

  it.each([
    [{ isNsfw: true }, true],
    [{ termsRequired: true }, true],
    [{ isNsfw: false, termsRequired: false, termsText: "Be nice" }, false],
    [null, false],
  ])("gate for %j: %s", (c, gated) => expect(isGated(c)).toBe(gated));

  it("the edit sends trimmed names and drops the terms text unless terms are required", () => {
    const form = { name: "  rules  ", slowModeSeconds: 60, isNsfw: true, termsText: "Be kind", termsRequired: false };
    expect(channelEdits(form)).toEqual({ name: "rules", slowModeSeconds: 60, isNsfw: true, termsText: "", termsRequired: false });
    expect(channelEdits({ ...form, termsRequired: true }).termsText).toBe("Be kind");
  });

  it("reports go to the server's user or message route with their own keys", () => {
    expect(reportRequest("s1", { kind: "user", userId: "u2" }, "spam", "  links everywhere ")).toEqual({
      url: expect.stringMatching(/\/api\/servers\/s1\/reports\/user$/),
      body: { reason: "spam", description: "links everywhere", target_user_id: "u2" },
    });
    expect(reportRequest("s1", { kind: "message", messageId: "m9", channelId: "c3" }, "other", "")).toEqual({
      url: expect.stringMatching(/\/api\/servers\/s1\/reports\/message$/),
      body: { reason: "other", description: "", message_id: "m9", channel_id: "c3" },
    });
  });
});

describe("voice time in the header", () => {
  it.each([
    [0, "0:00"],
    [59_999, "0:59"],
    [61_000, "1:01"],
    [3_600_000, "1:00:00"],
    [3_725_000, "1:02:05"],
    [-5_000, "0:00"],
  ])("%d ms → %s", (ms, text) => expect(elapsedText(ms)).toBe(text));

  it("counts from the earliest readable join", () => {
    expect(earliestJoin([{ joinedAt: "2026-12-16T10:00:05Z" }, { joinedAt: "2026-12-16T10:00:00Z" }, { joinedAt: "junk" }, {}])).toBe(Date.parse("2026-12-16T10:00:00Z"));
    expect(earliestJoin([])).toBeNull();
  });
});
