#!/usr/bin/env python3
"""Synthesises the game's sound effects into data/sounds/ as Ogg Vorbis.

    tools/make_sounds.py            # rewrites every file in data/sounds/
    tools/make_sounds.py --list     # names, lengths and sizes, writes nothing

Everything is made here from oscillators, noise and envelopes, with a fixed seed, so a run
gives the same files. Everything is rendered mono at 22050 Hz and encoded with oggenc (Debian:
vorbis-tools) with a fixed serial number at Vorbis quality 0 (plain synthesised tones lose
nothing audible there, and Ogg is a quarter of WAV's size or less once the web build
compresses both); each stays under 30 KB. A sound's id in the game is its file name without
the extension; a WAV or Ogg left from older runs under an id made here or by the game's own
synthesiser is removed, since two files of one id stop the game's start. The music is not
made here: the game synthesizes it from its score, data/music/music_loop.json.
"""

import argparse
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 22050
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "data", "sounds")
EFFECT_LIMIT = 30 * 1024
EFFECT_QUALITY = 0
# Ids the game makes itself from data/music/ scores: an old file under one is removed.
SYNTHESIZED = ["music_loop"]


def note(name):
    """Frequency of a note such as "C5" or "F#4" (A4 = 440 Hz)."""
    steps = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semis = steps[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        semis, rest = semis + 1, rest[1:]
    elif rest.startswith("b"):
        semis, rest = semis - 1, rest[1:]
    semis += (int(rest) - 4) * 12
    return 440.0 * 2 ** (semis / 12)


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def mix_into(buf, part, at_seconds, gain=1.0):
    start = int(at_seconds * RATE)
    for i, v in enumerate(part[:max(0, len(buf) - start)]):
        buf[start + i] += v * gain


def envelope(i, attack, decay):
    """Quick linear attack, then exponential decay (seconds to fall to about 1/e)."""
    t = i / RATE
    if t < attack:
        return t / attack
    return math.exp(-(t - attack) / decay)


def tone(freq, seconds, attack=0.005, decay=0.15, partials=((1, 1.0),), bend=0.0):
    """Sum of sine partials (ratio, level); `bend` glides the pitch by that many octaves."""
    n = int(seconds * RATE)
    out = []
    phases = [0.0] * len(partials)
    for i in range(n):
        f = freq * 2 ** (bend * i / max(n - 1, 1))
        env = envelope(i, attack, decay)
        v = 0.0
        for k, (ratio, level) in enumerate(partials):
            phases[k] += 2 * math.pi * f * ratio / RATE
            # Higher partials fade sooner, as a struck thing does.
            v += level * math.sin(phases[k]) * math.exp(-(ratio - 1) * i / RATE * 6)
        out.append(v * env)
    return out


BELL = ((1, 1.0), (2.0, 0.35), (2.76, 0.25), (5.4, 0.08))
SOFT = ((1, 1.0), (2, 0.25), (3, 0.08))
REED = ((1, 1.0), (2, 0.5), (3, 0.33), (4, 0.25), (5, 0.2))


def noise(seconds, rng, cutoff_from, cutoff_to, attack, decay):
    """Low-passed noise whose cutoff sweeps: a swoosh."""
    n = int(seconds * RATE)
    out, y = [], 0.0
    for i in range(n):
        c = cutoff_from + (cutoff_to - cutoff_from) * i / max(n - 1, 1)
        a = 1 - math.exp(-2 * math.pi * c / RATE)
        y += a * (rng.uniform(-1, 1) - y)
        out.append(y * envelope(i, attack, decay))
    return out


def lowpass(samples, cutoff):
    a = 1 - math.exp(-2 * math.pi * cutoff / RATE)
    out, y = [], 0.0
    for v in samples:
        y += a * (v - y)
        out.append(y)
    return out


def normalise(samples, peak=0.8, fade=0.01):
    top = max(abs(v) for v in samples) or 1.0
    out = [v * peak / top for v in samples]
    tail = int(fade * RATE)
    for i in range(min(tail, len(out))):
        out[-1 - i] *= i / tail
    return out


# --- the effects ---------------------------------------------------------------------------


def button_press(rng):
    return tone(note("A5"), 0.09, attack=0.002, decay=0.025, partials=SOFT, bend=-0.4)


def page_swipe(rng):
    return noise(0.28, rng, 600, 5000, attack=0.09, decay=0.06)


def profile_reveal(rng):
    buf = silence(0.62)
    for k, n in enumerate(["C6", "E6", "G6", "C7"]):
        mix_into(buf, tone(note(n), 0.45, decay=0.12, partials=BELL), k * 0.06, 0.6)
    return buf


def house_choice(rng):
    buf = silence(0.6)
    mix_into(buf, tone(note("G5"), 0.5, decay=0.14, partials=BELL), 0.0, 0.7)
    mix_into(buf, tone(note("C6"), 0.5, decay=0.2, partials=BELL), 0.12, 0.8)
    return buf


def dialogue_right(rng):
    buf = silence(0.45)
    mix_into(buf, tone(note("E5"), 0.3, decay=0.1, partials=SOFT), 0.0, 0.7)
    mix_into(buf, tone(note("B5"), 0.35, decay=0.14, partials=SOFT), 0.08, 0.8)
    return buf


def dialogue_wrong(rng):
    buf = silence(0.45)
    mix_into(buf, lowpass(tone(note("D4"), 0.2, decay=0.12, partials=REED), 1500), 0.0, 0.7)
    mix_into(buf, lowpass(tone(note("A3"), 0.3, decay=0.14, partials=REED, bend=-0.08), 1200),
             0.14, 0.8)
    return buf


def reaction_happy(rng):
    buf = silence(0.55)
    for k, n in enumerate(["C5", "E5", "G5"]):
        mix_into(buf, tone(note(n), 0.3, decay=0.1, partials=SOFT, bend=0.05), k * 0.08, 0.6)
    mix_into(buf, tone(note("C6"), 0.3, decay=0.12, partials=BELL), 0.24, 0.5)
    return buf


def reaction_angry(rng):
    buf = silence(0.55)
    grumble = tone(note("E3"), 0.5, attack=0.03, decay=0.2, partials=REED, bend=-0.25)
    # A slow wobble makes it a grumble rather than a horn.
    grumble = [v * (0.75 + 0.25 * math.sin(2 * math.pi * 14 * i / RATE)) for i, v in enumerate(grumble)]
    mix_into(buf, lowpass(grumble, 900), 0.0)
    return buf


def cart_add(rng):
    return tone(note("C5"), 0.14, attack=0.003, decay=0.05, partials=SOFT, bend=0.7)


def cart_remove(rng):
    return tone(note("G5"), 0.14, attack=0.003, decay=0.05, partials=SOFT, bend=-0.7)


def checkout(rng):
    buf = silence(0.62)
    mix_into(buf, noise(0.06, rng, 3000, 1500, attack=0.002, decay=0.02), 0.0, 0.6)
    mix_into(buf, tone(note("E6"), 0.5, decay=0.12, partials=BELL), 0.05, 0.7)
    mix_into(buf, tone(note("A6"), 0.5, decay=0.18, partials=BELL), 0.13, 0.8)
    return buf


def rewards(rng):
    buf = silence(0.65)
    for k, n in enumerate(["C5", "E5", "G5"]):
        mix_into(buf, tone(note(n), 0.2, decay=0.08, partials=SOFT), k * 0.07, 0.5)
    for n in ["C5", "E5", "G5", "C6"]:
        mix_into(buf, tone(note(n), 0.44, attack=0.01, decay=0.25, partials=SOFT), 0.21, 0.35)
    return buf


def denied(rng):
    """A soft double knock, low and short: no, but not a scolding."""
    buf = silence(0.3)
    for k, n in enumerate(["E4", "C4"]):
        mix_into(buf, lowpass(tone(note(n), 0.12, attack=0.002, decay=0.04, partials=REED), 1400),
                 k * 0.1, 0.8)
    return buf


def chat_pop(rng):
    """A small bubble popping into the conversation."""
    return tone(note("E6"), 0.08, attack=0.002, decay=0.02, partials=SOFT, bend=0.5)


def camera_whoosh(rng):
    """Air moving past the lens, as the view cuts to the next place."""
    return lowpass(noise(0.5, rng, 300, 1800, attack=0.2, decay=0.12), 2500)


def sale(rng):
    """The sale: a till's ring, then coins and a bright chord."""
    buf = silence(1.1)
    mix_into(buf, noise(0.05, rng, 4000, 2000, attack=0.002, decay=0.015), 0.0, 0.5)
    mix_into(buf, tone(note("B6"), 0.6, attack=0.002, decay=0.25, partials=BELL), 0.02, 0.7)
    mix_into(buf, tone(note("E7"), 0.6, attack=0.002, decay=0.3, partials=BELL), 0.1, 0.6)
    for k in range(6):
        mix_into(buf, tone(note(rng.choice(["C7", "D7", "E7", "G7"])), 0.2, attack=0.001,
                           decay=0.05, partials=BELL), 0.22 + k * 0.06 + rng.uniform(0, 0.03), 0.25)
    for n in ["C5", "E5", "G5", "C6"]:
        mix_into(buf, tone(note(n), 0.7, attack=0.01, decay=0.3, partials=SOFT), 0.3, 0.3)
    return buf


def deal(rng):
    """The deal is sealed: a bright rising pair over a warm chord."""
    buf = silence(0.8)
    mix_into(buf, tone(note("G5"), 0.3, attack=0.004, decay=0.1, partials=BELL), 0.0, 0.6)
    mix_into(buf, tone(note("C6"), 0.6, attack=0.004, decay=0.22, partials=BELL), 0.11, 0.75)
    for n in ["C5", "E5", "G5"]:
        mix_into(buf, tone(note(n), 0.6, attack=0.02, decay=0.25, partials=SOFT), 0.11, 0.3)
    return buf


EFFECTS = [button_press, page_swipe, profile_reveal, house_choice, dialogue_right,
           dialogue_wrong, reaction_happy, reaction_angry, cart_add, cart_remove, checkout,
           rewards, denied, chat_pop, camera_whoosh, sale, deal]
# Peak level of each effect: the frequent small ones sit under the moments that matter.
PEAKS = {"button_press": 0.45, "page_swipe": 0.4, "cart_add": 0.55, "cart_remove": 0.55,
         "denied": 0.5, "chat_pop": 0.35, "camera_whoosh": 0.3}


# --- files ---------------------------------------------------------------------------------


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, v)) * 32767)) for v in samples))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--list", action="store_true", help="describe the sounds, write nothing")
    args = ap.parse_args()
    os.makedirs(OUT, exist_ok=True)
    rng = random.Random(20261224)
    total = 0
    if not shutil.which("oggenc"):
        sys.exit("oggenc is missing: apt-get install vorbis-tools")
    with tempfile.TemporaryDirectory() as tmp:
        sounds = [(make.__name__, normalise(make(rng), peak=PEAKS.get(make.__name__, 0.8)),
                   EFFECT_QUALITY, EFFECT_LIMIT) for make in EFFECTS]
        for name in SYNTHESIZED:
            for ext in (".ogg", ".wav"):
                stale = os.path.join(OUT, name + ext)
                if not args.list and os.path.exists(stale):
                    os.remove(stale)
        for name, samples, quality, limit in sounds:
            # --list encodes into the scratch folder to tell the sizes.
            path = os.path.join(tmp if args.list else OUT, name + ".ogg")
            wav = os.path.join(tmp, name + ".wav")
            write_wav(wav, samples)
            subprocess.run(["oggenc", "--quiet", "-q", str(quality), "--serial", "20261224",
                            "-o", path, wav], check=True)
            size = os.path.getsize(path)
            if size > limit:
                sys.exit(f"{name}: {size} bytes, over the {limit} byte limit")
            stale = os.path.join(OUT, name + ".wav")
            if not args.list and os.path.exists(stale):
                os.remove(stale)
            total += size
            print(f"{name:16} {len(samples) / RATE:5.2f} s {size:7d} bytes")
    print(f"{'total':16} {total:15d} bytes")


if __name__ == "__main__":
    main()
