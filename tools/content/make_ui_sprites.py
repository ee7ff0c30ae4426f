#!/usr/bin/env python3
"""Makes the UI framework's pictures: signed-distance-field icons and a button frame.

The distance-field images (Common/UI/Sdf/<name>.png) are white with the
distance to the shape's edge in alpha: 0.5 on the edge, rising inside and
falling outside over SPREAD texels each way, which is what the SDF image's
shader reads with its anti-aliasing window. The button frame
(Common/UI/ButtonFrame.png) is a white rounded rectangle with a soft edge,
drawn sliced with a border of FRAME_BORDER texels.

Usage: tools/content/make_ui_sprites.py [content folder]
"""
import math
import pathlib
import struct
import sys
import zlib

SIZE = 64
SPREAD = 8.0
FRAME_SIZE = 48
FRAME_BORDER = 16


def write_png(path: pathlib.Path, width: int, height: int, rgba: bytes) -> None:
    def chunk(kind: bytes, data: bytes) -> bytes:
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    rows = b''.join(b'\x00' + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))
    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(rows, 9))
    png += chunk(b'IEND', b'')
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(png)


def segment(px, py, ax, ay, bx, by):
    """Distance from a point to the segment a-b."""
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def rounded_box(px, py, hw, hh, r):
    qx, qy = abs(px) - hw + r, abs(py) - hh + r
    return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r


def polygon(px, py, points):
    """Signed distance to a closed polygon (negative inside)."""
    d = min(segment(px, py, *points[i], *points[(i + 1) % len(points)]) for i in range(len(points)))
    inside = False
    for i in range(len(points)):
        (ax, ay), (bx, by) = points[i], points[(i + 1) % len(points)]
        if (ay > py) != (by > py) and px < (bx - ax) * (py - ay) / (by - ay) + ax:
            inside = not inside
    return -d if inside else d


def star_points(outer, inner, n=5):
    pts = []
    for i in range(n * 2):
        a = math.pi / 2 + i * math.pi / n
        r = outer if i % 2 == 0 else inner
        pts.append((r * math.cos(a), r * math.sin(a)))
    return pts


# Each shape: signed distance in texels (negative inside) at a point whose
# origin is the picture's centre, y up.
STAR = star_points(28.0, 12.0)
SHAPES = {
    'Circle': lambda x, y: math.hypot(x, y) - 26.0,
    'RoundedRect': lambda x, y: rounded_box(x, y, 26.0, 18.0, 8.0),
    'Star': lambda x, y: polygon(x, y, STAR),
    'Check': lambda x, y: min(segment(x, y, -18, 0, -6, -14), segment(x, y, -6, -14, 20, 16)) - 5.0,
    'Cross': lambda x, y: min(segment(x, y, -16, -16, 16, 16), segment(x, y, -16, 16, 16, -16)) - 5.0,
    'ArrowRight': lambda x, y: min(segment(x, y, -18, 0, 16, 0), segment(x, y, 16, 0, 2, 14),
                                   segment(x, y, 16, 0, 2, -14)) - 4.5,
    'Play': lambda x, y: polygon(x, y, [(-14, -20), (-14, 20), (22, 0)]),
}


def sdf_picture(distance) -> bytes:
    out = bytearray()
    for row in range(SIZE):
        y = (SIZE / 2 - 0.5) - row
        for col in range(SIZE):
            x = col - (SIZE / 2 - 0.5)
            a = 0.5 - distance(x, y) / (2 * SPREAD)
            out += bytes((255, 255, 255, max(0, min(255, round(a * 255)))))
    return bytes(out)


def frame_picture() -> bytes:
    out = bytearray()
    half = FRAME_SIZE / 2
    for row in range(FRAME_SIZE):
        y = (half - 0.5) - row
        for col in range(FRAME_SIZE):
            x = col - (half - 0.5)
            d = rounded_box(x, y, half - 1.0, half - 1.0, FRAME_BORDER - 2.0)
            a = max(0.0, min(1.0, 0.5 - d))
            out += bytes((255, 255, 255, round(a * 255)))
    return bytes(out)


LOADING_W, LOADING_H = 320, 180


def loading_picture() -> bytes:
    """The loading screens' own picture until a remote one arrives: dusk over a street's stripes."""
    out = bytearray()
    for row in range(LOADING_H):
        t = row / (LOADING_H - 1)
        sky = (round(36 + 206 * t * 0.8), round(48 + 130 * t * 0.8), round(42 + 80 * t * 0.8))
        for col in range(LOADING_W):
            if row > LOADING_H * 0.72:
                stripe = (col // 20 + row // 6) % 2 == 0 and row % 12 < 3
                colour = (242, 178, 121) if stripe else (52, 60, 56)
            else:
                colour = sky
            out += bytes((*colour, 255))
    return bytes(out)


def main() -> int:
    repo = pathlib.Path(__file__).resolve().parents[2]
    content = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else repo / 'content'
    for name, distance in SHAPES.items():
        write_png(content / 'Common' / 'UI' / 'Sdf' / f'{name}.png', SIZE, SIZE, sdf_picture(distance))
    write_png(content / 'Common' / 'UI' / 'ButtonFrame.png', FRAME_SIZE, FRAME_SIZE, frame_picture())
    write_png(content / 'Common' / 'DefaultLoadingScreen.png', LOADING_W, LOADING_H, loading_picture())
    return 0


if __name__ == '__main__':
    sys.exit(main())
