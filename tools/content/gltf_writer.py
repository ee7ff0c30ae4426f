#!/usr/bin/env python3
"""Writes binary glTF 2.0 files (.glb) from plain vertex lists, with Python's
standard library only. The content scripts build meshes, node trees, skins
and simple materials with it; the game reads the files back as meshes
("Props/Bench.glb#Seat") and as template objects (see
engine/render/GltfImporter.h).

    from gltf_writer import Gltf, MeshData

    gltf = Gltf()
    seat = MeshData("Seat", positions=[(0, 0, 0), (1, 0, 0), (0, 1, 0)],
                    colors=[(255, 0, 0, 255)] * 3, submeshes=[[0, 1, 2]])
    wood = gltf.add_material("Wood", color=(0.6, 0.4, 0.2, 1.0), shader="VertexLit")
    root = gltf.add_node("Bench", mesh=gltf.add_mesh(seat, [wood]),
                         translation=(0, 0.5, 0), extras={"layer": "Props"})
    gltf.add_scene([root])
    gltf.write("content/Korvan/Props/Bench.glb")

Output is byte for byte the same for the same input: the JSON keys keep a
fixed order, floats are stored as 32-bit little-endian values and the
accessor bounds are taken from those stored values.

Channels of a MeshData (every list one entry per vertex, or empty):
positions, normals (x, y, z), tangents (x, y, z, w), uv0, uv1 (u, v),
colors (r, g, b, a as 0..255 integers), joints (four bone indices) with
weights (four floats). Sub-meshes are index lists drawn with one material
each; every sub-mesh of a mesh shares its vertices. A sub-mesh given as
("lines", [...]) is a line list.

Node extras are kept as they are. The importer reads "layer", "tag",
"active" and "components" (component objects as in template JSON). A
material's "shader" and any further Material JSON fields go into its extras.
"""

import json
import struct
import sys
import zlib

ARRAY_BUFFER = 34962
ELEMENT_ARRAY_BUFFER = 34963

FLOAT = 5126
UNSIGNED_BYTE = 5121
UNSIGNED_SHORT = 5123
UNSIGNED_INT = 5125

MODE_LINES = 1
MODE_TRIANGLES = 4

GLB_MAGIC = 0x46546C67
CHUNK_JSON = 0x4E4F534A
CHUNK_BIN = 0x004E4942


def _f32(value):
    """The value as the 32-bit float it is stored as."""
    return struct.unpack("<f", struct.pack("<f", float(value)))[0]


