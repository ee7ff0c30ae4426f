#!/usr/bin/env python3
"""Paints the themes' skies: six cube faces per theme of the theme set,
written as PNG pictures to Korvan/Skies/<theme>/<face>.png, where the sky
load reads them.

Each sky is a function of the view direction, so the six faces meet without
seams: a vertical gradient from the theme's fog colour at the horizon (the
distance fog of the course melts into it) up to the theme's zenith colour,
a soft sun glow where the theme's light comes from (a moon at night), and a
few low cloud bands with faceted, low-poly edges, and stars on a night
sky. Below the horizon the
horizon colour darkens a little toward the theme's ground colour.

Faces are in the order +x, -x, +y, -y, +z, -z ("Right", "Left", "Up",
"Down", "Front", "Back"), each picture stored from its top row down and
sampled as a cube map face is: for face +x, a pixel at (s, t) in -1..1 looks
along (1, -t, -s); the side faces have the sky's up at their top row.

    python3 tools/content/make_skies.py [content folder]
"""

import json
import math
import os
import random
import struct
import sys
import zlib

ROOT = "Korvan"
EDGE = 256
FACE_NAMES = ("Right", "Left", "Up", "Down", "Front", "Back")

# The colour overhead of each theme (the themes carry only their horizon's,
# the fog colour), and how much cloud it has. A theme not listed gets a
# zenith made from its ambient sky colour.
SKY_STYLES = {
    "SanFrancisco": {"zenith": "#3C7CC4", "clouds": 3},
    "LA": {"zenith": "#4E8FD6", "clouds": 2},
    "Zombies": {"zenith": "#070B16", "clouds": 2},
    "NewYork": {"zenith": "#7D93AE", "clouds": 5},
}


# --- colours and vectors -----------------------------------------------------

