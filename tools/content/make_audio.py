#!/usr/bin/env python3
"""Synthesises the game's packaged sounds: the sound-effect clips of the
sound table, the home, run, outro and ambience music, the splash jingle,
the sound table asset and the audio manager template.

Everything is made from plain waveforms, noise and envelopes with a fixed
seed, so a run writes the same files every time. Clips are 16-bit mono WAV
at 22050 Hz.

    python3 tools/content/make_audio.py [content folder]
"""

import json
import math
import os
import random
import struct
import sys
import wave

RATE = 22050
ROOT = "Korvan"
AUDIO = ROOT + "/Base/Audio"


# --- building blocks ---------------------------------------------------------

def silence(seconds):
    return [0.0] * int(seconds * RATE)


def tone(freq, seconds, shape="sine", glide_to=None, vibrato=0.0, vibrato_rate=6.0, phase=0.0):
    """A waveform whose frequency may glide linearly and wobble."""
    n = int(seconds * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        f = freq if glide_to is None else freq + (glide_to - freq) * (i / max(1, n - 1))
        if vibrato:
            f *= 1.0 + vibrato * math.sin(2 * math.pi * vibrato_rate * t)
        phase += f / RATE
        p = phase % 1.0
        if shape == "sine":
            v = math.sin(2 * math.pi * p)
        elif shape == "square":
            v = 1.0 if p < 0.5 else -1.0
        elif shape == "saw":
            v = 2.0 * p - 1.0
        elif shape == "triangle":
            v = 4.0 * abs(p - 0.5) - 1.0
        else:
            raise ValueError(shape)
        out.append(v)
    return out


def noise(seconds, rng, smooth=0.0):
    """White noise, optionally low-passed by a one-pole filter (smooth 0..1)."""
    out = []
    last = 0.0
    for _ in range(int(seconds * RATE)):
        v = rng.uniform(-1.0, 1.0)
        last = last * smooth + v * (1.0 - smooth)
        out.append(last)
    if smooth > 0.0:
        peak = max(1e-9, max(abs(v) for v in out))
        out = [v / peak for v in out]
    return out


def envelope(samples, attack=0.005, release=None, decay=None):
    """Linear attack, then either an exponential decay (time constant in
    seconds) or a linear release over the last `release` seconds."""
    n = len(samples)
    a = max(1, int(attack * RATE))
    out = []
    for i, v in enumerate(samples):
        g = min(1.0, i / a)
        if decay is not None:
            g *= math.exp(-(i / RATE) / decay)
        if release is not None:
            r = max(1, int(release * RATE))
            if i > n - r:
                g *= max(0.0, (n - i) / r)
        out.append(v * g)
    return out


def mix(*tracks):
    n = max(len(t) for t in tracks)
    out = [0.0] * n
    for t in tracks:
        for i, v in enumerate(t):
            out[i] += v
    return out


def gain(samples, g):
    return [v * g for v in samples]


def concat(*parts):
    out = []
    for p in parts:
        out.extend(p)
    return out


def place(track, samples, at_seconds):
    """Adds samples into track at a time, growing it when needed."""
    start = int(at_seconds * RATE)
    if len(track) < start + len(samples):
        track.extend([0.0] * (start + len(samples) - len(track)))
    for i, v in enumerate(samples):
        track[start + i] += v


def normalise(samples, peak=0.8):
    top = max(1e-9, max(abs(v) for v in samples))
    return [v * peak / top for v in samples]


def note(name):
    """Frequency of a note name such as "A4" or "C#3"."""
    names = {"C": -9, "C#": -8, "D": -7, "D#": -6, "E": -5, "F": -4, "F#": -3, "G": -2, "G#": -1, "A": 0,
             "A#": 1, "B": 2}
    pitch, octave = name[:-1], int(name[-1])
    return 440.0 * 2 ** ((names[pitch] + 12 * (octave - 4)) / 12.0)


def write_wav(path, samples):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    frames = b"".join(struct.pack("<h", max(-32768, min(32767, int(round(v * 32767))))) for v in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


# --- sound effects -----------------------------------------------------------

def blip(f0, f1, seconds, shape="square", level=0.5):
    return gain(envelope(tone(f0, seconds, shape, glide_to=f1), release=seconds * 0.6), level)


def two_note(f0, f1, each, shape="triangle"):
    return concat(envelope(tone(f0, each, shape), release=each * 0.5),
                  envelope(tone(f1, each * 1.5, shape), release=each))


def arpeggio(notes, each, shape="triangle", tail=0.15):
    out = []
    for i, n in enumerate(notes):
        place(out, envelope(tone(note(n), each + tail, shape), decay=(each + tail) * 0.5), i * each)
    return out


def whoosh(rng, seconds, rising):
    base = noise(seconds, rng, smooth=0.85)
    n = len(base)
    out = []
    for i, v in enumerate(base):
        x = i / max(1, n - 1)
        shape = math.sin(math.pi * x) ** 2
        bright = x if rising else 1.0 - x
        out.append(v * shape * (0.4 + 0.6 * bright))
    return out


def impact(rng, seconds, body_freq, noise_level, smooth):
    thump = envelope(tone(body_freq, seconds, "sine", glide_to=body_freq * 0.5), decay=seconds * 0.25)
    burst = envelope(noise(seconds, rng, smooth=smooth), decay=seconds * 0.2)
    return mix(thump, gain(burst, noise_level))


def voice(f0, f1, seconds, vibrato, rng, rough=0.15):
    body = tone(f0, seconds, "saw", glide_to=f1, vibrato=vibrato, vibrato_rate=7.0)
    breath = noise(seconds, rng, smooth=0.6)
    return envelope(mix(gain(body, 0.6), gain(breath, rough)), attack=0.02, release=seconds * 0.4)


def metal_ring(seconds, base):
    partials = [1.0, 2.76, 5.40, 8.93]
    out = mix(*[gain(tone(base * p, seconds, "sine"), 1.0 / (k + 1)) for k, p in enumerate(partials)])
    return envelope(out, attack=0.001, decay=seconds * 0.3)


def make_effects(rng):
    """The clips of every table sound, by name; several variants for some."""
    fx = {}
    fx["UI_Button_Forward"] = [blip(600, 1100, 0.08)]
    fx["UI_Button_Back"] = [blip(900, 450, 0.08)]
    fx["UI_Error"] = [concat(blip(160, 150, 0.09, "square", 0.5), silence(0.04), blip(160, 140, 0.12, "square", 0.5))]
    fx["UI_Click"] = [envelope(noise(0.025, rng, smooth=0.3), decay=0.006)]
    fx["UI_Select"] = [two_note(note("E5"), note("B5"), 0.06)]
    fx["UI_WooshIn"] = [whoosh(rng, 0.3, rising=True)]
    fx["UI_WooshOut"] = [whoosh(rng, 0.3, rising=False)]
    fx["UI_ToggleOn"] = [two_note(note("C5"), note("G5"), 0.05, "square")]
    fx["UI_ToggleOff"] = [two_note(note("G5"), note("C5"), 0.05, "square")]
    fx["Crash"] = [impact(rng, 0.6, 90, 0.9, 0.5), impact(rng, 0.55, 70, 1.0, 0.4)]
    fx["PlayerScream"] = [voice(520, 380, 0.6, 0.03, rng), voice(600, 420, 0.55, 0.04, rng)]
    fx["PlayerHurtLight"] = [voice(260, 200, 0.18, 0.0, rng, 0.3), voice(240, 190, 0.16, 0.0, rng, 0.3)]
    fx["PlayerHurtHeavy"] = [voice(220, 150, 0.35, 0.02, rng, 0.35), voice(200, 140, 0.32, 0.02, rng, 0.35)]
    fx["SmallDustImpact"] = [envelope(noise(0.15, rng, smooth=0.9), decay=0.04)]
    fx["CoinPickup"] = [two_note(note("B5"), note("E6"), 0.05, "square"), two_note(note("A5"), note("D6"), 0.05, "square")]
    fx["DistantExplosion"] = [envelope(mix(noise(0.8, rng, smooth=0.97), gain(tone(45, 0.8, "sine"), 0.6)),
                                       attack=0.01, decay=0.25)]
    fx["BreakObject"] = [mix(impact(rng, 0.3, 180, 0.8, 0.2), gain(envelope(noise(0.3, rng), decay=0.05), 0.5)),
                         mix(impact(rng, 0.28, 220, 0.8, 0.1), gain(envelope(noise(0.28, rng), decay=0.04), 0.5))]
    fx["ShieldPickup"] = [envelope(mix(tone(note("C5"), 0.4, "sine", glide_to=note("C6"), vibrato=0.01, vibrato_rate=12),
                                       gain(tone(note("G5"), 0.4, "sine", glide_to=note("G6")), 0.6)),
                                   release=0.2)]
    fx["Bounce"] = [envelope(tone(180, 0.3, "sine", glide_to=420, vibrato=0.25, vibrato_rate=14), release=0.15)]
    fx["ShortScream"] = [voice(640, 500, 0.3, 0.04, rng)]
    fx["GrassHit"] = [envelope(noise(0.15, rng, smooth=0.75), decay=0.05)]
    fx["ShieldPickupOff"] = [envelope(tone(note("C6"), 0.4, "sine", glide_to=note("C5"), vibrato=0.01, vibrato_rate=12),
                                      release=0.2)]
    fx["TimePickupOn"] = [concat(*[envelope(tone(1200 + 200 * k, 0.05, "square"), decay=0.01) for k in range(4)],
                                 envelope(tone(1800, 0.15, "triangle"), release=0.1))]
    fx["TimePickupOff"] = [concat(*[envelope(tone(1800 - 200 * k, 0.05, "square"), decay=0.01) for k in range(4)],
                                  envelope(tone(1000, 0.15, "triangle"), release=0.1))]
    fx["WaterSplash"] = [envelope(mix(noise(0.5, rng, smooth=0.6), gain(noise(0.5, rng, smooth=0.95), 0.6)),
                                  attack=0.01, decay=0.15)]
    fx["PresentAwardSmall"] = [arpeggio(["C5", "E5", "G5"], 0.08)]
    fx["PresentAwardMedium"] = [arpeggio(["C5", "E5", "G5", "C6", "E6"], 0.08)]
    fx["CoinsSpent"] = [arpeggio(["G6", "E6", "C6"], 0.06, "square", tail=0.08)]
    fx["Jump"] = [blip(220, 520, 0.14, "triangle", 0.7)]
    fx["HitFlesh"] = [impact(rng, 0.15, 120, 0.4, 0.8)]
    fx["HitMetal"] = [metal_ring(0.4, 520)]
    fx["Skid"] = [envelope(mix(noise(0.4, rng, smooth=0.2), gain(tone(900, 0.4, "saw", vibrato=0.05, vibrato_rate=30), 0.2)),
                           attack=0.02, release=0.15)]
    fx["TrickReward"] = [arpeggio(["E5", "G#5", "B5", "E6"], 0.06)]
    fx["ShrinkPickup"] = [envelope(tone(1200, 0.4, "square", glide_to=300, vibrato=0.05, vibrato_rate=20), release=0.15)]
    fx["ShrinkObject"] = [blip(700, 250, 0.2, "triangle", 0.6)]
    fx["CoinMagnetPickup"] = [envelope(tone(300, 0.4, "sine", glide_to=900, vibrato=0.15, vibrato_rate=16), release=0.15)]
    fx["RepelPickup"] = [mix(whoosh(rng, 0.4, rising=False), gain(envelope(tone(500, 0.4, "square", glide_to=200), release=0.2), 0.3))]
    fx["CountBeep"] = [envelope(tone(note("A5"), 0.12, "sine"), release=0.05)]
    return fx


# Settings of table entries that differ from the defaults.
ENTRY_SETTINGS = {
    "UI_Button_Forward": {"timeScalePitch": False},
    "UI_Button_Back": {"timeScalePitch": False},
    "UI_Error": {"timeScalePitch": False},
    "UI_Click": {"timeScalePitch": False, "volume": 0.6},
    "UI_Select": {"timeScalePitch": False},
    "UI_WooshIn": {"timeScalePitch": False, "volume": 0.7},
    "UI_WooshOut": {"timeScalePitch": False, "volume": 0.7},
    "UI_ToggleOn": {"timeScalePitch": False},
    "UI_ToggleOff": {"timeScalePitch": False},
    "CountBeep": {"timeScalePitch": False},
    "PresentAwardSmall": {"timeScalePitch": False},
    "PresentAwardMedium": {"timeScalePitch": False},
    "CoinsSpent": {"timeScalePitch": False},
    "Crash": {"important": True},
    "PlayerScream": {"important": True},
    "CoinPickup": {"volume": 0.7},
    "DistantExplosion": {"minDistance": 30, "maxDistance": 200},
    "Skid": {"volume": 0.8},
}

# The table's order is the order of the sound kinds.
TYPES = ["UI_Button_Forward", "UI_Button_Back", "UI_Error", "UI_Click", "UI_Select", "UI_WooshIn", "UI_WooshOut",
         "UI_ToggleOn", "UI_ToggleOff", "Crash", "PlayerScream", "PlayerHurtLight", "PlayerHurtHeavy",
         "SmallDustImpact", "CoinPickup", "DistantExplosion", "BreakObject", "ShieldPickup", "Bounce", "ShortScream",
         "GrassHit", "ShieldPickupOff", "TimePickupOn", "TimePickupOff", "WaterSplash", "PresentAwardSmall",
         "PresentAwardMedium", "CoinsSpent", "Jump", "HitFlesh", "HitMetal", "Skid", "TrickReward", "ShrinkPickup",
         "ShrinkObject", "CoinMagnetPickup", "RepelPickup", "CountBeep"]


# --- music -------------------------------------------------------------------

def pluck(freq, seconds, shape="triangle", level=0.3):
    return gain(envelope(tone(freq, seconds, shape), attack=0.003, decay=seconds * 0.35), level)


def kick():
    return envelope(tone(110, 0.18, "sine", glide_to=40), attack=0.001, decay=0.06)


def hat(rng):
    return gain(envelope(noise(0.05, rng, smooth=0.0), attack=0.001, decay=0.012), 0.25)


def snare(rng):
    return mix(gain(envelope(noise(0.15, rng, smooth=0.3), attack=0.001, decay=0.04), 0.5),
               gain(envelope(tone(190, 0.1, "triangle"), decay=0.03), 0.4))


def loop_track(bars, bpm, chords, rng, lead=None, drums=True, bass_shape="square", pad_level=0.12):
    """A loop of whole bars in 4/4: pad chords, bass on the beats, an
    optional lead line (one note name or None per eighth) and drums.
    Every note ends inside the loop, so it repeats without a seam."""
    beat = 60.0 / bpm
    length = bars * 4 * beat
    track = silence(length)
    for bar in range(bars):
        chord = chords[bar % len(chords)]
        start = bar * 4 * beat
        pad = mix(*[tone(note(n), 4 * beat * 0.98, "triangle") for n in chord])
        place(track, gain(envelope(pad, attack=0.05, release=0.3), pad_level), start)
        root = note(chord[0]) / 2
        for b in range(4):
            place(track, pluck(root, beat * 0.9, bass_shape, 0.22), start + b * beat)
            if drums:
                if b in (0, 2):
                    place(track, gain(kick(), 0.6), start + b * beat)
                else:
                    place(track, snare(rng), start + b * beat)
                for h in range(2):
                    place(track, hat(rng), start + (b + h * 0.5) * beat)
    if lead:
        for i, n in enumerate(lead):
            if n:
                place(track, pluck(note(n), beat * 0.5, "square", 0.12), i * beat * 0.5)
    return normalise(track[: int(length * RATE)], 0.7)


def ambient_city(rng, seconds):
    """Traffic hum and distant noise with a few far-off horn calls."""
    hum = noise(seconds, rng, smooth=0.985)
    air = gain(noise(seconds, rng, smooth=0.7), 0.15)
    track = mix(hum, air, gain(tone(55, seconds, "sine"), 0.15))
    for at, f in ((0.7, 392), (2.1, 330)):
        place(track, gain(envelope(tone(f, 0.35, "saw"), attack=0.03, release=0.15), 0.08), at)
    # Cross-fade the ends so the loop has no seam.
    n = len(track)
    fade = int(0.25 * RATE)
    for i in range(fade):
        w = i / fade
        track[i] = track[i] * w + track[n - fade + i] * (1.0 - w)
    return normalise(track[: n - fade], 0.5)


def make_music(rng):
    level = loop_track(4, 128, [["A3", "C4", "E4"], ["F3", "A3", "C4"], ["C4", "E4", "G4"], ["G3", "B3", "D4"]], rng,
                       lead=["A4", None, "C5", "E5", None, "D5", "C5", None] * 2 +
                            ["E5", None, "G5", None, "D5", None, "B4", None] * 2)
    home = loop_track(2, 100, [["D4", "F#4", "A4"], ["G3", "B3", "D4"]], rng, drums=False, bass_shape="triangle",
                      pad_level=0.2, lead=["A4", None, None, "F#4", None, None, "E4", None,
                                           "D4", None, None, "E4", None, None, "F#4", None])
    outro = normalise(mix(
        arpeggio(["A4", "E4", "C4", "A3"], 0.3, "triangle", tail=0.6),
        gain(envelope(mix(*[tone(note(n), 2.4, "triangle") for n in ("A2", "E3", "A3")]), attack=0.05, decay=0.9), 0.5)),
        0.7)
    return {
        "Default_Level": level,
        "Home": home,
        "Outro": outro,
        "Ambient_City": ambient_city(rng, 3.25),
    }


# --- splash ------------------------------------------------------------------

def bell(freq, seconds, level, decay):
    """A soft struck bell: a few partials, the higher ones dying sooner."""
    partials = ((1.0, 1.0, 1.0), (2.0, 0.35, 0.55), (3.01, 0.12, 0.35), (4.2, 0.05, 0.25))
    return gain(mix(*[gain(envelope(tone(freq * k, seconds), attack=0.004, decay=decay * d), a)
                      for k, a, d in partials]), level)


def splash_jingle():
    """The splash's chime as the bar passes halfway: a quick rising major
    arpeggio of bells over a soft fifth, with a high sparkle on the top
    note. Half a second, so it has rung out before the front end takes
    over from the splash (the bar's second half takes as long)."""
    length = 0.48
    track = silence(length)
    for i, n in enumerate(("C5", "E5", "G5", "C6")):
        place(track, bell(note(n), length - i * 0.055, 0.30 + 0.04 * i, 0.09 + 0.03 * i), i * 0.055)
    place(track, gain(envelope(mix(tone(note("C4"), length, "triangle"), tone(note("G4"), length, "triangle")),
                               attack=0.02, release=0.3), 0.08), 0.0)
    for k, n in enumerate(("G7", "C8")):
        place(track, gain(envelope(tone(note(n), 0.08), attack=0.002, decay=0.02), 0.04), 0.17 + 0.04 * k)
    track = track[: int(length * RATE)]
    # The tail fades to silence.
    fade = int(0.12 * RATE)
    for i in range(fade):
        track[len(track) - fade + i] *= 1.0 - i / fade
    return normalise(track, 0.7)


# --- assets ------------------------------------------------------------------

def sound_table(effects):
    table = []
    for name in TYPES:
        count = len(effects[name])
        clips = [f"{AUDIO}/SFX/{name}" if count == 1 else f"{AUDIO}/SFX/{name}_{k + 1}" for k in range(count)]
        entry = {"name": name, "type": name, "clips": clips}
        entry.update(ENTRY_SETTINGS.get(name, {}))
        table.append(entry)
    return table


def manager_template():
    source = lambda group, loop: {"type": "AudioSource", "fields": {
        "loop": loop, "playOnAwake": False, "spatialBlend": 0, "outputAudioMixerGroup": group}}
    return {
        "name": "AudioManager",
        "components": [{"type": "AudioManager", "fields": {
            "soundTablePath": f"{AUDIO}/SoundTable",
            "homeMusicClip": f"{AUDIO}/Music/Home",
            "outroClip": f"{AUDIO}/Music/Outro",
            "ambientClip": f"{AUDIO}/Music/Ambient_City",
            "outroDelay": 1.0,
            "defaultVolume": 1.0}}],
        "children": [
            {"name": "Music", "components": [source("Music", True)]},
            {"name": "Ambient", "components": [source("Ambient", True)]},
            {"name": "AudioSourcePool", "components": [
                {"type": "AudioSourcePool", "fields": {"numSources": 16, "mixerGroup": "SFX"}}]},
        ],
    }


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "content")
    rng = random.Random(20240611)
    effects = make_effects(rng)
    assert sorted(effects) == sorted(TYPES), "every sound kind needs clips"
    out = os.path.join(content, AUDIO)
    for name, variants in effects.items():
        for k, samples in enumerate(variants):
            file = name if len(variants) == 1 else f"{name}_{k + 1}"
            write_wav(os.path.join(out, "SFX", file + ".wav"), normalise(samples, 0.8))
    for name, samples in make_music(rng).items():
        write_wav(os.path.join(out, "Music", name + ".wav"), samples)
    # Loaded by the splash from the resource root.
    write_wav(os.path.join(content, ROOT, "SplashAudio.wav"), splash_jingle())
    # The prize wheel's tick as a rod passes its arm (played by the wheel's
    # own sources at a pitch that follows the spin).
    write_wav(os.path.join(out, "SFX", "WheelTick.wav"),
              normalise(mix(envelope(tone(2400, 0.03, "square"), decay=0.006),
                            gain(envelope(tone(900, 0.03, "triangle"), decay=0.01), 0.6)), 0.6))
    with open(os.path.join(out, "SoundTable.json"), "w") as f:
        json.dump(sound_table(effects), f, indent=2)
        f.write("\n")
    with open(os.path.join(out, "AudioManager.json"), "w") as f:
        json.dump(manager_template(), f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
