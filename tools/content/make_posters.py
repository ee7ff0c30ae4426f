#!/usr/bin/env python3
"""The posters pasted on the building fronts of the course, all our own:

  Korvan/Life/Posters/SkateJam.png, NightRide.png   128 x 192 pictures (a
      sun or moon over a street, the game's name on a band), loaded in the
      background by PosterLoader when their section comes into play
  Korvan/Life/Meshes/Poster.glb                     "Poster": a 2 x 3 m
      panel, white vertex colours, both faces

Each picture is symmetric left to right and its middle row crosses the disc,
so a view from either side shows the same colours there. world_life.py
places the posters in the sections (make_course.py writes them). Python
standard library only; the output is deterministic.

    python3 tools/content/make_posters.py [content folder]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gltf_writer import Gltf, png_rgba  # noqa: E402
from make_small_visuals import LETTERS, panel, write  # noqa: E402

LIFE = "Korvan/Life"
W, H = 128, 192
POSTER_W, POSTER_H = 2.0, 3.0

# name -> (sky top, sky foot, disc, band, letters)
POSTERS = {
    "SkateJam": ((0x1F, 0x9E, 0x9A), (0x8F, 0xD6, 0xC4), (0xF2, 0x8C, 0x28), (0x23, 0x2B, 0x3A), (0xF4, 0xE8, 0xD0)),
    "NightRide": ((0x2A, 0x1C, 0x50), (0x6A, 0x3C, 0x8C), (0xF6, 0xE0, 0x6A), (0x12, 0x10, 0x1E), (0xE8, 0x6A, 0xA8)),
}


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def poster(sky_top, sky_foot, disc, band, letters):
    px = [[(0, 0, 0)] * W for _ in range(H)]
    cx, cy, r = (W - 1) / 2, H * 0.5, W * 0.3
    for y in range(H):
        for x in range(W):
            c = mix(sky_top, sky_foot, y / (H - 1))
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                c = disc
            # Rooftops standing in front of the disc's lower edge.
            roof = y >= H * 0.66 and (abs(x - cx) > W * 0.18 or y >= H * 0.7)
            if roof:
                c = mix(band, sky_top, 0.25)
            if y >= H * 0.82:
                c = band
            px[y][x] = c
    # "KORVAN" on the band: 5 x 7 letters at 3 px, a 3 px gap.
    word = "KORVAN"
    scale, gap = 3, 3
    width = len(word) * 5 * scale + (len(word) - 1) * gap
    x0, y0 = (W - width) // 2, int(H * 0.82) + (H - int(H * 0.82) - 7 * scale) // 2
    for i, ch in enumerate(word):
        for row, bits in enumerate(LETTERS[ch]):
            for col, bit in enumerate(bits):
                if bit != "X":
                    continue
                for dy in range(scale):
                    for dx in range(scale):
                        px[y0 + row * scale + dy][x0 + i * (5 * scale + gap) + col * scale + dx] = letters
    return png_rgba(W, H, [(*c, 255) for row in px for c in row])


def poster_glb(path):
    gltf = Gltf()
    mat = gltf.add_material("Poster", shader="Unlit")
    mesh = panel("Poster", POSTER_W, POSTER_H, (1, 1))
    gltf.add_scene([gltf.add_node(mesh.name, mesh=gltf.add_mesh(mesh, [mat]))])
    gltf.write(path)


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                                   "..", "content")
    for name, look in POSTERS.items():
        write(os.path.join(content, LIFE, "Posters", name + ".png"), poster(*look))
    poster_glb(os.path.join(content, LIFE, "Meshes", "Poster.glb"))


if __name__ == "__main__":
    main()
