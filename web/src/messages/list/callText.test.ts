import { beforeAll, describe, expect, it } from "vitest";
import { initI18n } from "../../i18n";
import { callDurationText, callLine } from "./callText";

beforeAll(() => initI18n());

const ME = "u_me";
const record = (status: string | undefined, initiatorId: string, extra: Record<string, unknown> = {}) => ({
  senderId: "u_other",
  senderName: "Cara",
  callData: { status, initiatorId, ...extra },
});

describe("call texts", () => {
  it.each([
    ["ongoing", "Call in progress with Cara", "Call in progress from Cara"],
    ["active", "Call in progress with Cara", "Call in progress from Cara"],
    ["completed", "Call with Cara", "Call from Cara"],
    ["ended", "Call with Cara", "Call from Cara"],
    [undefined, "Call with Cara", "Call from Cara"],
    ["missed", "You called Cara (no answer)", "Missed call from Cara"],
    ["missed_incoming", "Missed call from Cara", "Missed call from Cara"],
    ["missed_outgoing", "You called Cara (no answer)", "You called Cara (no answer)"],
    ["declined", "Cara declined your call", "You declined a call from Cara"],
    ["declined_incoming", "You declined a call from Cara", "You declined a call from Cara"],
    ["declined_outgoing", "Cara declined your call", "Cara declined your call"],
    ["cancelled", "Cancelled call to Cara", "Cancelled call to Cara"],
    ["ringing", "Calling Cara...", "Cara is calling..."],
    ["incoming", "Calling Cara...", "Cara is calling..."],
    ["outgoing", "Calling Cara...", "Calling Cara..."],
    ["teleported", "Call with Cara", "Call with Cara"],
  ])("%s: outgoing and incoming", (status, outgoing, incoming) => {
    expect(callLine(record(status, ME), ME).text).toBe(outgoing);
    expect(callLine(record(status, "u_other"), ME).text).toBe(incoming);
  });

  it.each([
    [undefined, ""],
    [0, ""],
    [59, "that lasted a few seconds"],
    [60, "that lasted 1 minute"],
    [119, "that lasted 1 minute"],
    [120, "that lasted 2 minutes"],
    [3600, "that lasted 60 minutes"],
    ["90", "that lasted 1 minute"],
    ["long", ""],
  ])("duration %j reads %j", (duration, text) => {
    expect(callDurationText(duration)).toBe(text);
  });

  it("puts the duration after an ended call's text", () => {
    expect(callLine(record("ended", "u_other", { duration: 300 }), ME).text).toBe("Call from Cara that lasted 5 minutes");
  });

  it("takes the sender as initiator without one, and JSON text as call data", () => {
    const mine = { senderId: ME, senderName: "Me", callData: JSON.stringify({ status: "missed" }) };
    expect(callLine(mine, ME)).toMatchObject({ text: "You called Me (no answer)", outgoing: true, missedIncoming: false });
  });

  it.each([["{not json"], ["[1,2]"], [""], ["null"]])("unreadable call data %j counts as an ended call", (raw) => {
    expect(callLine({ senderId: "u_other", senderName: "", callData: raw }, ME)).toMatchObject({ text: "Call from User", status: "ended" });
  });

  it.each([
    ["missed", "u_other", true],
    ["missed", ME, false],
    ["missed_incoming", ME, true],
    ["declined", "u_other", false],
  ])("%s started by %s is a missed incoming call: %s", (status, initiator, missed) => {
    expect(callLine(record(status, initiator), ME).missedIncoming).toBe(missed);
  });
});
