import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  DEFAULT_SOUND_URL,
  getSoundPrefs,
  parseSoundPrefs,
  playNotificationSound,
  resetNotificationSounds,
  resetSound,
  setCustomSound,
  setSoundEnabled,
  setSoundFileStore,
  type SoundFileStore,
  type SoundKind,
} from "./notificationSounds";

const on = { enabled: true, fileName: null };

describe("stored sound preferences", () => {
  it.each([
    [null, { dm: on, channel: on }],
    ["not json", { dm: on, channel: on }],
    ["[1,2]", { dm: on, channel: on }],
    ['{"dm":{"enabled":false}}', { dm: { enabled: false, fileName: null }, channel: on }],
    ['{"channel":{"fileName":"ping.ogg"}}', { dm: on, channel: { enabled: true, fileName: "ping.ogg" } }],
    ['{"dm":{"enabled":"no","fileName":7},"channel":null}', { dm: on, channel: on }],
  ])("%s", (raw, prefs) => {
    expect(parseSoundPrefs(raw)).toEqual(prefs);
  });
});

/** A WAV file of the given length: header plus silent 8 kHz mono 8-bit samples. */
function wav(seconds: number, name = "tone.wav", type = "audio/wav"): File {
  const bytes = Math.round(8000 * seconds);
  const head = new DataView(new ArrayBuffer(44));
  const text = (at: number, s: string) => [...s].forEach((c, i) => head.setUint8(at + i, c.charCodeAt(0)));
  text(0, "RIFF");
  head.setUint32(4, 36 + bytes, true);
  text(8, "WAVEfmt ");
  head.setUint32(16, 16, true);
  head.setUint16(20, 1, true);
  head.setUint16(22, 1, true);
  head.setUint32(24, 8000, true);
  head.setUint32(28, 8000, true);
  head.setUint16(32, 1, true);
  head.setUint16(34, 8, true);
  text(36, "data");
  head.setUint32(40, bytes, true);
  return new File([head.buffer, new Uint8Array(bytes).fill(128)], name, { type });
}

// jsdom's Blob has no arrayBuffer().
const bytesOf = (b: Blob) =>
  new Promise<ArrayBuffer>((resolve) => {
    const r = new FileReader();
    r.onload = () => resolve(r.result as ArrayBuffer);
    r.readAsArrayBuffer(b);
  });

// The page's media element, reduced to what the module uses: WAV headers give the duration,
// anything else fails to load, and `play` is recorded.
const blobs = new Map<string, Blob>();
const played: { src: string; volume: number }[] = [];
class FakeAudio {
  onloadedmetadata: (() => void) | null = null;
  onerror: (() => void) | null = null;
  preload = "";
  volume = 1;
  duration = NaN;
  private url = "";
  constructor(src?: string) {
    if (src) this.url = src;
  }
  removeAttribute() {}
  get src() {
    return this.url;
  }
  set src(url: string) {
    this.url = url;
    void (async () => {
      const buf = new Uint8Array(await bytesOf(blobs.get(url)!));
      const v = new DataView(buf.buffer);
      const isWav = String.fromCharCode(...buf.slice(0, 4)) === "RIFF" && buf.length >= 44;
      if (!isWav) return this.onerror?.();
      this.duration = v.getUint32(40, true) / v.getUint32(28, true);
      this.onloadedmetadata?.();
    })();
  }
  play() {
    played.push({ src: this.url, volume: this.volume });
    return Promise.resolve();
  }
}

function memoryStore(fail = false): SoundFileStore & { files: Map<SoundKind, Blob> } {
  const files = new Map<SoundKind, Blob>();
  return {
    files,
    get: async (k) => files.get(k),
    put: async (k, f) => {
      if (fail) throw new Error("quota");
      files.set(k, f);
    },
    delete: async (k) => void files.delete(k),
  };
}

let urls = 0;
beforeEach(() => {
  localStorage.clear();
  played.length = 0;
  blobs.clear();
  resetNotificationSounds();
  vi.stubGlobal("Audio", FakeAudio);
  URL.createObjectURL = (b: Blob) => {
    const url = `blob:test/${++urls}`;
    blobs.set(url, b as Blob);
    return url;
  };
  URL.revokeObjectURL = (url: string) => void blobs.delete(url);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
  setSoundFileStore(null);
});

describe("a custom sound's checks, in order", () => {
  it.each([
    ["a text file named like audio", new File(["hello"], "x.mp3", { type: "text/plain" }), "not-audio"],
    ["a long text file", new File([new Uint8Array(2 * 1048576)], "x.txt", { type: "text/plain" }), "not-audio"],
    ["2 MB of audio, also too long", wav(262), "too-big"],
    ["just over 1 MB", new File([new Uint8Array(1048577)], "big.mp3", { type: "audio/mpeg" }), "too-big"],
    ["7 seconds", wav(7), "too-long"],
    ["audio type holding text", new File(["just words"], "fake.mp3", { type: "audio/mpeg" }), "unplayable"],
    ["6 seconds exactly", wav(6), null],
  ])("%s", async (_, file, code) => {
    const store = memoryStore();
    setSoundFileStore(store);
    expect(await setCustomSound("dm", file)).toBe(code);
    expect(getSoundPrefs().dm.fileName).toBe(code === null ? file.name : null);
    expect(store.files.has("dm")).toBe(code === null);
  });

  it("a storage failure is 'storage' and keeps the old file", async () => {
    setSoundFileStore(memoryStore(true));
    localStorage.setItem("corvel-notification-sounds", JSON.stringify({ dm: { enabled: true, fileName: "old.wav" } }));
    expect(await setCustomSound("dm", wav(1))).toBe("storage");
    expect(getSoundPrefs().dm.fileName).toBe("old.wav");
  });
});

describe("playback", () => {
  it("plays each kind at most once per 1500 ms; previews and the other kind are not held back", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(10_000);
    await playNotificationSound("channel");
    vi.setSystemTime(10_900);
    await playNotificationSound("channel");
    await playNotificationSound("dm");
    await playNotificationSound("channel", { preview: true });
    vi.setSystemTime(11_500);
    await playNotificationSound("channel");
    expect(played).toEqual(Array(4).fill({ src: DEFAULT_SOUND_URL, volume: 0.6 }));
  });

  it("a switched-off kind is silent except for previews", async () => {
    setSoundEnabled("dm", false);
    await playNotificationSound("dm");
    expect(played).toHaveLength(0);
    await playNotificationSound("dm", { preview: true });
    expect(played).toHaveLength(1);
  });

  it("plays the stored file, one URL per kind until reset; a missing file falls back to the default", async () => {
    const store = memoryStore();
    setSoundFileStore(store);
    expect(await setCustomSound("dm", wav(1, "mine.wav"))).toBeNull();
    await playNotificationSound("dm", { preview: true });
    await playNotificationSound("dm", { preview: true });
    expect(played[0]!.src).toMatch(/^blob:/);
    expect(played[1]!.src).toBe(played[0]!.src);
    await resetSound("dm");
    expect(getSoundPrefs().dm.fileName).toBeNull();
    expect(store.files.has("dm")).toBe(false);
    await playNotificationSound("dm", { preview: true });
    expect(played[2]!.src).toBe(DEFAULT_SOUND_URL);

    localStorage.setItem("corvel-notification-sounds", JSON.stringify({ channel: { enabled: true, fileName: "lost.wav" } }));
    await playNotificationSound("channel", { preview: true });
    expect(played[3]!.src).toBe(DEFAULT_SOUND_URL);
  });
});
