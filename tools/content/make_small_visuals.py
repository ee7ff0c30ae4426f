#!/usr/bin/env python3
"""The small visual pieces of the world and the screens, all our own:

  Korvan/UI/Logos/Korvan.png, Korvan_Zombies.png   the themes' title logos
      (blocky "KORVAN" letters on a panel), shown by LogoSwapper on the
      billboards of the course
  Korvan/Life/Textures/Water.png, Ticker.png       a tiling ripple and a
      sign's running lights, scrolled by the MaterialScrollController
  Korvan/Life/Materials/Water.json, Ticker.json, Billboard.json
  Korvan/Life/Meshes/Panels.glb                    flat textured panels:
      "Water" (a pool's surface), "Ticker" (a shop's running sign),
      "Billboard" (a logo hoarding); white vertex colours, both faces
  Korvan/Life/MaterialScroll.json                  the game scene's
      MaterialScrollController (entry 0 the water, entry 1 the sign)
  Korvan/Tools/SkyFaces.json                       the sky-face rig of
      korvan_skyfaces (a SkyboxRenderer over six cameras)

world_life.py places the panels in the sections (make_course.py writes
them). Python standard library only; the output is deterministic.

    python3 tools/content/make_small_visuals.py [content folder]
"""

import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gltf_writer import Gltf, MeshData, png_rgba  # noqa: E402

ROOT = "Korvan"
LIFE = ROOT + "/Life"

# Scroll rates (texture widths per game second) of the controller's entries.
SCROLLS = (("Water", (0.04, 0.12)), ("Ticker", (0.25, 0.0)))

# 5 x 7 letters, rows from the top.
LETTERS = {
    "K": ["X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"],
    "O": [".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."],
    "R": ["XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"],
    "V": ["X...X", "X...X", "X...X", "X...X", "X...X", ".X.X.", "..X.."],
    "A": [".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"],
    "N": ["X...X", "XX..X", "X.X.X", "X..XX", "X...X", "X...X", "X...X"],
}

# name -> (panel, border, letters, shadow, drips)
LOGOS = {
    "Korvan": ((0x23, 0x2B, 0x3A), (0xF2, 0xB2, 0x79), (0xF2, 0xB2, 0x79), (0x10, 0x14, 0x1C), False),
    "Korvan_Zombies": ((0x2A, 0x1C, 0x30), (0x7A, 0xC0, 0x4A), (0x9C, 0xE0, 0x5A), (0x10, 0x0A, 0x12), True),
}
LOGO_W, LOGO_H = 256, 64


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def write_json(path, doc):
    write(path, (json.dumps(doc, indent=1) + "\n").encode())


