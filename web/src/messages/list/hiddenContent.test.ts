import { beforeAll, describe, expect, it } from "vitest";
import { initI18n } from "../../i18n";
import { hiddenReason, hiddenText, type HiddenFacts } from "./hiddenContent";

beforeAll(() => initI18n());

const none: HiddenFacts = { isOwn: false, platformBanned: false, serverBanned: false, blocked: false, spamFlagged: false, isFriend: false };

describe("hidden content", () => {
  it.each([
    [{}, null],
    [{ platformBanned: true, serverBanned: true, blocked: true }, "Hidden — this account was banned from Corvel"],
    [{ serverBanned: true, blocked: true }, "Hidden — this account was banned from the server"],
    [{ blocked: true, spamFlagged: true }, "Message from blocked user"],
    [{ spamFlagged: true }, "This message may be spam"],
    [{ spamFlagged: true, isFriend: true }, null],
    [{ isOwn: true, platformBanned: true, spamFlagged: true }, null],
  ])("%j", (facts, text) => {
    const reason = hiddenReason({ ...none, ...facts });
    expect(reason && hiddenText(reason)).toBe(text);
  });
});
