// Records a voice message from the microphone with a live waveform; the parent sends the file.
import { useCallback, useEffect, useRef, useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { showErrorToast } from "../../ui/dialogs";
import { CHUNK_MS, FFT_SIZE, SAMPLE_EVERY_MS, SAMPLES_SHOWN, SMOOTHING, decodeAt44k, pickMimeType, recordingClock, voiceMessageFile, waveformLevel } from "./voiceRecording";

export type VoiceRecorderProps = {
  /** Sends the finished recording; a rejection shows the failure. */
  onSend: (file: File) => Promise<unknown>;
  onClose: () => void;
};

type Live = { stream: MediaStream; recorder: MediaRecorder; audio: AudioContext; analyser: AnalyserNode; chunks: Blob[]; mime: string };

export function VoiceRecorder({ onSend, onClose }: VoiceRecorderProps) {
  const { t } = useLingui();
  const live = useRef<Live | null>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const samples = useRef<number[]>([]);
  const [seconds, setSeconds] = useState(0);
  const [paused, setPaused] = useState(false);
  const [ready, setReady] = useState(false);
  const [busy, setBusy] = useState(false);

  const release = useCallback(() => {
    const l = live.current;
    live.current = null;
    if (!l) return;
    if (l.recorder.state !== "inactive") l.recorder.stop();
    for (const track of l.stream.getTracks()) track.stop();
    void l.audio.close().catch(() => {});
  }, []);

  useEffect(() => {
    let cancelled = false;
    (async () => {
      let stream: MediaStream;
      try {
        stream = await navigator.mediaDevices.getUserMedia({ audio: true });
      } catch (e) {
        const name = (e as { name?: string })?.name;
        if (name === "NotAllowedError" || name === "SecurityError") showErrorToast(t`Microphone access denied. Please allow microphone permissions.`);
        else if (name === "NotFoundError" || name === "OverconstrainedError") showErrorToast(t`No microphone found. Please connect a microphone.`);
        else showErrorToast(t`Failed to start recording.`);
        onClose();
        return;
      }
      if (cancelled) return void stream.getTracks().forEach((tr) => tr.stop());
      try {
        const mime = pickMimeType((m) => typeof MediaRecorder.isTypeSupported === "function" && MediaRecorder.isTypeSupported(m));
        const recorder = mime ? new MediaRecorder(stream, { mimeType: mime }) : new MediaRecorder(stream);
        const audio = new AudioContext();
        const analyser = audio.createAnalyser();
        analyser.fftSize = FFT_SIZE;
        analyser.smoothingTimeConstant = SMOOTHING;
        audio.createMediaStreamSource(stream).connect(analyser);
        const chunks: Blob[] = [];
        recorder.ondataavailable = (e) => e.data.size > 0 && chunks.push(e.data);
        recorder.start(CHUNK_MS);
        live.current = { stream, recorder, audio, analyser, chunks, mime: mime || recorder.mimeType };
        setReady(true);
      } catch {
        stream.getTracks().forEach((tr) => tr.stop());
        showErrorToast(t`Failed to start recording.`);
        onClose();
      }
    })();
    return () => {
      cancelled = true;
      release();
    };
    // Started once per mount.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // The counter and the waveform run while recording and not paused.
  useEffect(() => {
    if (!ready || paused) return;
    const l = live.current;
    if (!l) return;
    const bins = new Uint8Array(l.analyser.frequencyBinCount);
    let frame = 0;
    let level = 0;
    const read = () => {
      l.analyser.getByteFrequencyData(bins);
      level = waveformLevel(bins);
      frame = requestAnimationFrame(read);
    };
    frame = requestAnimationFrame(read);
    const sampler = setInterval(() => {
      samples.current.push(level);
      if (samples.current.length > SAMPLES_SHOWN) samples.current.shift();
      draw(canvas.current, samples.current);
    }, SAMPLE_EVERY_MS);
    const clock = setInterval(() => setSeconds((s) => s + 1), 1000);
    return () => {
      cancelAnimationFrame(frame);
      clearInterval(sampler);
      clearInterval(clock);
    };
  }, [ready, paused]);

  const togglePause = () => {
    const r = live.current?.recorder;
    if (!r) return;
    if (paused) r.resume();
    else r.pause();
    setPaused(!paused);
  };

  const discard = () => {
    release();
    onClose();
  };

  const send = async () => {
    const l = live.current;
    if (!l || busy) return;
    setBusy(true);
    const stopped = new Promise<void>((ok) => (l.recorder.onstop = () => ok()));
    if (l.recorder.state !== "inactive") l.recorder.stop();
    await stopped;
    release();
    const blob = new Blob(l.chunks, { type: l.mime });
    try {
      const file = await voiceMessageFile(blob, l.mime, decodeAt44k);
      await onSend(file);
      onClose();
    } catch {
      showErrorToast(`${t`Send Failed`} — ${t`Failed to send voice message. Please try again.`}`);
      onClose();
    }
  };

  return (
    <div className="voice-recorder" role="group" aria-label={t`Record a Voice Message`}>
      <span className={`voice-recorder__dot${paused ? " is-paused" : ""}`} aria-hidden />
      <span className="voice-recorder__clock">{recordingClock(seconds)}</span>
      <canvas ref={canvas} className="voice-recorder__wave" width={SAMPLES_SHOWN * 3} height={32} />
      <button type="button" onClick={togglePause} disabled={!ready || busy}>
        {paused ? t`Resume` : t`Pause`}
      </button>
      <button type="button" onClick={discard} disabled={busy}>
        {t`Discard recording`}
      </button>
      <button type="button" className="voice-recorder__send" onClick={() => void send()} disabled={!ready || busy}>
        {t`Send voice message`}
      </button>
    </div>
  );
}

function draw(c: HTMLCanvasElement | null, levels: readonly number[]): void {
  const g = c?.getContext("2d");
  if (!c || !g) return;
  g.clearRect(0, 0, c.width, c.height);
  g.fillStyle = getComputedStyle(c).color || "currentColor";
  const w = c.width / SAMPLES_SHOWN;
  const offset = SAMPLES_SHOWN - levels.length;
  levels.forEach((v, i) => {
    const h = Math.max(2, v * c.height);
    g.fillRect((offset + i) * w, (c.height - h) / 2, Math.max(1, w - 1), h);
  });
}
