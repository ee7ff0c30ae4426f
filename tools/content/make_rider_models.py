#!/usr/bin/env python3
"""Writes the rider's 3D models as binary glTF: the low-poly skinned rider
body (Korvan/Riders/Body) with the rig's bone names, the four body-part
meshes "MESH_Head", "MESH_Torso", "MESH_Legs", "MESH_Feet" and the five
faces "Face_*" and the eyelids "Face_Lids" under the head; one costume model per costume of the item
data sets (Korvan/Costumes/<character>/<file name>: four skinned part
meshes in part order over the same rig); and the board parts (decks under
Korvan/Boards/Decks, their top face mapped for the board graphics, whose
pictures are written too; trucks with their "Front" and "Rear" nodes, each a
hanger with two wheels and a "WheelEffectPoint" where they touch the
ground, under Korvan/Boards/Trucks).

Each part mesh is a set of boxes, one per bone of the part, every vertex
bound to its box's bone with full weight. Colours come from a costume's
id, so that every costume looks its own.

    python3 tools/content/make_rider_models.py [content folder]
"""

import hashlib
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))

from gltf_writer import Gltf, MeshData, png_rgba  # noqa: E402
from make_animation import LIDS, LIDS_OPEN, LIDS_OPEN_SCALE, RIG  # noqa: E402
import make_item_datasets as items  # noqa: E402

ROOT = "Korvan"

# Which bones each body part covers, with the half sizes of their boxes.
PARTS = [
    ("Head", [("Head", (0.11, 0.13, 0.11), (0.0, 0.12, 0.0))]),
    ("Torso", [("MiddleSpine", (0.17, 0.2, 0.1), (0.0, 0.02, 0.0)),
               ("UpperArmLeft", (0.13, 0.05, 0.05), (-0.14, 0.0, 0.0)),
               ("LowerArmLeft", (0.12, 0.045, 0.045), (-0.12, 0.0, 0.0)),
               ("HandLeft", (0.05, 0.04, 0.04), (-0.04, 0.0, 0.0)),
               ("UpperArmRight", (0.13, 0.05, 0.05), (0.14, 0.0, 0.0)),
               ("LowerArmRight", (0.12, 0.045, 0.045), (0.12, 0.0, 0.0)),
               ("HandRight", (0.05, 0.04, 0.04), (0.04, 0.0, 0.0))]),
    ("Legs", [("Pelvis", (0.17, 0.1, 0.1), (0.0, 0.0, 0.0)),
              ("UpperLegLeft", (0.07, 0.21, 0.07), (0.0, -0.21, 0.0)),
              ("LowerLegLeft", (0.06, 0.21, 0.06), (0.0, -0.21, 0.0)),
              ("UpperLegRight", (0.07, 0.21, 0.07), (0.0, -0.21, 0.0)),
              ("LowerLegRight", (0.06, 0.21, 0.06), (0.0, -0.21, 0.0))]),
    ("Feet", [("FootLeft", (0.05, 0.04, 0.12), (0.0, -0.02, 0.04)),
              ("FootRight", (0.05, 0.04, 0.12), (0.0, -0.02, 0.04))]),
]
FACES = ["Face_Happy", "Face_Relief", "Face_Shock", "Face_Wince", "Face_Neutral"]
# The eyelids over every face: a node at the eyes' height, open (tucked
# behind the face plate, flat) at rest; the face animation sets
# (make_animation.py) bring them in front of the eyes and spread them to blink.
BONE_INDEX = {name: i for i, (name, _parent, _pos) in enumerate(RIG)}


def world_positions():
    out = {}
    for name, parent, pos in RIG:
        base = out[parent] if parent else (0.0, 0.0, 0.0)
        out[name] = tuple(b + p for b, p in zip(base, pos))
    return out


WORLD = world_positions()


# The default costume's own colours (orange shirt, navy trousers); every
# other costume takes colours from its id.
FIXED_COLOURS = {
    ("m.default", "Head"): (235, 189, 153, 255),
    ("m.default", "Torso"): (242, 115, 38, 255),
    ("m.default", "Legs"): (46, 64, 115, 255),
    ("m.default", "Feet"): (40, 40, 46, 255),
}


def colour(seed, part):
    if (seed, part) in FIXED_COLOURS:
        return FIXED_COLOURS[(seed, part)]
    digest = hashlib.md5(f"{seed}/{part}".encode()).digest()
    return tuple(80 + digest[i] % 160 for i in range(3)) + (255,)


