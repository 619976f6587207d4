#!/usr/bin/env python3
"""Makes the client's notification and call tones in web/public/sounds/ and the small
monochrome badge in web/public/images/badge.png.

Run by hand (needs `lame`) and commit the outputs; neither the build nor the tests run it.
The tones are plain sine chimes with a soft attack and an exponential fade so they do not
click. voice-join.mp3 and voice-leave.mp3 are written empty: those sounds stay silent.
"""
import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import png_rgba  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web", "public")
RATE = 44100


def chime(notes, volume=0.5):
    """notes: list of (frequency Hz, start s, length s). Returns 16-bit mono samples."""
    end = max(start + length for _, start, length in notes)
    out = [0.0] * int(end * RATE)
    for freq, start, length in notes:
        first = int(start * RATE)
        for i in range(int(length * RATE)):
            t = i / RATE
            env = min(1.0, t / 0.008) * math.exp(-t * 5.0 / length)
            # a quieter octave above gives the tone a bell-like edge
            s = math.sin(2 * math.pi * freq * t) + 0.25 * math.sin(4 * math.pi * freq * t)
            out[first + i] += volume * env * s / 1.25
    return [max(-32767, min(32767, int(v * 32767))) for v in out]


def write_mp3(name, samples):
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "tone.wav")
        with wave.open(wav, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(struct.pack(f"<{len(samples)}h", *samples))
        subprocess.run(["lame", "--quiet", "-m", "m", "-b", "64", "--noreplaygain", wav, os.path.join(ROOT, "sounds", name)], check=True)


def badge(size=72):
    """A white ring on transparency (badges are shown as a mask, so only alpha counts)."""
    px = bytearray(size * size * 4)
    c = (size - 1) / 2
    for y in range(size):
        for x in range(size):
            d = math.hypot(x - c, y - c)
            alpha = max(0.0, min(1.0, size * 0.46 - d + 0.5)) * max(0.0, min(1.0, d - size * 0.16 + 0.5))
            i = (y * size + x) * 4
            px[i : i + 4] = bytes((255, 255, 255, int(alpha * 255)))
    with open(os.path.join(ROOT, "images", "badge.png"), "wb") as f:
        f.write(png_rgba.encode(size, size, px))


def main():
    os.makedirs(os.path.join(ROOT, "sounds"), exist_ok=True)
    write_mp3("notification.mp3", chime([(880.0, 0.0, 0.35), (1318.5, 0.12, 0.5)]))
    write_mp3("incoming-call.mp3", chime([(659.3, 0.0, 0.4), (830.6, 0.2, 0.4), (987.8, 0.4, 0.7)]))
    ring = []
    for k in range(2):
        ring += [(523.3, k * 1.0, 0.3), (659.3, k * 1.0 + 0.15, 0.45)]
    write_mp3("ringtone.mp3", chime(ring))
    for name in ("voice-join.mp3", "voice-leave.mp3"):
        open(os.path.join(ROOT, "sounds", name), "wb").close()
    badge()


if __name__ == "__main__":
    main()
