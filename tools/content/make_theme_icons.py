#!/usr/bin/env python3
"""Writes the theme selector's icons (content/Korvan/UI/ThemeIcons/<theme>.png):
a 64 x 64 badge per theme in its own colours - a sky band over a street band
with a light stripe - loaded in the background by the selector."""
import os
import struct
import sys
import zlib

ICONS = {
    'SanFrancisco': ((0x8F, 0xBC, 0xEB), (0xC8, 0x5A, 0x3C)),
    'NewYork': ((0xB4, 0xC8, 0xDC), (0x50, 0x5A, 0x6E)),
    'LA': ((0xF5, 0xB4, 0x6E), (0x46, 0x8C, 0x78)),
    'Zombies': ((0x5A, 0x78, 0x46), (0x3C, 0x2D, 0x37)),
}
SIZE = 64


def png(rows):
    raw = b''.join(b'\x00' + bytes(r) for r in rows)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack('>IIBBBBB', SIZE, SIZE, 8, 2, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')


def icon(sky, street):
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            c = sky if y < SIZE * 0.6 else street
            if abs((x - y) - SIZE // 4) < 3:
                c = tuple(min(255, v + 70) for v in c)
            row.extend(c)
        rows.append(row)
    return png(rows)


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..', 'content')
    out = os.path.join(content, 'Korvan', 'UI', 'ThemeIcons')
    os.makedirs(out, exist_ok=True)
    for name, (sky, street) in ICONS.items():
        with open(os.path.join(out, name + '.png'), 'wb') as f:
            f.write(icon(sky, street))


if __name__ == '__main__':
    main()