def png_rgba(width, height, pixels):
    """A PNG file of RGBA pixels (rows from the top, 0..255 per channel)."""
    if len(pixels) != width * height:
        raise ValueError("one pixel per position")
    rows = b"".join(b"\0" + bytes(c for p in pixels[y * width:(y + 1) * width] for c in p) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


class MeshData:
    """One mesh: vertex channels and sub-meshes (index lists)."""

    def __init__(self, name, positions, normals=None, tangents=None, uv0=None, uv1=None, colors=None,
                 joints=None, weights=None, submeshes=None):
        self.name = name
        self.positions = [tuple(p) for p in positions]
        n = len(self.positions)
        self.normals = [tuple(v) for v in (normals or [])]
        self.tangents = [tuple(v) for v in (tangents or [])]
        self.uv0 = [tuple(v) for v in (uv0 or [])]
        self.uv1 = [tuple(v) for v in (uv1 or [])]
        self.colors = [tuple(v) for v in (colors or [])]
        self.joints = [tuple(v) for v in (joints or [])]
        self.weights = [tuple(v) for v in (weights or [])]
        for label, channel, width in (("normals", self.normals, 3), ("tangents", self.tangents, 4),
                                      ("uv0", self.uv0, 2), ("uv1", self.uv1, 2), ("colors", self.colors, 4),
                                      ("joints", self.joints, 4), ("weights", self.weights, 4)):
            if channel and len(channel) != n:
                raise ValueError(f"{name}: {label} has {len(channel)} entries for {n} vertices")
            if any(len(v) != width for v in channel):
                raise ValueError(f"{name}: every entry of {label} needs {width} values")
        if bool(self.joints) != bool(self.weights):
            raise ValueError(f"{name}: joints and weights go together")
        if any(not 0 <= c <= 255 for v in self.colors for c in v):
            raise ValueError(f"{name}: colours are 0..255 per channel")
        if submeshes is None:
            submeshes = [list(range(n))]
        self.submeshes = []
        for sub in submeshes:
            mode = MODE_TRIANGLES
            if isinstance(sub, tuple) and len(sub) == 2 and isinstance(sub[0], str):
                if sub[0] != "lines":
                    raise ValueError(f"{name}: unknown sub-mesh kind {sub[0]!r}")
                mode, sub = MODE_LINES, sub[1]
            sub = [int(i) for i in sub]
            if any(i < 0 or i >= n for i in sub):
                raise ValueError(f"{name}: an index points past the {n} vertices")
            if len(sub) % (3 if mode == MODE_TRIANGLES else 2):
                raise ValueError(f"{name}: an index list does not close its last primitive")
            self.submeshes.append((mode, sub))


class Gltf:
    """A glTF document being built; write() or to_glb() produce the file."""

    def __init__(self, generator="Korvan content tools"):
        self.generator = generator
        self.buffer = bytearray()
        self.buffer_views = []
        self.accessors = []
        self.meshes = []
        self.materials = []
        self.images = []
        self.textures = []
        self.samplers = []
        self.nodes = []
        self.skins = []
        self.scenes = []

    # --- binary data -------------------------------------------------------

    def _view(self, data, target=None):
        while len(self.buffer) % 4:
            self.buffer.append(0)
        view = {"buffer": 0, "byteOffset": len(self.buffer), "byteLength": len(data)}
        if target is not None:
            view["target"] = target
        self.buffer += data
        self.buffer_views.append(view)
        return len(self.buffer_views) - 1

    def _accessor(self, values, kind, component, normalized=False, target=ARRAY_BUFFER, bounds=False):
        width = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}[kind]
        code = {FLOAT: "f", UNSIGNED_BYTE: "B", UNSIGNED_SHORT: "H", UNSIGNED_INT: "I"}[component]
        flat = []
        for v in values:
            flat.extend(v if width > 1 else (v,))
        if component == FLOAT:
            flat = [_f32(x) for x in flat]
        else:
            flat = [int(x) for x in flat]
        data = struct.pack("<" + code * len(flat), *flat)
        accessor = {"bufferView": self._view(data, target), "componentType": component, "count": len(values),
                    "type": kind}
        if normalized:
            accessor["normalized"] = True
        if bounds and values:
            rows = [flat[i:i + width] for i in range(0, len(flat), width)]
            accessor["min"] = [min(r[c] for r in rows) for c in range(width)]
            accessor["max"] = [max(r[c] for r in rows) for c in range(width)]
        self.accessors.append(accessor)
        return len(self.accessors) - 1

    # --- document parts ----------------------------------------------------

    def add_image_png(self, name, png_bytes, filtered=True, clamp=False):
        """A PNG picture stored in the file; returns its texture index."""
        view = self._view(bytes(png_bytes))
        self.images.append({"name": name, "bufferView": view, "mimeType": "image/png"})
        sampler = {"magFilter": 9729 if filtered else 9728, "minFilter": 9987 if filtered else 9728,
                   "wrapS": 33071 if clamp else 10497, "wrapT": 33071 if clamp else 10497}
        if sampler not in self.samplers:
            self.samplers.append(sampler)
        self.textures.append({"sampler": self.samplers.index(sampler), "source": len(self.images) - 1})
        return len(self.textures) - 1

    def add_material(self, name, color=(1.0, 1.0, 1.0, 1.0), texture=None, shader=None, double_sided=False,
                     blend=False, extras=None):
        """A simple material: base colour, optional base-colour texture and
        the shader the game draws it with; returns its index."""
        pbr = {"baseColorFactor": [_f32(c) for c in color], "metallicFactor": 0.0, "roughnessFactor": 1.0}
        if texture is not None:
            pbr["baseColorTexture"] = {"index": texture}
        material = {"name": name, "pbrMetallicRoughness": pbr}
        if blend:
            material["alphaMode"] = "BLEND"
        if double_sided:
            material["doubleSided"] = True
        more = dict(extras or {})
        if shader is not None:
            more["shader"] = shader
        if more:
            material["extras"] = more
        self.materials.append(material)
        return len(self.materials) - 1

    def add_mesh(self, mesh, materials=None):
        """The mesh's channels and one primitive per sub-mesh (all sharing
        the vertex accessors); materials lists one index per sub-mesh (the
        last one repeats). Returns the mesh index."""
        attributes = {"POSITION": self._accessor(mesh.positions, "VEC3", FLOAT, bounds=True)}
        if mesh.normals:
            attributes["NORMAL"] = self._accessor(mesh.normals, "VEC3", FLOAT)
        if mesh.tangents:
            attributes["TANGENT"] = self._accessor(mesh.tangents, "VEC4", FLOAT)
        if mesh.uv0:
            attributes["TEXCOORD_0"] = self._accessor(mesh.uv0, "VEC2", FLOAT)
        if mesh.uv1:
            attributes["TEXCOORD_1"] = self._accessor(mesh.uv1, "VEC2", FLOAT)
        if mesh.colors:
            attributes["COLOR_0"] = self._accessor(mesh.colors, "VEC4", UNSIGNED_BYTE, normalized=True)
        if mesh.joints:
            big = max(max(j) for j in mesh.joints) > 255
            attributes["JOINTS_0"] = self._accessor(mesh.joints, "VEC4", UNSIGNED_SHORT if big else UNSIGNED_BYTE)
            attributes["WEIGHTS_0"] = self._accessor(mesh.weights, "VEC4", FLOAT)
        primitives = []
        for i, (mode, indices) in enumerate(mesh.submeshes):
            wide = len(mesh.positions) > 65535
            primitive = {"attributes": dict(attributes),
                         "indices": self._accessor(indices, "SCALAR", UNSIGNED_INT if wide else UNSIGNED_SHORT,
                                                   target=ELEMENT_ARRAY_BUFFER),
                         "mode": mode}
            if materials:
                primitive["material"] = materials[min(i, len(materials) - 1)]
            primitives.append(primitive)
        self.meshes.append({"name": mesh.name, "primitives": primitives})
        return len(self.meshes) - 1

    def add_node(self, name, mesh=None, translation=None, rotation=None, scale=None, children=(), skin=None,
                 extras=None):
        """A node: rotation is a quaternion (x, y, z, w). Returns its index."""
        node = {"name": name}
        if children:
            node["children"] = list(children)
        if mesh is not None:
            node["mesh"] = mesh
        if skin is not None:
            node["skin"] = skin
        if translation is not None:
            node["translation"] = [_f32(v) for v in translation]
        if rotation is not None:
            node["rotation"] = [_f32(v) for v in rotation]
        if scale is not None:
            node["scale"] = [_f32(v) for v in scale]
        if extras:
            node["extras"] = extras
        self.nodes.append(node)
        return len(self.nodes) - 1

    def set_children(self, node, children):
        self.nodes[node]["children"] = list(children)

    def add_skin(self, name, joints, inverse_bind_matrices, skeleton=None):
        """A skin over joint nodes; each inverse bind matrix is 16 floats in
        column order. Returns its index."""
        if len(joints) != len(inverse_bind_matrices):
            raise ValueError(f"{name}: one inverse bind matrix per joint")
        skin = {"name": name, "joints": list(joints),
                "inverseBindMatrices": self._accessor([tuple(m) for m in inverse_bind_matrices], "MAT4", FLOAT,
                                                      target=None)}
        if skeleton is not None:
            skin["skeleton"] = skeleton
        self.skins.append(skin)
        return len(self.skins) - 1

    def add_scene(self, roots, name="Scene"):
        self.scenes.append({"name": name, "nodes": list(roots)})
        return len(self.scenes) - 1

    # --- output ------------------------------------------------------------

    def document(self):
        doc = {"asset": {"version": "2.0", "generator": self.generator}}
        if self.scenes:
            doc["scene"] = 0
            doc["scenes"] = self.scenes
        for key, items in (("nodes", self.nodes), ("meshes", self.meshes), ("skins", self.skins),
                           ("materials", self.materials), ("textures", self.textures), ("samplers", self.samplers),
                           ("images", self.images), ("accessors", self.accessors),
                           ("bufferViews", self.buffer_views)):
            if items:
                doc[key] = items
        if self.buffer:
            doc["buffers"] = [{"byteLength": len(self.buffer)}]
        return doc

    def to_glb(self):
        text = json.dumps(self.document(), separators=(",", ":"), ensure_ascii=False).encode("utf-8")
        text += b" " * (-len(text) % 4)
        binary = bytes(self.buffer) + b"\0" * (-len(self.buffer) % 4)
        total = 12 + 8 + len(text) + (8 + len(binary) if binary else 0)
        out = struct.pack("<III", GLB_MAGIC, 2, total)
        out += struct.pack("<II", len(text), CHUNK_JSON) + text
        if binary:
            out += struct.pack("<II", len(binary), CHUNK_BIN) + binary
        return out

    def write(self, path):
        with open(path, "wb") as f:
            f.write(self.to_glb())


