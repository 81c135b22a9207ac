#!/usr/bin/env python3
"""The sample episode's sound effects, synthesised with integer arithmetic only, so every run on every
machine writes the same bytes.

    synth.py OUTDIR [NAME...]   writes OUTDIR/NAME for each NAME (ambient.wav, machine.wav, alarm.wav,
                                radio.wav), or all of them when no NAME is given

Mono, 22050 Hz. ambient, machine and alarm are 16-bit PCM; radio is 8-bit mu-law (G.711), to show that the
game's sound loader takes compressed files too. ambient.wav loops without a seam: every tone in it runs a
whole number of cycles over the loop, and its noise is filtered around the loop.
"""
import os
import struct
import sys

RATE = 22050
PHASES = 4096            # one cycle of the sine table
FULL = 32767


def bhaskara_sine_table():
    """Sine, one cycle over PHASES steps, scaled to +-FULL (Bhaskara's rational approximation)."""
    half = PHASES // 2
    table = []
    for i in range(PHASES):
        p = i % half
        value = 16 * p * (half - p) * FULL // (5 * half * half - 4 * p * (half - p))
        table.append(value if i < half else -value)
    return table


SINE = bhaskara_sine_table()


def sine(cycles, n, length):
    """The sine after n samples of a tone running `cycles` whole cycles over `length` samples."""
    return SINE[(cycles * n * PHASES // length) % PHASES]


def tone(hz_milli, n):
    """A free-running sine of hz_milli / 1000 Hz at sample n."""
    return SINE[(hz_milli * n * PHASES // (RATE * 1000)) % PHASES]


class Noise:
    """A 32-bit linear congruential generator; next() gives -FULL..FULL."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return (self.state >> 16) - 32768


def clip(v):
    return -32768 if v < -32768 else (32767 if v > 32767 else v)


def ramp(n, start, length):
    """0..256 over `length` samples from `start`."""
    if n <= start:
        return 0
    if n >= start + length:
        return 256
    return (n - start) * 256 // length


def ambient():
    """A low hum of machinery with a slow swell and a breath of air, four seconds, seamless as a loop."""
    length = 4 * RATE
    noise = Noise(12345)
    raw = [noise.next() for _ in range(length)]
    # A one-pole low-pass run twice around the loop: the second pass starts where the first one ended, so
    # the filtered noise joins itself at the seam.
    state = 0
    air = [0] * length
    for _ in range(2):
        for n in range(length):
            state += (raw[n] - state) // 24
            air[n] = state
    out = []
    for n in range(length):
        swell = 192 + sine(2, n, length) // 512             # 128..256, two swells per loop
        hum = (sine(220, n, length) * 5 + sine(440, n, length) * 2 + sine(331, n, length) * 2) // 16
        beat = sine(221, n, length) // 8                    # beats against the hum once a second
        v = (hum + beat) * swell // 256 + air[n] // 2
        out.append(clip(v * 3 // 5))
    return out


def door():
    """A heavy door on a motor: a rising grinding hum, rattle, and a clunk as it stops. 1.2 seconds."""
    length = RATE * 6 // 5
    stop = RATE
    noise = Noise(777)
    out = []
    phase = 0
    for n in range(length):
        # The motor's pitch rises from 60 to 90 Hz until the stop (a sawtooth, phase in 1/65536 cycles).
        hz = 60 + 30 * min(n, stop) // stop
        phase = (phase + hz * 65536 // RATE) & 0xFFFF
        saw = (phase - 32768) // 2
        rattle = noise.next() * (1 + (phase >> 14)) // 12
        motor = (saw + rattle) * ramp(n, 0, RATE // 20) // 256
        if n >= stop:
            motor = motor * max(0, 256 - (n - stop) * 256 // (RATE // 20)) // 256
        clunk = 0
        if n >= stop:
            t = n - stop
            decay = max(0, 256 - t * 256 // (length - stop))
            clunk = (tone(55000, t) + noise.next() // 3) * decay * decay // 65536
        out.append(clip(motor * 2 // 5 + clunk * 2 // 5))
    return out


def alarm():
    """A two-tone alarm: four alternating notes of 880 and 660 Hz with a bright overtone. 1.6 seconds."""
    length = RATE * 8 // 5
    note = length // 4
    out = []
    for n in range(length):
        k = n % note
        hz = 880000 if (n // note) % 2 == 0 else 660000
        body = tone(hz, n) + tone(hz * 2, n) // 3 + tone(hz * 3, n) // 5
        env = ramp(k, 0, RATE // 100) * max(0, 256 - ramp(k, note - RATE // 25, RATE // 25)) // 256
        out.append(clip(body * env // 256 * 2 // 5))
    return out


def pickup():
    """A short rising chirp for picking things up. 0.35 seconds."""
    length = RATE * 7 // 20
    out = []
    phase = 0
    for n in range(length):
        hz = 600 + 1200 * n // length
        phase = (phase + hz * PHASES * 256 // RATE) % (PHASES * 256)
        v = SINE[phase // 256] + SINE[(phase * 2 // 256) % PHASES] // 4
        env = ramp(n, 0, RATE // 200) * (256 - n * 256 // length) // 256
        out.append(clip(v * env // 256 * 3 // 5))
    return out


def mulaw_byte(sample):
    """One 16-bit sample as a G.711 mu-law byte."""
    sign = 0x80 if sample < 0 else 0
    magnitude = min(-sample if sample < 0 else sample, 32635) + 0x84
    exponent = max(0, min(7, magnitude.bit_length() - 8))
    mantissa = (magnitude >> (exponent + 3)) & 0x0F
    return ~(sign | (exponent << 4) | mantissa) & 0xFF


def wav_pcm16(samples):
    data = struct.pack("<%dh" % len(samples), *samples)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def wav_mulaw(samples):
    data = bytes(mulaw_byte(s) for s in samples)
    fmt = struct.pack("<HHIIHHH", 7, 1, RATE, RATE, 1, 8, 0)
    fact = struct.pack("<I", len(samples))
    body = (b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" + struct.pack("<I", len(fact)) + fact
            + b"data" + struct.pack("<I", len(data)) + data)
    if len(data) % 2:
        body += b"\0"  # chunks are padded to an even length
    return b"RIFF" + struct.pack("<I", len(body)) + body


# name: (samples, encoding)
SOUNDS = {
    "ambient.wav": (ambient, wav_pcm16),
    "machine.wav": (door, wav_pcm16),
    "alarm.wav": (alarm, wav_pcm16),
    "radio.wav": (pickup, wav_mulaw),
}


def main(argv):
    if len(argv) < 2 or argv[1].startswith("-"):
        sys.stderr.write("usage: synth.py OUTDIR [NAME...]\n")
        return 2
    names = argv[2:] or list(SOUNDS)
    for name in names:
        if name not in SOUNDS:
            sys.stderr.write("synth.py: no sound called %s (there are %s)\n" % (name, ", ".join(SOUNDS)))
            return 1
    os.makedirs(argv[1], exist_ok=True)
    for name in names:
        make, encode = SOUNDS[name]
        with open(os.path.join(argv[1], name), "wb") as f:
            f.write(encode(make()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
