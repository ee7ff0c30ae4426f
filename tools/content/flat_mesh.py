"""Flat-shaded, vertex-coloured low-poly meshes for the content scripts, and
their .glb files through the shared glTF writer (standard library only)."""

import math
import os

from gltf_writer import Gltf, MeshData


class FlatMesh:
    """Flat-shaded, vertex-coloured triangles in the game's left-handed space."""

    def __init__(self):
        self.pos, self.nrm, self.col, self.idx = [], [], [], []

    def quad(self, a, b, c, d, colour):
        n = _normal(a, b, c)
        base = len(self.pos)
        for p in (a, b, c, d):
            self.pos.append(tuple(p))
            self.nrm.append(n)
            self.col.append(colour)
        self.idx += [base, base + 1, base + 2, base, base + 2, base + 3]

    def tri(self, a, b, c, colour):
        n = _normal(a, b, c)
        base = len(self.pos)
        for p in (a, b, c):
            self.pos.append(tuple(p))
            self.nrm.append(n)
            self.col.append(colour)
        self.idx += [base, base + 1, base + 2]

    def box(self, centre, size, colour, top=None, skip_bottom=True):
        cx, cy, cz = centre
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
        x0, x1, y0, y1, z0, z1 = cx - hx, cx + hx, cy - hy, cy + hy, cz - hz, cz + hz
        top = top or colour
        self.quad((x0, y1, z0), (x0, y1, z1), (x1, y1, z1), (x1, y1, z0), top)      # +y
        self.quad((x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1), colour)   # +x
        self.quad((x0, y0, z1), (x0, y1, z1), (x0, y1, z0), (x0, y0, z0), colour)   # -x
        self.quad((x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1), colour)   # +z
        self.quad((x1, y0, z0), (x0, y0, z0), (x0, y1, z0), (x1, y1, z0), colour)   # -z
        if not skip_bottom:
            self.quad((x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1), colour)

    def slope(self, x0, x1, z0, z1, y0, y1, colour, thickness=0.3):
        """A ramp surface rising from y0 at z0 to y1 at z1, with its sides."""
        self.quad((x0, y0, z0), (x0, y1, z1), (x1, y1, z1), (x1, y0, z0), colour)
        b0, b1 = min(y0, y1) - thickness, min(y0, y1) - thickness
        self.quad((x1, b0, z0), (x1, y0, z0), (x1, y1, z1), (x1, b1, z1), colour)
        self.quad((x0, b1, z1), (x0, y1, z1), (x0, y0, z0), (x0, b0, z0), colour)
        if y1 > y0:
            self.quad((x0, b1, z1), (x1, b1, z1), (x1, y1, z1), (x0, y1, z1), colour)
        elif y0 > y1:
            self.quad((x1, b0, z0), (x0, b0, z0), (x0, y0, z0), (x1, y0, z0), colour)

    def cylinder(self, base, radius, height, colour, sides=6):
        bx, by, bz = base
        for i in range(sides):
            a0 = 2 * math.pi * i / sides
            a1 = 2 * math.pi * (i + 1) / sides
            p0 = (bx + radius * math.cos(a0), by, bz + radius * math.sin(a0))
            p1 = (bx + radius * math.cos(a1), by, bz + radius * math.sin(a1))
            self.quad(p0, (p0[0], by + height, p0[2]), (p1[0], by + height, p1[2]), p1, colour)
            self.tri((bx, by + height, bz), (p1[0], by + height, p1[2]), (p0[0], by + height, p0[2]), colour)

    def cone(self, base, radius, height, colour, sides=6):
        bx, by, bz = base
        for i in range(sides):
            a0 = 2 * math.pi * i / sides
            a1 = 2 * math.pi * (i + 1) / sides
            p0 = (bx + radius * math.cos(a0), by, bz + radius * math.sin(a0))
            p1 = (bx + radius * math.cos(a1), by, bz + radius * math.sin(a1))
            self.tri(p0, (bx, by + height, bz), p1, colour)

    def bar(self, a, b, radius, colour):
        """A square bar from a to b (a rail)."""
        ax, ay, az = a
        bx, by, bz = b
        d = (bx - ax, by - ay, bz - az)
        length = math.sqrt(sum(x * x for x in d)) or 1.0
        # Side vector in the horizontal plane, up perpendicular to both.
        side = (d[2] / length, 0.0, -d[0] / length)
        if abs(side[0]) + abs(side[2]) < 1e-6:
            side = (1.0, 0.0, 0.0)
        up = _cross(side, (d[0] / length, d[1] / length, d[2] / length))
        corners = []
        for sx, sy in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            corners.append(tuple(side[i] * sx * radius + up[i] * sy * radius for i in range(3)))
        for i in range(4):
            c0, c1 = corners[i], corners[(i + 1) % 4]
            self.quad(_add(a, c0), _add(a, c1), _add(b, c1), _add(b, c0), colour)

    def wheel(self, radius, width, colour, sides=8):
        """A wheel about the x axis, centred on the origin."""
        hw = width / 2
        ring = [(0.0, radius * math.cos(2 * math.pi * i / sides), radius * math.sin(2 * math.pi * i / sides))
                for i in range(sides)]
        for i in range(sides):
            a, b = ring[i], ring[(i + 1) % sides]
            self.quad((-hw, a[1], a[2]), (-hw, b[1], b[2]), (hw, b[1], b[2]), (hw, a[1], a[2]), colour)
        for x, order in ((hw, 1), (-hw, -1)):
            for i in range(1, sides - 1):
                tri = [ring[0], ring[i], ring[i + 1]][::order]
                base = len(self.pos)
                n = (1.0 if x > 0 else -1.0, 0.0, 0.0)
                for p in tri:
                    self.pos.append((x, p[1], p[2]))
                    self.nrm.append(n)
                    self.col.append(colour)
                self.idx += [base, base + 1, base + 2]

    def sphere(self, radius, colour, rings=6, sides=10):
        for r in range(rings):
            t0, t1 = math.pi * r / rings, math.pi * (r + 1) / rings
            for s in range(sides):
                p0, p1 = 2 * math.pi * s / sides, 2 * math.pi * (s + 1) / sides

                def at(t, p):
                    return (radius * math.sin(t) * math.cos(p), radius * math.cos(t), radius * math.sin(t) * math.sin(p))
                self.quad(at(t0, p0), at(t0, p1), at(t1, p1), at(t1, p0), colour)

    def empty(self):
        return not self.idx


