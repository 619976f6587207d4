import { describe, expect, it } from "vitest";
import { MAX_MESSAGE_FILE_BYTES } from "../send/fileChecks";
import { encodeWav, pickMimeType, recordingClock, voiceMessageFile, waveformBands, waveformLevel, type PcmSource } from "./voiceRecording";

const pcm = (channels: number, frames: number, value = 0.5): PcmSource => ({
  numberOfChannels: channels,
  sampleRate: 44_100,
  length: frames,
  getChannelData: (c) => new Float32Array(frames).fill(c === 0 ? value : -1),
});

describe("voice messages", () => {
  it("takes the first container the browser records, else its default", () => {
    expect(pickMimeType(() => true)).toBe("audio/webm;codecs=opus");
    expect(pickMimeType((m) => m.startsWith("audio/ogg"))).toBe("audio/ogg;codecs=opus");
    expect(pickMimeType((m) => m === "audio/webm")).toBe("audio/webm");
    expect(pickMimeType(() => false)).toBe("");
  });

  it("writes a 16-bit PCM WAV header and interleaved samples", () => {
    const v = new DataView(encodeWav(pcm(2, 3)));
    const ascii = (at: number, n: number) => String.fromCharCode(...Array.from({ length: n }, (_, i) => v.getUint8(at + i)));
    expect([ascii(0, 4), v.getUint32(4, true), ascii(8, 4), ascii(12, 4), v.getUint32(16, true)]).toEqual(["RIFF", 36 + 12, "WAVE", "fmt ", 16]);
    expect([v.getUint16(20, true), v.getUint16(22, true), v.getUint32(24, true), v.getUint32(28, true), v.getUint16(32, true), v.getUint16(34, true)]).toEqual([1, 2, 44_100, 44_100 * 4, 4, 16]);
    expect([ascii(36, 4), v.getUint32(40, true), v.byteLength]).toEqual(["data", 12, 56]);
    expect([v.getInt16(44, true), v.getInt16(46, true)]).toEqual([Math.trunc(0.5 * 0x7fff), -0x8000]);
  });

  it("sends the WAV within 10 MiB, else the recording as made named by its container", async () => {
    const recording = new Blob([new Uint8Array(100)], { type: "audio/webm;codecs=opus" });
    // 16-bit mono: (10 MiB - 44) / 2 frames fit exactly.
    const fits = (MAX_MESSAGE_FILE_BYTES - 44) / 2;
    const cases: [string, number | "fail", string, string][] = [
      ["audio/webm;codecs=opus", fits, "voice-message-7.wav", "audio/wav"],
      ["audio/webm;codecs=opus", fits + 1, "voice-message-7.webm", "audio/webm;codecs=opus"],
      ["audio/ogg;codecs=opus", fits + 1, "voice-message-7.ogg", "audio/ogg;codecs=opus"],
      ["audio/ogg;codecs=opus", "fail", "voice-message-7.ogg", "audio/ogg;codecs=opus"],
    ];
    for (const [mime, frames, name, type] of cases) {
      const decode = async () => {
        if (frames === "fail") throw new Error("undecodable");
        // The size is read before any sample, so a huge source costs nothing when refused.
        return frames > fits ? { ...pcm(1, 0), length: frames } : pcm(1, frames);
      };
      const file = await voiceMessageFile(recording, mime, decode, 7);
      expect([file.name, file.type]).toEqual([name, type]);
      if (name.endsWith(".wav")) expect(file.size).toBe(MAX_MESSAGE_FILE_BYTES);
    }
  });

  it("splits the lower 60 % of the analyser's bins into 24 bands of 0–1", () => {
    // 128 bins (FFT 256): 76 used; a ramp shows the band edges, the top bins are ignored.
    const bins = Uint8Array.from({ length: 128 }, (_, i) => (i < 76 ? 255 : 0));
    expect(waveformBands(bins)).toEqual(Array(24).fill(1));
    const upper = Uint8Array.from({ length: 128 }, (_, i) => (i >= 76 ? 255 : 0));
    expect(waveformLevel(upper)).toBe(0);
    const half = Uint8Array.from({ length: 128 }, (_, i) => (i < 38 ? 255 : 0));
    const bands = waveformBands(half);
    expect(bands.slice(0, 12).every((b) => b === 1)).toBe(true);
    expect(bands.slice(12).every((b) => b === 0)).toBe(true);
    expect(waveformLevel(half)).toBeCloseTo(0.5);
  });

  it.each([
    [0, "0:00"],
    [9, "0:09"],
    [75, "1:15"],
  ])("counter %i s reads %s", (s, text) => {
    expect(recordingClock(s)).toBe(text);
  });
});