def hex_colour(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def lerp(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def clamp01(v):
    return 0.0 if v < 0.0 else (1.0 if v > 1.0 else v)


def smoothstep(e0, e1, v):
    t = clamp01((v - e0) / (e1 - e0))
    return t * t * (3.0 - 2.0 * t)


def normalise(v):
    n = math.sqrt(sum(c * c for c in v))
    return tuple(c / n for c in v)


def face_direction(face, s, t):
    """The direction a cube map face's pixel looks along; s runs left to
    right and t top to bottom over -1..1."""
    return normalise({
        0: (1.0, -t, -s),
        1: (-1.0, -t, s),
        2: (s, 1.0, t),
        3: (s, -1.0, -t),
        4: (s, -t, 1.0),
        5: (-s, -t, -1.0),
    }[face])


def euler_forward(euler):
    """The forward (+z) axis turned by the engine's Euler angles in degrees:
    y, then x, then z, as the engine composes them."""
    x, y, z = (math.radians(a) for a in euler)
    v = (0.0, 0.0, 1.0)
    # z first (it does not move +z), then x, then y.
    v = (v[0] * math.cos(z) - v[1] * math.sin(z), v[0] * math.sin(z) + v[1] * math.cos(z), v[2])
    v = (v[0], v[1] * math.cos(x) - v[2] * math.sin(x), v[1] * math.sin(x) + v[2] * math.cos(x))
    v = (v[0] * math.cos(y) + v[2] * math.sin(y), v[1], -v[0] * math.sin(y) + v[2] * math.cos(y))
    return v


def sun_direction(light_rotation):
    """Where the theme's light comes from: against its forward axis across
    the ground, raised above the horizon by the light's pitch (at least a
    little, so the glow is always in the sky)."""
    f = euler_forward(light_rotation)
    flat = math.hypot(f[0], f[2])
    azimuth = math.atan2(-f[0], -f[2]) if flat > 1e-6 else 0.0
    elevation = max(math.radians(12.0), min(math.radians(45.0), math.asin(min(1.0, abs(f[1])))))
    return (math.sin(azimuth) * math.cos(elevation), math.sin(elevation), math.cos(azimuth) * math.cos(elevation))


# --- the sky -----------------------------------------------------------------

class CloudBand:
    """A ring of cloud around the horizon: its lower and upper edges are
    straight between a few points around the sky, so it reads as low-poly;
    where its thickness drops below zero there is a gap. Each span between
    points is shaded a little differently, as flat facets would be."""

    def __init__(self, rng, base_deg, thickness_deg, points):
        self.points = points
        self.low = [math.radians(base_deg + rng.uniform(-1.5, 1.5)) for _ in range(points)]
        self.high = []
        for k in range(points):
            depth = thickness_deg * rng.uniform(0.3, 1.3) if rng.random() < 0.72 else -thickness_deg * 0.6
            self.high.append(self.low[k] + math.radians(depth))
        self.shade = [rng.uniform(-0.06, 0.06) for _ in range(points * 2)]

    def cover(self, azimuth, elevation, edge):
        """Coverage 0..1 of a direction, and the facet's shade offset."""
        u = (azimuth / (2.0 * math.pi)) % 1.0 * self.points
        k = int(u) % self.points
        n = (k + 1) % self.points
        f = u - int(u)
        low = self.low[k] + (self.low[n] - self.low[k]) * f
        high = self.high[k] + (self.high[n] - self.high[k]) * f
        if high <= low:
            return 0.0, 0.0
        inside = min(elevation - low, high - elevation)
        c = clamp01(inside / edge + 0.5)
        upper = elevation > (low + high) * 0.5
        return c, self.shade[k * 2 + (1 if upper else 0)]


class Sky:
    def __init__(self, theme, seed):
        self.horizon = hex_colour(theme["fogColor"])
        style = SKY_STYLES.get(theme["name"], {})
        ambient = hex_colour(theme.get("ambientSkyColor", "#8CB4DCFF"))
        self.zenith = hex_colour(style["zenith"]) if "zenith" in style else lerp(ambient, (0.15, 0.35, 0.75), 0.45)
        self.ground = lerp(self.horizon, hex_colour(theme.get("ambientGroundColor", "#404040FF")), 0.45)
        self.night = "night" in theme.get("stateFlags", [])
        self.sun = sun_direction(theme.get("lightRotation", [50.0, -30.0, 0.0]))
        light = hex_colour(theme.get("lightColor", "#FFFFFFFF"))
        self.sun_colour = lerp(light, (0.85, 0.92, 1.0), 0.5) if self.night else lerp(light, (1.0, 0.93, 0.75), 0.35)
        rng = random.Random(seed)
        bands = style.get("clouds", 3)
        self.clouds = [CloudBand(rng, rng.uniform(3.0, 16.0), rng.uniform(4.0, 9.0), rng.choice((14, 18, 22, 26)))
                       for _ in range(bands)]
        # Clouds are lit from the sun's side: light tops in the day, dim
        # grey-blue shapes against a night sky.
        if self.night:
            self.cloud_colour = lerp(self.zenith, (0.35, 0.42, 0.5), 0.55)
        else:
            self.cloud_colour = lerp(self.horizon, (1.0, 1.0, 1.0), 0.75)
        self.edge = math.radians(90.0 / EDGE * 1.2)

    def star(self, d):
        """Brightness 0..1 of a star near a direction: one star in a few of
        the cells of a grid over direction space, at a point of its own."""
        cells = 70.0
        cell = tuple(math.floor(c * cells) for c in d)
        h = (cell[0] * 73856093) ^ (cell[1] * 19349663) ^ (cell[2] * 83492791)
        r = random.Random(h & 0xFFFFFFFF)
        if r.random() > 0.035:
            return 0.0
        centre = normalise(tuple((c + r.uniform(0.35, 0.65)) / cells for c in cell))
        cos_a = sum(a * b for a, b in zip(d, centre))
        return r.uniform(0.35, 1.0) * smoothstep(math.cos(math.radians(0.3)), math.cos(math.radians(0.1)), cos_a)

    def colour(self, d):
        x, y, z = d
        elevation = math.asin(max(-1.0, min(1.0, y)))
        if y >= 0.0:
            # Most of the change happens low in the sky.
            c = lerp(self.horizon, self.zenith, smoothstep(0.0, 1.0, y ** 0.6))
        else:
            c = lerp(self.horizon, self.ground, smoothstep(0.0, 0.35, -y))
        cos_sun = x * self.sun[0] + y * self.sun[1] + z * self.sun[2]
        if self.night:
            glow = 0.18 * math.exp((cos_sun - 1.0) * 30.0)
            disc = smoothstep(math.cos(math.radians(2.2)), math.cos(math.radians(1.8)), cos_sun)
        else:
            glow = 0.45 * math.exp((cos_sun - 1.0) * 6.0) + 0.35 * math.exp((cos_sun - 1.0) * 90.0)
            disc = smoothstep(math.cos(math.radians(3.2)), math.cos(math.radians(2.6)), cos_sun)
        if self.night and y > 0.08:
            c = lerp(c, (0.9, 0.93, 1.0), self.star(d) * smoothstep(0.08, 0.3, y))
        c = lerp(c, self.sun_colour, clamp01(glow))
        if elevation > -0.02:
            azimuth = math.atan2(x, z)
            lit = 0.5 + 0.5 * max(0.0, cos_sun)
            for band in self.clouds:
                cover, shade = band.cover(azimuth, elevation, self.edge)
                if cover > 0.0:
                    tone = tuple(clamp01(v * (0.9 + 0.2 * lit) + shade) for v in self.cloud_colour)
                    c = lerp(c, tone, cover * 0.92)
        c = lerp(c, (1.0, 1.0, 0.97) if not self.night else (0.92, 0.95, 1.0), disc)
        return c


# --- pictures ----------------------------------------------------------------

def write_png(path, width, height, rgb):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    stride = width * 3
    rows = b"".join(b"\x00" + bytes(rgb[y * stride:(y + 1) * stride]) for y in range(height))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def paint_face(sky, face):
    rgb = bytearray(EDGE * EDGE * 3)
    i = 0
    for row in range(EDGE):
        t = (row + 0.5) / EDGE * 2.0 - 1.0
        for col in range(EDGE):
            s = (col + 0.5) / EDGE * 2.0 - 1.0
            c = sky.colour(face_direction(face, s, t))
            rgb[i] = int(round(clamp01(c[0]) * 255))
            rgb[i + 1] = int(round(clamp01(c[1]) * 255))
            rgb[i + 2] = int(round(clamp01(c[2]) * 255))
            i += 3
    return rgb


def themes(content):
    with open(os.path.join(content, ROOT, "ThemeSet.json")) as f:
        paths = json.load(f)["data"]
    for path in paths:
        with open(os.path.join(content, ROOT, path + ".json")) as f:
            yield json.load(f)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "content")
    for index, theme in enumerate(themes(content)):
        sky = Sky(theme, 7100 + index)
        for face, name in enumerate(FACE_NAMES):
            write_png(os.path.join(content, ROOT, "Skies", theme["name"], name + ".png"), EDGE, EDGE,
                      paint_face(sky, face))


if __name__ == "__main__":
    main()