def box(centre, half):
    """The 24 corners (4 per face, for flat normals) and 36 indices of a box."""
    cx, cy, cz = centre
    hx, hy, hz = half
    faces = [((1, 0, 0), [(1, -1, -1), (1, 1, -1), (1, 1, 1), (1, -1, 1)]),
             ((-1, 0, 0), [(-1, -1, 1), (-1, 1, 1), (-1, 1, -1), (-1, -1, -1)]),
             ((0, 1, 0), [(-1, 1, -1), (-1, 1, 1), (1, 1, 1), (1, 1, -1)]),
             ((0, -1, 0), [(-1, -1, 1), (-1, -1, -1), (1, -1, -1), (1, -1, 1)]),
             ((0, 0, 1), [(-1, -1, 1), (1, -1, 1), (1, 1, 1), (-1, 1, 1)]),
             ((0, 0, -1), [(1, -1, -1), (-1, -1, -1), (-1, 1, -1), (1, 1, -1)])]
    positions, normals, indices = [], [], []
    for normal, corners in faces:
        start = len(positions)
        for sx, sy, sz in corners:
            positions.append((cx + sx * hx, cy + sy * hy, cz + sz * hz))
            normals.append(normal)
        indices += [start, start + 1, start + 2, start, start + 2, start + 3]
    return positions, normals, indices


# The rig and the boxes are laid out in the engine's frame (left-handed,
# +x to the rider's right); glTF is right-handed, so the rider's models are
# written with x mirrored (and their triangles turned back over), and the
# engine's importer mirrors them back.
def mirrored(positions, normals, indices):
    positions = [(-x, y, z) for x, y, z in positions]
    normals = [(-x, y, z) for x, y, z in normals]
    turned = []
    for k in range(0, len(indices), 3):
        turned += [indices[k], indices[k + 2], indices[k + 1]]
    return positions, normals, turned


def part_mesh(name, bones, rgba):
    positions, normals, colors, joints, weights, indices = [], [], [], [], [], []
    for bone, half, offset in bones:
        centre = tuple(w + o for w, o in zip(WORLD[bone], offset))
        p, n, i = box(centre, half)
        start = len(positions)
        positions += p
        normals += n
        colors += [rgba] * len(p)
        joints += [(BONE_INDEX[bone], 0, 0, 0)] * len(p)
        weights += [(1.0, 0.0, 0.0, 0.0)] * len(p)
        indices += [start + k for k in i]
    positions, normals, indices = mirrored(positions, normals, indices)
    return MeshData(name, positions=positions, normals=normals, colors=colors, joints=joints, weights=weights,
                    submeshes=[indices])


def skeleton(gltf, extra_children=None):
    """The rig's nodes; returns the root node list and the joint node per bone."""
    nodes = {}
    for name, _parent, _pos in RIG:
        nodes[name] = None
    children = {name: [] for name, _p, _x in RIG}
    roots = []
    for name, parent, _pos in RIG:
        (children[parent] if parent else roots).append(name)
    index = {}

    def make(name):
        kids = [make(c) for c in children[name]]
        kids += (extra_children or {}).get(name, [])
        _n, _parent, (x, y, z) = RIG[BONE_INDEX[name]]
        index[name] = gltf.add_node(name, translation=(-x, y, z), children=kids)
        return index[name]

    root_nodes = [make(r) for r in roots]
    return root_nodes, [index[name] for name, _p, _x in RIG]


def inverse_binds():
    mats = []
    for name, _p, _x in RIG:
        x, y, z = WORLD[name]
        mats.append((1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, -y, -z, 1))
    return mats


def skinned_model(path, root_name, seed, with_faces):
    gltf = Gltf()
    faces = []
    if with_faces:
        for k, face in enumerate(FACES):
            tint = (255, 230, 200, 255) if k != 3 else (255, 160, 160, 255)
            p, n, i = mirrored(*box((0.0, 0.13, 0.105), (0.07, 0.05, 0.01)))
            mesh = MeshData(face, positions=p, normals=n, colors=[tint] * len(p), submeshes=[i])
            mat = gltf.add_material(face, shader="VertexLit")
            faces.append(gltf.add_node(face, mesh=gltf.add_mesh(mesh, [mat]),
                                       extras={"active": k == 0}))
        faces.append(lids_node(gltf, "Body", (255, 230, 200, 255), (0.02, 0.015), 0.035))
    bones_root, joints = skeleton(gltf, {"Head": faces} if with_faces else None)
    skin = gltf.add_skin(root_name + "Skin", joints, inverse_binds(), skeleton=bones_root[0])
    meshes = []
    for part, bones in PARTS:
        mat = gltf.add_material(f"{root_name}_{part}", shader="VertexLit")
        mesh = gltf.add_mesh(part_mesh(part, bones, colour(seed, part)), [mat])
        meshes.append(gltf.add_node("MESH_" + part, mesh=mesh, skin=skin))
    root = gltf.add_node(root_name, children=bones_root + meshes)
    gltf.add_scene([root])
    gltf.write(path)