def _sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def _add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _normal(a, b, c):
    n = _cross(_sub(b, a), _sub(c, a))
    length = math.sqrt(sum(x * x for x in n)) or 1.0
    return (n[0] / length, n[1] / length, n[2] / length)


def write_glb(path, meshes):
    """A binary glTF file with one node and mesh per non-empty (name,
    FlatMesh), through the shared writer. The builders work in the game's
    left-handed space; glTF is right-handed, so x is mirrored and the winding
    reversed here (the importer undoes both)."""
    gltf = Gltf()
    roots = []
    for name, mb in meshes:
        if mb.empty():
            continue
        positions = [(-p[0], p[1], p[2]) for p in mb.pos]
        normals = [(-n[0], n[1], n[2]) for n in mb.nrm]
        colours = [tuple(max(0, min(255, int(round(c * 255)))) for c in col) + (255,) for col in mb.col]
        indices = []
        for t in range(0, len(mb.idx), 3):
            indices += [mb.idx[t], mb.idx[t + 2], mb.idx[t + 1]]
        mesh = gltf.add_mesh(MeshData(name, positions, normals=normals, colors=colours, submeshes=[indices]))
        roots.append(gltf.add_node(name, mesh=mesh))
    gltf.add_scene(roots)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    gltf.write(path)
