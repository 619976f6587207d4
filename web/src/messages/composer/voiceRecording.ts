// The voice recorder's figures and file: container choice, the waveform's levels, and the
// 16-bit PCM WAV it sends when that stays under the upload limit.
import { MAX_MESSAGE_FILE_BYTES } from "../send/fileChecks";

export const RECORDER_MIME_ORDER = ["audio/webm;codecs=opus", "audio/ogg;codecs=opus", "audio/webm", "audio/ogg"] as const;
export const CHUNK_MS = 250;
export const FFT_SIZE = 256;
export const SMOOTHING = 0.6;
export const BANDS = 24;
export const SAMPLE_EVERY_MS = 100;
export const SAMPLES_SHOWN = 160;
export const WAV_RATE = 44_100;

/** The first container the browser records, or "" for its default. */
export function pickMimeType(isSupported: (type: string) => boolean): string {
  return RECORDER_MIME_ORDER.find((m) => isSupported(m)) ?? "";
}

/** The lower 60 % of the analyser's bins in 24 bands, each its average level from 0 to 1. */
export function waveformBands(bins: ArrayLike<number>, bands = BANDS): number[] {
  const used = Math.floor(bins.length * 0.6);
  const out: number[] = [];
  for (let b = 0; b < bands; b++) {
    const from = Math.floor((b * used) / bands);
    const to = Math.max(from + 1, Math.floor(((b + 1) * used) / bands));
    let sum = 0;
    let n = 0;
    for (let i = from; i < to && i < used; i++, n++) sum += bins[i]!;
    out.push(n ? sum / n / 255 : 0);
  }
  return out;
}

/** One waveform sample: the bands' average. */
export function waveformLevel(bins: ArrayLike<number>): number {
  const bands = waveformBands(bins);
  return bands.reduce((a, b) => a + b, 0) / bands.length;
}

export type PcmSource = { numberOfChannels: number; sampleRate: number; length: number; getChannelData: (channel: number) => Float32Array };

export const wavByteSize = (frames: number, channels: number) => 44 + frames * channels * 2;

/** A 16-bit PCM WAV of the decoded audio, channels interleaved. */
export function encodeWav(audio: PcmSource): ArrayBuffer {
  const channels = audio.numberOfChannels;
  const frames = audio.length;
  const buf = new ArrayBuffer(wavByteSize(frames, channels));
  const v = new DataView(buf);
  const ascii = (at: number, s: string) => [...s].forEach((ch, i) => v.setUint8(at + i, ch.charCodeAt(0)));
  const dataBytes = frames * channels * 2;
  ascii(0, "RIFF");
  v.setUint32(4, 36 + dataBytes, true);
  ascii(8, "WAVE");
  ascii(12, "fmt ");
  v.setUint32(16, 16, true);
  v.setUint16(20, 1, true);
  v.setUint16(22, channels, true);
  v.setUint32(24, audio.sampleRate, true);
  v.setUint32(28, audio.sampleRate * channels * 2, true);
  v.setUint16(32, channels * 2, true);
  v.setUint16(34, 16, true);
  ascii(36, "data");
  v.setUint32(40, dataBytes, true);
  const data = Array.from({ length: channels }, (_, c) => audio.getChannelData(c));
  let at = 44;
  for (let i = 0; i < frames; i++) {
    for (let c = 0; c < channels; c++) {
      const s = Math.max(-1, Math.min(1, data[c]![i]!));
      v.setInt16(at, s < 0 ? s * 0x8000 : s * 0x7fff, true);
      at += 2;
    }
  }
  return buf;
}

/** The file extension of a recording kept as made, from its real container. */
export function recordedExtension(mime: string): string {
  const sub = /^audio\/([a-z0-9.+-]+)/i.exec(mime)?.[1]?.toLowerCase();
  if (!sub) return "webm";
  if (sub === "mp4" || sub === "x-m4a") return "m4a";
  if (sub === "mpeg") return "mp3";
  return sub;
}

/**
 * The file to send: the WAV when the recording converts and the WAV stays within the upload
 * limit, else the recording as made, named by its container.
 */
export async function voiceMessageFile(recording: Blob, mime: string, decode: (recording: Blob) => Promise<PcmSource>, now = Date.now()): Promise<File> {
  const asMade = () => new File([recording], `voice-message-${now}.${recordedExtension(mime || recording.type)}`, { type: mime || recording.type });
  let audio: PcmSource;
  try {
    audio = await decode(recording);
  } catch {
    return asMade();
  }
  if (wavByteSize(audio.length, audio.numberOfChannels) > MAX_MESSAGE_FILE_BYTES) return asMade();
  return new File([encodeWav(audio)], `voice-message-${now}.wav`, { type: "audio/wav" });
}

/** Decodes with the browser at 44.1 kHz, keeping the recording's channels. */
export async function decodeAt44k(recording: Blob): Promise<PcmSource> {
  const data = await recording.arrayBuffer();
  const Ctx = window.OfflineAudioContext ?? (window as unknown as { webkitOfflineAudioContext?: typeof OfflineAudioContext }).webkitOfflineAudioContext;
  const ac = new AudioContext({ sampleRate: WAV_RATE });
  try {
    const decoded = await ac.decodeAudioData(data);
    if (decoded.sampleRate === WAV_RATE || !Ctx) return decoded;
    const off = new Ctx(decoded.numberOfChannels, Math.ceil(decoded.duration * WAV_RATE), WAV_RATE);
    const src = off.createBufferSource();
    src.buffer = decoded;
    src.connect(off.destination);
    src.start();
    return await off.startRendering();
  } finally {
    void ac.close();
  }
}

/** m:ss of a seconds counter. */
export function recordingClock(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
}