# Each character's own faces (Korvan/Riders/<name>/Face.glb): the five
# moods in the body's face order, each a skin-toned plate on the front of
# the head with the character's eyes and a mouth for the mood, in head
# space as the body's own faces are.
CHARACTER_FACES = {
    # skin, eye colour, eye half size, eye spacing, brow
    "Zuda": ((236, 196, 160, 255), (40, 30, 26, 255), (0.012, 0.012), 0.035, True),
    "Minty": ((214, 236, 214, 255), (40, 110, 70, 255), (0.016, 0.018), 0.04, False),
}
# The mouth of each mood: half width, half height, height offset.
MOUTHS = {
    "Face_Happy": (0.035, 0.008, -0.03),
    "Face_Relief": (0.025, 0.006, -0.028),
    "Face_Shock": (0.014, 0.02, -0.035),
    "Face_Wince": (0.03, 0.004, -0.026),
    "Face_Neutral": (0.022, 0.004, -0.03),
}
MOUTH_COLOUR = (150, 50, 50, 255)


def face_mesh(name, character):
    skin, eye, eye_half, spacing, brow = CHARACTER_FACES[character]
    parts = [((0.0, 0.13, 0.105), (0.07, 0.05, 0.01), skin)]
    squint = 0.4 if name == "Face_Wince" else 1.0
    for side in (-1, 1):
        parts.append(((side * spacing, 0.145, 0.117), (eye_half[0], eye_half[1] * squint, 0.003), eye))
        if brow:
            parts.append(((side * spacing, 0.168, 0.117), (eye_half[0] * 1.4, 0.003, 0.003), eye))
    mw, mh, my = MOUTHS[name]
    parts.append(((0.0, 0.13 + my, 0.117), (mw, mh, 0.003), MOUTH_COLOUR))
    positions, normals, colors, indices = [], [], [], []
    for centre, half, rgba in parts:
        p, n, i = box(centre, half)
        start = len(positions)
        positions += p
        normals += n
        colors += [rgba] * len(p)
        indices += [start + k for k in i]
    positions, normals, indices = mirrored(positions, normals, indices)
    return MeshData(name, positions=positions, normals=normals, colors=colors, submeshes=[indices])


def lids_node(gltf, owner, skin, eye_half, spacing):
    """The eyelids: a skin-coloured lid over each eye, centred on the node."""
    positions, normals, colors, indices = [], [], [], []
    for side in (-1, 1):
        p, n, i = box((side * spacing, 0.0, 0.0), (eye_half[0] * 1.3, eye_half[1] * 1.3, 0.0015))
        start = len(positions)
        positions += p
        normals += n
        colors += [skin] * len(p)
        indices += [start + k for k in i]
    positions, normals, indices = mirrored(positions, normals, indices)
    mesh = MeshData(LIDS, positions=positions, normals=normals, colors=colors, submeshes=[indices])
    mat = gltf.add_material(f"{owner}_{LIDS}", shader="VertexLit")
    return gltf.add_node(LIDS, mesh=gltf.add_mesh(mesh, [mat]), translation=LIDS_OPEN,
                         scale=(1.0, LIDS_OPEN_SCALE, 1.0))


def character_faces(content):
    for character in CHARACTER_FACES:
        gltf = Gltf()
        nodes = []
        for k, face in enumerate(FACES):
            mat = gltf.add_material(f"{character}_{face}", shader="VertexLit")
            nodes.append(gltf.add_node(face, mesh=gltf.add_mesh(face_mesh(face, character), [mat]),
                                       extras={"active": k == 0}))
        skin, _eye, eye_half, spacing, _brow = CHARACTER_FACES[character]
        nodes.append(lids_node(gltf, character, skin, eye_half, spacing))
        gltf.add_scene([gltf.add_node("Face", children=nodes)])
        out = os.path.join(content, ROOT, "Riders", character, "Face.glb")
        os.makedirs(os.path.dirname(out), exist_ok=True)
        gltf.write(out)


