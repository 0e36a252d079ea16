#!/usr/bin/python3
"""Writes the program's short sounds into resources/sounds/ (16-bit mono WAV, 22.05 kHz).

Every sound is synthesised here from sine tones and seeded noise, so the files can be rebuilt at any
time: tools/make_sounds.py [output folder]
"""
import math
import random
import struct
import sys
import wave
from pathlib import Path

RATE = 22050


def tone(freq, seconds, volume=0.5, attack=0.01, decay=6.0, harmonics=(1.0, 0.3, 0.1)):
    n = int(seconds * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / attack) * math.exp(-decay * t)
        v = sum(a * math.sin(2 * math.pi * freq * (k + 1) * t) for k, a in enumerate(harmonics))
        out.append(volume * env * v / sum(harmonics))
    return out


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def noise_burst(seconds, volume, seed, smooth=0.6, decay=60.0):
    rng = random.Random(seed)
    out, last = [], 0.0
    for i in range(int(seconds * RATE)):
        last = smooth * last + (1 - smooth) * rng.uniform(-1, 1)
        out.append(volume * last * math.exp(-decay * i / RATE))
    return out


def buzz(freq, seconds, volume):
    out = []
    for i in range(int(seconds * RATE)):
        t = i / RATE
        saw = 2 * ((freq * t) % 1.0) - 1
        gate = 1.0 if (t * 8) % 1.0 < 0.7 else 0.0
        fade = min(1.0, t / 0.02, (seconds - t) / 0.05)
        out.append(volume * saw * gate * max(fade, 0.0))
    return out


def write(path, samples):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples))


def sounds():
    return {
        # Before a spoken announcement: two bell notes.
        "announce": tone(880, 0.22) + tone(1318.5, 0.45),
        # Acquisition of signal: rising notes; loss of signal: the same falling.
        "AOS": tone(659.3, 0.15, decay=10) + tone(784, 0.15, decay=10) + tone(1046.5, 0.4),
        "LOS": tone(1046.5, 0.15, decay=10) + tone(784, 0.15, decay=10) + tone(523.3, 0.5),
        # The rotor is being turned towards the rising satellite.
        "rotor": buzz(110, 0.6, 0.25),
        # The rotor is parked.
        "g": tone(392, 0.8, decay=4, harmonics=(1.0, 0.5, 0.25, 0.12)),
        # Snapshot written.
        "camera_shutter": noise_burst(0.05, 0.8, 7) + silence(0.06) + noise_burst(0.08, 0.6, 11, decay=40),
        # A callsign lookup.
        "lookup": noise_burst(0.02, 0.5, 3, smooth=0.2, decay=200),
    }


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "resources" / "sounds"
    folder.mkdir(parents=True, exist_ok=True)
    for name, samples in sounds().items():
        write(folder / f"{name}.wav", samples)
        print(f"{folder / name}.wav: {len(samples) / RATE:.2f} s")


if __name__ == "__main__":
    main()