def logo(panel, border, letters, shadow, drips):
    px = [(*panel, 255)] * (LOGO_W * LOGO_H)

    def put(x, y, c):
        if 0 <= x < LOGO_W and 0 <= y < LOGO_H:
            px[y * LOGO_W + x] = (*c, 255)

    for x in range(LOGO_W):
        for y in list(range(3)) + list(range(LOGO_H - 3, LOGO_H)):
            put(x, y, border)
    for y in range(LOGO_H):
        for x in list(range(3)) + list(range(LOGO_W - 3, LOGO_W)):
            put(x, y, border)
    cell, gap = 6, 5
    word = "KORVAN"
    width = len(word) * 5 * cell + (len(word) - 1) * gap
    x0, y0 = (LOGO_W - width) // 2, (LOGO_H - 7 * cell) // 2
    for layer, (dx, dy, colour) in enumerate(((2, 2, shadow), (0, 0, letters))):
        for i, ch in enumerate(word):
            for row, bits in enumerate(LETTERS[ch]):
                for col, bit in enumerate(bits):
                    if bit != "X":
                        continue
                    bx = x0 + i * (5 * cell + gap) + col * cell + dx
                    by = y0 + row * cell + dy
                    for y in range(cell):
                        for x in range(cell):
                            put(bx + x, by + y, colour)
                    # Green drips under the lowest cells of the undead logo.
                    if drips and layer == 1 and row == 6 and (i + col) % 2 == 0:
                        for y in range(cell, cell + 3 + (i * 3 + col) % 5):
                            put(bx + cell // 2, by + y, colour)
                            put(bx + cell // 2 + 1, by + y, colour)
    return png_rgba(LOGO_W, LOGO_H, px)


def water():
    """Seamless ripples: light bands of a few periodic waves over blue."""
    n = 64
    px = []
    for y in range(n):
        for x in range(n):
            u, v = 2 * math.pi * x / n, 2 * math.pi * y / n
            w = math.sin(2 * v + math.sin(u)) + 0.6 * math.sin(3 * u - v) + 0.4 * math.sin(5 * v + 2 * u)
            t = max(0.0, min(1.0, (w + 2.0) / 4.0))
            t = t ** 3
            c = tuple(int(round(a + (b - a) * t)) for a, b in zip((0x2C, 0x6E, 0xB8), (0xC8, 0xEC, 0xFF)))
            px.append((*c, 255))
    return png_rgba(n, n, px)


def ticker():
    """Running lights: two bold amber chevrons and a dash on a dark board,
    read from across the street."""
    w, h = 64, 16
    px = []
    for y in range(h):
        for x in range(w):
            k = x % 32
            lit = 2 <= y <= 13 and (abs(k - 3 - abs(y - 7.5)) < 2.0 or (16 <= k <= 26 and 6 <= y <= 9))
            c = (0xFF, 0xB8, 0x3A) if lit else ((0x3A, 0x2A, 0x1A) if (x + y) % 2 == 0 else (0x1C, 0x16, 0x12))
            px.append((*c, 255))
    return png_rgba(w, h, px)


def panel(name, w, h, uv, facing_up=False):
    """A w x h panel centred on its origin, facing +z (or up), its
    texture repeated uv = (u, v) times; both sides drawn."""
    hw, hh = w / 2, h / 2
    if facing_up:
        pos = [(-hw, 0, -hh), (hw, 0, -hh), (hw, 0, hh), (-hw, 0, hh)]
        nrm = [(0, 1, 0)] * 4
    else:
        pos = [(hw, -hh, 0), (-hw, -hh, 0), (-hw, hh, 0), (hw, hh, 0)]
        nrm = [(0, 0, 1)] * 4
    # Seen from its front, u runs left to right; pictures keep their rows
    # from the bottom (v = 0 is the picture's foot).
    uvs = [(uv[0], 0), (0, 0), (0, uv[1]), (uv[0], uv[1])]
    return MeshData(name, positions=pos, normals=nrm, uv0=uvs, colors=[(255, 255, 255, 255)] * 4,
                    submeshes=[[0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2]])


def panels_glb(path):
    gltf = Gltf()
    mat = gltf.add_material("Panel", shader="Unlit")
    roots = []
    for mesh in (panel("Water", 5.2, 5.2, (2, 2), facing_up=True), panel("Ticker", 4.0, 0.6, (2, 1)),
                 panel("Billboard", 6.0, 1.5, (1, 1))):
        roots.append(gltf.add_node(mesh.name, mesh=gltf.add_mesh(mesh, [mat])))
    gltf.add_scene(roots)
    gltf.write(path)


def scroll_template():
    return {"name": "MaterialScroll", "components": [{"type": "MaterialScrollController", "fields": {
        "mats": [{"mat": LIFE + "/Materials/" + name, "uvAnimationRate": list(rate)} for name, rate in SCROLLS]}}]}


# The sky-face rig's cameras: a face's name and the turn that points a
# camera along it with the face's up at the top of its picture.
FACES = (("Right", (0, 90, 0)), ("Left", (0, -90, 0)), ("Up", (-90, 0, 0)), ("Down", (90, 0, 0)),
         ("Front", (0, 0, 0)), ("Back", (0, 180, 0)))


def sky_faces_template():
    """The face-render rig korvan_skyfaces places in its scene: six 90-degree
    square cameras under a SkyboxRenderer that draws each once."""
    return {"name": "SkyFaces", "components": [{"type": "SkyboxRenderer", "fields": {
        "writeToDisk": True, "faceWidth": 256, "faceHeight": 256, "yieldTime": 0.0}}],
        "children": [{"name": name, "transform": {"position": [0.0, 0.0, 0.0], "rotation": list(map(float, turn))},
                      "components": [{"type": "Camera", "fields": {"fieldOfView": 90.0, "nearClipPlane": 0.1}}]}
                     for name, turn in FACES]}


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                                   "..", "content")
    for name, look in LOGOS.items():
        write(os.path.join(content, ROOT, "UI", "Logos", name + ".png"), logo(*look))
    write(os.path.join(content, LIFE, "Textures", "Water.png"), water())
    write(os.path.join(content, LIFE, "Textures", "Ticker.png"), ticker())
    for name in ("Water", "Ticker"):
        write_json(os.path.join(content, LIFE, "Materials", name + ".json"),
                   {"shader": "Unlit", "mainTexture": LIFE + "/Textures/" + name})
    # The logo comes from the theme when the billboard starts.
    write_json(os.path.join(content, LIFE, "Materials", "Billboard.json"), {"shader": "Unlit"})
    panels_glb(os.path.join(content, LIFE, "Meshes", "Panels.glb"))
    write_json(os.path.join(content, LIFE, "MaterialScroll.json"), scroll_template())
    write_json(os.path.join(content, ROOT, "Tools", "SkyFaces.json"), sky_faces_template())


if __name__ == "__main__":
    main()
