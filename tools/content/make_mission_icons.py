#!/usr/bin/env python3
"""Makes the mission and rank icons named by the shipped mission configuration.

Every mission "image" of Korvan/missions.json becomes Common/MissionIcons/<image>.png
and every rank "image" Common/RankIcons/<image>.png: a disc in the icon's
colour with a lighter ring (ranks) or a lighter centre mark (missions),
opaque inside and transparent outside, with a one-texel soft edge.

Usage: tools/content/make_mission_icons.py [content folder]
"""
import json
import math
import pathlib
import sys

from make_ui_sprites import write_png

SIZE = 64
MISSION_COLOURS = {
    'mission_run': (242, 178, 121), 'mission_coins': (255, 210, 63), 'mission_grind': (127, 178, 229),
    'mission_distance': (25, 184, 107), 'mission_tricks': (122, 60, 255), 'mission_key': (127, 178, 229),
    'mission_helicopter': (47, 123, 255), 'mission_calendar': (255, 90, 54), 'mission_crash': (229, 72, 77),
    'mission_snow': (220, 235, 255),
}
RANK_COLOURS = [(160, 120, 80), (190, 190, 200), (255, 200, 60), (80, 200, 255), (200, 80, 255)]


def disc(colour, ring):
    light = tuple(min(255, c + 90) for c in colour)
    centre = (SIZE - 1) / 2
    out = bytearray()
    for y in range(SIZE):
        for x in range(SIZE):
            d = math.hypot(x - centre, y - centre)
            alpha = max(0.0, min(1.0, SIZE / 2 - 1 - d))
            inner = (SIZE * 0.30 < d < SIZE * 0.38) if ring else d < SIZE * 0.16
            r, g, b = light if inner else colour
            out += bytes((r, g, b, int(round(alpha * 255))))
    return bytes(out)


def main() -> None:
    content = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2] / 'content'
    config = json.loads((content / 'Korvan' / 'missions.json').read_text(encoding='utf-8'))
    images = sorted({m['image'] for s in config.get('achSets', []) for m in s.get('achievements', []) if 'image' in m})
    for name in images:
        write_png(content / 'Common' / 'MissionIcons' / f'{name}.png', SIZE, SIZE,
                  disc(MISSION_COLOURS.get(name, (200, 200, 200)), False))
    for i, rank in enumerate(config.get('ranks', [])):
        if 'image' in rank:
            write_png(content / 'Common' / 'RankIcons' / f'{rank["image"]}.png', SIZE, SIZE,
                      disc(RANK_COLOURS[i % len(RANK_COLOURS)], True))


if __name__ == '__main__':
    main()