def sample():
    """The small document the importer's test reads: a vertex-coloured quad
    with two UV sets in two sub-meshes (a triangle list and a line list), a
    skinned strip over two joints, a textured material with extras and a
    node tree."""
    gltf = Gltf()
    quad = MeshData("Quad",
                    positions=[(-1, 0, -1), (1, 0, -1), (1, 0, 1), (-1, 0, 1)],
                    normals=[(0, 1, 0)] * 4,
                    uv0=[(0, 0), (1, 0), (1, 1), (0, 1)],
                    uv1=[(0.5, 0.5), (0.75, 0.5), (0.75, 0.75), (0.5, 0.75)],
                    colors=[(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 255, 128)],
                    submeshes=[[0, 2, 1, 0, 3, 2], ("lines", [0, 1, 1, 2])])
    strip = MeshData("Strip",
                     positions=[(0, 0, 0), (0.2, 0, 0), (0, 1, 0), (0.2, 1, 0), (0, 2, 0), (0.2, 2, 0)],
                     joints=[(0, 0, 0, 0), (0, 0, 0, 0), (0, 1, 0, 0), (0, 1, 0, 0), (1, 0, 0, 0), (1, 0, 0, 0)],
                     weights=[(1, 0, 0, 0), (1, 0, 0, 0), (0.5, 0.5, 0, 0), (0.5, 0.5, 0, 0), (1, 0, 0, 0),
                              (1, 0, 0, 0)],
                     submeshes=[[0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4]])
    checker = gltf.add_image_png("Checker", png_rgba(2, 2, [(255, 255, 255, 255), (0, 0, 0, 255),
                                                             (0, 0, 0, 255), (255, 0, 0, 255)]), filtered=False)
    painted = gltf.add_material("Painted", color=(1.0, 0.5, 0.25, 1.0), texture=checker, shader="VertexLit",
                                extras={"renderQueue": 2100})
    wire = gltf.add_material("Wire", color=(0.0, 0.0, 0.0, 1.0), shader="Unlit")
    skin_mat = gltf.add_material("Skin", shader="Lit", double_sided=True)
    quad_mesh = gltf.add_mesh(quad, [painted, wire])
    strip_mesh = gltf.add_mesh(strip, [skin_mat])
    hip = gltf.add_node("Hip", translation=(0, 0, 0))
    knee = gltf.add_node("Knee", translation=(0, 1, 0))
    gltf.set_children(hip, [knee])
    skin = gltf.add_skin("Leg", [hip, knee],
                         [(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
                          (1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1)], skeleton=hip)
    floor = gltf.add_node("Floor", mesh=quad_mesh, translation=(0, 0, 2), scale=(2, 1, 2),
                          extras={"layer": 8, "tag": "Ground"})
    body = gltf.add_node("Body", mesh=strip_mesh, skin=skin)
    root = gltf.add_node("Sample", children=[floor, body, hip], rotation=(0, 0.70710677, 0, 0.70710677),
                         extras={"components": [{"type": "GltfSampleMarker", "fields": {}}]})
    gltf.add_scene([root])
    return gltf


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: gltf_writer.py OUTPUT.glb   (writes the importer's sample document)", file=sys.stderr)
        sys.exit(2)
    sample().write(sys.argv[1])
