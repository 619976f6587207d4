import { describe, expect, it } from "vitest";
import {
  INITIAL_CALL_STATE,
  applyMediaState,
  displayName,
  endsCall,
  isSpeaking,
  mediaFlags,
  mergeCallState,
  nameInitials,
  participantKey,
  readSpeakerState,
  type OverlayParticipant,
} from "./overlayState";

describe("call state", () => {
  it("merges key by key and keeps what a payload leaves undefined", () => {
    const a = mergeCallState(INITIAL_CALL_STATE, { isInCall: true, channelName: "Lobby", participants: [{ identity: "u1" }] });
    const b = mergeCallState(a, { participants: [], channelName: undefined });
    expect(b).toEqual({ isInCall: true, participants: [], channelName: "Lobby", callType: "voice" });
    expect(mergeCallState(b, null)).toEqual(b);
    expect(mergeCallState(b, "nonsense")).toEqual(b);
  });

  it("only an isInCall of exactly false ends the call", () => {
    expect(endsCall({ isInCall: false })).toBe(true);
    for (const p of [{}, { isInCall: 0 }, { isInCall: null }, null, undefined, false]) expect(endsCall(p)).toBe(false);
  });
});

describe("media map", () => {
  it("merges flags per identity and ignores payloads without one", () => {
    let m = applyMediaState({}, { identity: "u1", isMuted: true });
    m = applyMediaState(m, { identity: "u1", isCameraOn: true });
    m = applyMediaState(m, { isDeafened: true });
    m = applyMediaState(m, { identity: "", isDeafened: true });
    expect(m).toEqual({ u1: { isMuted: true, isCameraOn: true } });
  });

  it("takes each flag from the map when set there, else the participant, else false", () => {
    const p: OverlayParticipant = { identity: "u1", isMuted: true, isScreenSharing: true };
    const flags = mediaFlags(p, { u1: { isMuted: false, isCameraOn: true } });
    expect(flags).toEqual({ isMuted: false, isDeafened: false, isCameraOn: true, isScreenSharing: true });
    expect(mediaFlags({ id: "x" }, {})).toEqual({ isMuted: false, isDeafened: false, isCameraOn: false, isScreenSharing: false });
  });
});

describe("participant rows", () => {
  it.each<[OverlayParticipant, string | undefined, string]>([
    [{ identity: "i", userId: "u", id: "d", userName: "Ann", name: "N", username: "un" }, "i", "Ann"],
    [{ userId: "u", id: "d", name: "N", username: "un" }, "u", "N"],
    [{ id: "d", username: "un" }, "d", "un"],
    [{ identity: "", userId: "u", userName: "" }, "u", "u"],
    [{}, undefined, "Unknown"],
  ])("%j is keyed %s and named %s", (p, key, name) => {
    expect(participantKey(p)).toBe(key);
    expect(displayName(p)).toBe(name);
  });

  it.each([
    ["ann lee jones", "AL"],
    ["  ann  ", "A"],
    ["éclair", "É"],
    ["u-42", "U"],
    ["😀 smile", "😀S"],
    ["", ""],
  ])("initials of %j are %j", (name, expected) => expect(nameInitials(name)).toBe(expected));

  it("speaks when either list holds the key or the display name", () => {
    const p = { identity: "id-1", userName: "Ann" };
    const none = readSpeakerState({});
    expect(isSpeaking(p, none)).toBe(false);
    expect(isSpeaking(p, { ...none, activeSpeakers: ["id-1"] })).toBe(true);
    expect(isSpeaking(p, { ...none, activeSpeakers: ["Ann"] })).toBe(true);
    expect(isSpeaking(p, { ...none, activeSpeakerNames: ["Ann"] })).toBe(true);
    expect(isSpeaking(p, { ...none, activeSpeakerNames: ["id-1"] })).toBe(true);
    expect(isSpeaking(p, { ...none, activeSpeakers: ["ann"] })).toBe(false);
  });

  it("reads a speaker payload defensively", () => {
    expect(readSpeakerState({ activeSpeakers: ["a", 3], activeSpeakerNames: "x", dominantSpeaker: "a" })).toEqual({
      activeSpeakers: ["a"],
      activeSpeakerNames: [],
      dominantSpeaker: "a",
    });
  });
});