def graphic_picture(seed, width=64, height=32):
    """A board graphic: two colours from the seed in a pattern chosen by it
    (stripes, checks, bands or a centre disc), rows from the top."""
    digest = hashlib.md5(f"{seed}/graphic".encode()).digest()
    a = tuple(60 + digest[k] % 196 for k in range(3)) + (255,)
    b = tuple(60 + digest[3 + k] % 196 for k in range(3)) + (255,)
    kind = digest[6] % 4
    pixels = []
    for y in range(height):
        for x in range(width):
            if kind == 0:
                on = (x // 8) % 2 == 0
            elif kind == 1:
                on = (x // 8 + y // 8) % 2 == 0
            elif kind == 2:
                on = (y // 6) % 2 == 0
            else:
                on = (x - width / 2) ** 2 / 4 + (y - height / 2) ** 2 < (height * 0.4) ** 2
            pixels.append(a if on else b)
    return png_rgba(width, height, pixels)


# The "plain" graphic: the bare deck, one maple colour end to end.
PLAIN_GRAPHIC = "Boards/Graphics/plain"
PLAIN_COLOUR = (214, 178, 128, 255)


def plain_picture(width=64, height=32):
    return png_rgba(width, height, [PLAIN_COLOUR] * (width * height))


def board_graphics(content):
    """The pictures the board graphics and special boards name."""
    paths = [g["texture"] for g in items.graphics()]
    paths += [s["graphicTexture"] for s in items.special_boards() if s.get("graphicTexture")]
    for path in paths:
        out = os.path.join(content, ROOT, path + ".png")
        os.makedirs(os.path.dirname(out), exist_ok=True)
        with open(out, "wb") as f:
            f.write(plain_picture() if path == PLAIN_GRAPHIC else graphic_picture(path))


def board_parts(content):
    for entry in items.decks():
        gltf = Gltf()
        h = entry["height"]
        p, n, i = box((0.0, h - 0.01, 0.0), (0.11, 0.01, 0.4))
        # The graphic covers the top face end to end (u along the board);
        # the edges take the deck's own colour and the picture's middle.
        deck = colour(entry["ID"], "deck")
        colours = [(255, 255, 255, 255) if k // 4 == 2 else deck for k in range(len(p))]
        uvs = [((z + 0.4) / 0.8, (x + 0.11) / 0.22) if k // 4 == 2 else (0.5, 0.5)
               for k, (x, _y, z) in enumerate(p)]
        mesh = MeshData("Deck", positions=p, normals=n, colors=colours, uv0=uvs, submeshes=[i])
        mat = gltf.add_material("Deck", shader="VertexLit")
        root = gltf.add_node(entry["fileName"], mesh=gltf.add_mesh(mesh, [mat]))
        gltf.add_scene([root])
        gltf.write(os.path.join(content, ROOT, "Boards", "Decks", entry["fileName"] + ".glb"))
    for entry in items.trucks():
        gltf = Gltf()
        h = entry["height"]
        ends = []
        for end in ("Front", "Rear"):
            # The board's origin rides the trucks' height above the ground:
            # the hanger and riser reach up to the deck, the wheels down to
            # the ground.
            p, n, i = box((0.0, (0.07 - h * 0.45) * 0.5, 0.0), (0.07, (0.07 + h * 0.45) * 0.5, 0.025))
            wheel = colour(entry["ID"], "wheels")
            for side in (-1, 1):
                wp, wn, wi = box((side * 0.09, -h * 0.72, 0.0), (0.025, h * 0.28, h * 0.28))
                start = len(p)
                p += wp
                n += wn
                i += [start + k for k in wi]
            colours = [colour(entry["ID"], end)] * 24 + [wheel] * (len(p) - 24)
            mesh = MeshData(end, positions=p, normals=n, colors=colours, uv0=[(0.5, 0.5)] * len(p), submeshes=[i])
            mat = gltf.add_material(end, shader="VertexLit")
            # Where the wheels touch the ground: the board's wheel effects go there.
            point = gltf.add_node("WheelEffectPoint", translation=(0.0, -h, 0.0))
            ends.append(gltf.add_node(end, mesh=gltf.add_mesh(mesh, [mat]), children=[point]))
        root = gltf.add_node(entry["fileName"], children=ends)
        gltf.add_scene([root])
        gltf.write(os.path.join(content, ROOT, "Boards", "Trucks", entry["fileName"] + ".glb"))


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "content")
    for folder in ("Riders", "Costumes/Zuda", "Costumes/Minty", "Boards/Decks", "Boards/Trucks"):
        os.makedirs(os.path.join(content, ROOT, folder), exist_ok=True)
    skinned_model(os.path.join(content, ROOT, "Riders", "Body.glb"), "Body", "body", True)
    for entry in items.costumes():
        path = os.path.join(content, ROOT, "Costumes", entry["character"], entry["fileName"] + ".glb")
        skinned_model(path, entry["fileName"], entry["ID"], False)
    board_parts(content)
    board_graphics(content)
    character_faces(content)


if __name__ == "__main__":
    main()
