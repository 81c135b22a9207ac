#!/usr/bin/env python3
"""The sample episode's sound effects, synthesised with integer arithmetic only, so every run on every
machine writes the same bytes.

    synth.py OUTDIR [NAME...]   writes OUTDIR/NAME for each NAME of SOUNDS below, or all of them when no NAME
                                is given

The cutscenes' cues (ambient, machine, alarm, radio) are mono at 22050 Hz. ambient, machine and alarm are
16-bit PCM; radio is 8-bit mu-law (G.711), to show that the cue player takes compressed files too.
ambient.wav loops without a seam: every tone in it runs a whole number of cycles over the loop, and its noise
is filtered around the loop.

The game's sound effects (the rest, named by the engine's table of effects) are mono 16-bit PCM at 44100 Hz,
each at most 1.5 s, faded in and out, with their peaks at -1 dBFS and their RMS within 3 dB of each other.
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



# ---- The game's sound effects: 44100 Hz mono 16-bit, short, each shaped by its own envelope, faded in and
# out, and brought to one loudness by finish(). ----

FX_RATE = 44100
PEAK = 29204             # -1 dBFS
RMS_LOW = 5200           # the loudness band every effect ends in: -16.0 .. -13.0 dBFS, within 3 dB
RMS_HIGH = 7300


def fx_len(ms):
    return FX_RATE * ms // 1000


class Osc:
    """A phase accumulator over the sine table; step() takes the frequency in milli-Hz."""

    def __init__(self):
        self.phase = 0   # in 1/65536 of a table step

    def step(self, hz_milli):
        self.phase = (self.phase + hz_milli * PHASES * 65536 // (FX_RATE * 1000)) % (PHASES * 65536)
        return SINE[self.phase >> 16]

    def saw(self, hz_milli):
        self.step(hz_milli)
        return (self.phase * 2 * FULL // (PHASES * 65536)) - FULL


class LowPass:
    """One pole: a = 1..256, higher is brighter."""

    def __init__(self, a):
        self.a = a
        self.state = 0

    def run(self, x):
        self.state += (x - self.state) * self.a // 256
        return self.state


def decay(n, length, power=2):
    """256 at n = 0 falling to 0 at length, as (1 - n/length)^power."""
    if n >= length:
        return 0
    v = 256
    for _ in range(power):
        v = v * (length - n) // length
    return v


def sweep(n, length, start, end):
    """start .. end linearly over length samples."""
    return start + (end - start) * min(n, length) // length


def isqrt(v):
    r = 0
    bit = 1 << 62
    while bit > v:
        bit >>= 2
    while bit:
        if v >= r + bit:
            v -= r + bit
            r = (r >> 1) + bit
        else:
            r >>= 1
        bit >>= 2
    return r


def rms(samples):
    return isqrt(sum(v * v for v in samples) // len(samples))


def peak(samples):
    return max(abs(v) for v in samples)


def scaled(samples, to):
    p = peak(samples)
    return [v * to // p for v in samples]


def soft_clip(v, knee):
    """Passes |v| <= knee, bends what is above it toward 2 * knee."""
    a = -v if v < 0 else v
    if a > knee:
        a = knee + (a - knee) * knee // (a - knee + knee)
    return -a if v < 0 else a


def finish(samples):
    """Fades of 3 ms in and 12 ms out, then one loudness: the peak at -1 dBFS, and a sound whose RMS falls
    below the band driven harder into a soft clip (raising the RMS under the same peak), one that lies above
    it given a steeper tail, until its RMS is in the band."""
    n = len(samples)
    fade_in = fx_len(3)
    fade_out = fx_len(12)
    out = []
    for i, v in enumerate(samples):
        if i < fade_in:
            v = v * i // fade_in
        if n - 1 - i < fade_out:
            v = v * (n - 1 - i) // fade_out
        out.append(v)
    shaped = scaled(out, PEAK)
    drive = 256
    while rms(shaped) < RMS_LOW and drive < 256 * 64:
        drive = drive * 5 // 4
        knee = PEAK * 256 // drive
        shaped = scaled([soft_clip(v, knee) for v in out], PEAK)
    tail = 0
    while rms(shaped) > RMS_HIGH and tail < 8:
        tail += 1
        shaped = scaled([v * decay(i, n, tail) // 256 for i, v in enumerate(shaped)], PEAK)
    return [clip(v) for v in shaped]


def knife_swing():
    """A whoosh: noise through a filter that opens and closes, swelling and fading. 0.28 s."""
    length = fx_len(280)
    noise = Noise(101)
    lp = LowPass(20)
    lp2 = LowPass(20)
    out = []
    for n in range(length):
        lp.a = lp2.a = 8 + 60 * SINE[n * (PHASES // 2) // length] // FULL
        env = SINE[n * (PHASES // 2) // length] // 128
        out.append(lp2.run(lp.run(noise.next())) * env // 256)
    return finish(out)


def knife_hit():
    """A dull thud with a click on top: a sine dropping from 160 to 70 Hz. 0.22 s."""
    length = fx_len(220)
    osc = Osc()
    noise = Noise(202)
    out = []
    for n in range(length):
        body = osc.step(sweep(n, length, 160000, 70000)) * decay(n, length, 3) // 256
        click = noise.next() * decay(n, fx_len(15), 2) // 256
        out.append(body + click // 2)
    return finish(out)


def pistol():
    """A crack and a short boom: a noise burst over a 180 Hz body, falling fast. 0.35 s."""
    length = fx_len(350)
    osc = Osc()
    noise = Noise(303)
    lp = LowPass(90)
    out = []
    for n in range(length):
        crack = lp.run(noise.next()) * decay(n, fx_len(90), 2) // 256
        body = osc.step(sweep(n, length, 180000, 90000)) * decay(n, length, 3) // 256
        out.append(crack + body * 2 // 3)
    return finish(out)


def shotgun():
    """A heavier, darker blast than the pistol: lower noise, a 90 Hz body and a longer tail. 0.6 s."""
    length = fx_len(600)
    osc = Osc()
    noise = Noise(404)
    lp = LowPass(40)
    out = []
    for n in range(length):
        blast = lp.run(noise.next()) * decay(n, fx_len(250), 2) // 256
        body = osc.step(sweep(n, length, 110000, 45000)) * decay(n, length, 2) // 256
        out.append(blast + body // 2)
    return finish(out)


def dry_fire():
    """Two small metallic clicks. 0.12 s."""
    length = fx_len(120)
    osc = Osc()
    out = []
    for n in range(length):
        t = n if n < fx_len(50) else n - fx_len(50)
        out.append(osc.step(3100000) * decay(t, fx_len(25), 2) // 256)
    return finish(out)


def door_open():
    """A motor rising in pitch with a rattle, sliding the door open. 0.8 s."""
    length = fx_len(800)
    osc = Osc()
    noise = Noise(505)
    lp = LowPass(30)
    out = []
    for n in range(length):
        saw = osc.saw(sweep(n, length, 70000, 120000))
        rattle = lp.run(noise.next()) * (1 + (osc.phase >> 28)) // 3
        out.append((saw // 2 + rattle) * min(256, 256 * n // fx_len(60) + 1) // 256)
    return finish(out)


def door_close():
    """The motor falling in pitch, and a clunk as the door shuts. 0.7 s."""
    length = fx_len(700)
    stop = fx_len(520)
    osc = Osc()
    thud = Osc()
    noise = Noise(606)
    lp = LowPass(30)
    out = []
    for n in range(length):
        v = 0
        if n < stop:
            v = (osc.saw(sweep(n, stop, 120000, 70000)) // 2 + lp.run(noise.next()) // 3) * 3 // 4
        else:
            t = n - stop
            v = (thud.step(60000) + noise.next() // 4) * decay(t, length - stop, 2) // 256
        out.append(v)
    return finish(out)


def switch():
    """A lever's clack: a click, then a short 1.2 kHz ring. 0.16 s."""
    length = fx_len(160)
    osc = Osc()
    noise = Noise(707)
    out = []
    for n in range(length):
        click = noise.next() * decay(n, fx_len(8), 1) // 256
        ring = osc.step(1200000) * decay(n, length, 3) // 256
        out.append(click // 2 + ring)
    return finish(out)


def pickup_health():
    """Three rising notes (C, E, G) of a soft square-ish tone. 0.42 s."""
    length = fx_len(420)
    note = length // 3
    notes = [523251, 659255, 783991]
    osc = Osc()
    out = []
    for n in range(length):
        k = n % note
        hz = notes[n // note] if n // note < 3 else notes[2]
        v = osc.step(hz)
        v = v + SINE[(osc.phase * 3 >> 16) % PHASES] // 4
        out.append(v * decay(k, note, 1) // 256)
    return finish(out)


def pickup_ammo():
    """A clink of metal: two inharmonic partials, twice. 0.3 s."""
    length = fx_len(300)
    a = Osc()
    b = Osc()
    out = []
    for n in range(length):
        t = n if n < fx_len(90) else n - fx_len(90)
        v = a.step(1530000) + b.step(2410000) * 2 // 3
        out.append(v * decay(t, fx_len(120), 2) // 256)
    return finish(out)


def pickup_key():
    """A bright bell of two high notes. 0.6 s."""
    length = fx_len(600)
    second = fx_len(150)
    a = Osc()
    b = Osc()
    out = []
    for n in range(length):
        hz = 1318510 if n < second else 1975533
        t = n if n < second else n - second
        v = a.step(hz) + b.step(hz * 27 // 10) // 3
        out.append(v * decay(t, length - second if n >= second else second, 2) // 256)
    return finish(out)


def enemy_wake():
    """A growl rising as something notices you: a buzzing 85..130 Hz sawtooth with a tremble. 0.7 s."""
    length = fx_len(700)
    osc = Osc()
    lfo = Osc()
    lp = LowPass(60)
    out = []
    for n in range(length):
        hz = sweep(n, length, 85000, 130000) + lfo.step(7000) * 6 // 32
        v = lp.run(osc.saw(hz))
        env = min(256, 256 * n // fx_len(150) + 1) * decay(n, length, 1) // 256
        out.append(v * env // 256)
    return finish(out)


def enemy_hurt():
    """A short yelp falling from 700 to 300 Hz. 0.25 s."""
    length = fx_len(250)
    osc = Osc()
    out = []
    for n in range(length):
        v = osc.step(sweep(n, length, 700000, 300000))
        v = v + SINE[(osc.phase * 2 >> 16) % PHASES] // 3
        out.append(v * decay(n, length, 1) // 256)
    return finish(out)


def enemy_die():
    """A long falling groan, 220 down to 50 Hz, with a rough edge. 1.0 s."""
    length = fx_len(1000)
    osc = Osc()
    noise = Noise(808)
    lp = LowPass(50)
    out = []
    for n in range(length):
        v = osc.saw(sweep(n, length, 220000, 50000)) + lp.run(noise.next()) // 3
        out.append(v * decay(n, length, 1) // 256)
    return finish(out)


def explosion():
    """A deep blast: low-passed noise with a long rumbling tail. 1.2 s."""
    length = fx_len(1200)
    noise = Noise(909)
    lp = LowPass(24)
    lp2 = LowPass(24)
    osc = Osc()
    out = []
    for n in range(length):
        rumble = lp2.run(lp.run(noise.next())) * 3
        boom = osc.step(sweep(n, fx_len(300), 70000, 35000)) * decay(n, fx_len(300), 2) // 256
        out.append((rumble + boom) * decay(n, length, 2) // 256)
    return finish(out)


def player_hurt():
    """A grunt: a short, rough 140 Hz tone. 0.3 s."""
    length = fx_len(300)
    osc = Osc()
    lp = LowPass(80)
    out = []
    for n in range(length):
        v = osc.step(sweep(n, length, 150000, 120000))
        v = lp.run(clip(v * 3))  # a squared-off sine
        out.append(v * decay(n, length, 1) // 256)
    return finish(out)


def player_die():
    """A long cry falling from 330 to 80 Hz with a slowing tremble. 1.3 s."""
    length = fx_len(1300)
    osc = Osc()
    lfo = Osc()
    out = []
    for n in range(length):
        hz = sweep(n, length, 330000, 80000) + lfo.step(sweep(n, length, 9000, 3000)) * 10 // 32
        v = osc.step(hz) + SINE[(osc.phase * 2 >> 16) % PHASES] // 2
        out.append(v * decay(n, length, 1) // 256)
    return finish(out)


def portal():
    """A shimmering sweep upward, 200 to 1600 Hz, with a fast tremolo. 0.9 s."""
    length = fx_len(900)
    osc = Osc()
    shimmer = Osc()
    trem = Osc()
    out = []
    for n in range(length):
        hz = sweep(n, length, 200000, 1600000)
        v = osc.step(hz) + shimmer.step(hz * 3 // 2) // 2
        t = 192 + trem.step(14000) // 512
        env = min(256, 256 * n // fx_len(200) + 1) * decay(n, length, 1) // 256
        out.append(v * t // 256 * env // 256)
    return finish(out)


def wav_fx(samples):
    data = struct.pack("<%dh" % len(samples), *samples)
    fmt = struct.pack("<HHIIHH", 1, 1, FX_RATE, FX_RATE * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


# name: (samples, encoding)
SOUNDS = {
    "ambient.wav": (ambient, wav_pcm16),
    "machine.wav": (door, wav_pcm16),
    "alarm.wav": (alarm, wav_pcm16),
    "radio.wav": (pickup, wav_mulaw),
    "knife_swing.wav": (knife_swing, wav_fx),
    "knife_hit.wav": (knife_hit, wav_fx),
    "pistol.wav": (pistol, wav_fx),
    "shotgun.wav": (shotgun, wav_fx),
    "dry_fire.wav": (dry_fire, wav_fx),
    "door_open.wav": (door_open, wav_fx),
    "door_close.wav": (door_close, wav_fx),
    "switch.wav": (switch, wav_fx),
    "pickup_health.wav": (pickup_health, wav_fx),
    "pickup_ammo.wav": (pickup_ammo, wav_fx),
    "pickup_key.wav": (pickup_key, wav_fx),
    "enemy_wake.wav": (enemy_wake, wav_fx),
    "enemy_hurt.wav": (enemy_hurt, wav_fx),
    "enemy_die.wav": (enemy_die, wav_fx),
    "explosion.wav": (explosion, wav_fx),
    "player_hurt.wav": (player_hurt, wav_fx),
    "player_die.wav": (player_die, wav_fx),
    "portal.wav": (portal, wav_fx),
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
