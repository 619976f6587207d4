import { beforeEach, describe, expect, it } from "vitest";
import { ACCEPTED_CHANNELS_KEY, acceptChannel, acceptedChannelsStore, readAccepted, resetAcceptedChannels } from "./acceptedChannels";
import { lastSendFromRetryAfter, readSlowmodeStorage, recordSend, recordSlowmodeRefusal, slowmodeRemainingMs, slowmodeStore, SLOWMODE_KEY } from "./slowmode";

const NOW = 1_800_000_000_000;

describe("slow mode remaining", () => {
  it.each([
    ["no send yet", 30, undefined, 0],
    ["just sent", 30, NOW, 30_000],
    ["half way", 30, NOW - 15_500, 14_500],
    ["over", 30, NOW - 31_000, 0],
    ["slow mode off", 0, NOW, 0],
  ])("%s", (_n, slow, last, ms) => expect(slowmodeRemainingMs(slow, last, NOW)).toBe(ms));

  it.each([
    ["retryAfter shows as given", 30, 12, 12_000],
    ["retryAfter as text", 30, "7", 7_000],
    ["without retryAfter: 5 s", 30, undefined, 5_000],
    ["unreadable retryAfter: 5 s", 30, "soon", 5_000],
    ["a wait longer than the channel's setting still shows", 10, 25, 25_000],
  ])("%s", (_n, slow, retryAfter, ms) => expect(slowmodeRemainingMs(slow, lastSendFromRetryAfter(slow, retryAfter, NOW), NOW)).toBe(ms));
});

describe("stored slow mode", () => {
  it.each([
    ["the persisted form", JSON.stringify({ state: { lastSendTimestamps: { c1: 5 } }, version: 0 }), { c1: 5 }],
    ["a bare map", JSON.stringify({ c1: 5, c2: 9 }), { c1: 5, c2: 9 }],
    ["junk values are dropped", JSON.stringify({ c1: "x", c2: 9 }), { c2: 9 }],
    ["state without times", JSON.stringify({ state: {}, version: 0 }), {}],
  ])("%s", (_n, text, stamps) => expect(readSlowmodeStorage(text)).toEqual({ state: { lastSendTimestamps: stamps }, version: 0 }));

  it.each([null, "", "{", "[1,2]", "42"])("unreadable %j is nothing", (text) => expect(readSlowmodeStorage(text)).toBeNull());

  it("sends and refusals are written as {state, version 0}", () => {
    recordSend("c1", NOW);
    recordSlowmodeRefusal("c2", 30, undefined, NOW);
    expect(JSON.parse(localStorage.getItem(SLOWMODE_KEY)!)).toEqual({ state: { lastSendTimestamps: expect.objectContaining({ c1: NOW, c2: NOW - 25_000 }) }, version: 0 });
    expect(slowmodeStore.getState().lastSendTimestamps.c2).toBe(NOW - 25_000);
  });
});

describe("accepted channels", () => {
  beforeEach(() => resetAcceptedChannels());

  it.each([
    ['{"c1":true,"c2":false,"c3":"yes"}', { c1: true }],
    ["[true]", {}],
    ["not json", {}],
    [null, {}],
  ])("reads %j", (text, map) => expect(readAccepted(text)).toEqual(map));

  it("an agreement is stored, kept with others, and sign-out removes the key", () => {
    localStorage.setItem(ACCEPTED_CHANNELS_KEY, '{"c0":true}');
    acceptChannel("c1");
    expect(readAccepted(localStorage.getItem(ACCEPTED_CHANNELS_KEY))).toEqual({ c0: true, c1: true });
    expect(acceptedChannelsStore.getState().accepted.c1).toBe(true);
    resetAcceptedChannels();
    expect(localStorage.getItem(ACCEPTED_CHANNELS_KEY)).toBeNull();
    expect(acceptedChannelsStore.getState().accepted).toEqual({});
  });
});
