#!/usr/bin/env python3
"""Writes the course's street pieces and props: one section template for
every terminal that Korvan/rules can produce (Korvan/Sections/<name>.json),
one prop template for every terminal of Korvan/prop_rules
(Korvan/Props/<name>.json), their low-poly vertex-coloured meshes
(Korvan/Sections/Meshes/<name>.glb, Korvan/Props/Meshes/<name>.glb) and the
bake configuration of the sections (Korvan/SectionBake.json).

Every section runs along +z from its "StartPoint" (the origin) to its
"EndPoint". The street is 12 units of road (x -6..6) between kerbs and 4-unit
pavements, with building fronts at x = +-10 behind invisible walls. Ground
colliders lie on layer 8 (road, pavements, ramps, ledges), rail bars on layer
16 (the second ground layer), walls on layer 9, trigger volumes of prop
fields on layer 2 (ignored by rays), the start section's tutorial volumes on
the tutorial layer (met by the rider object alone). Gaps carry a fall zone in the pit and
obstacles a crash zone around them. Lengths and jumps fit the board's ground
speed of 17.5 units per second (35 at most); launch pieces raise it with a
speed override. Every section fills its coin slots and its powerup slot when
generated (SectionPickups); the crossings carry traffic spawners on their
cross street (the tram crossing its tram). Layer numbers come from the game's
layer table (src/core/Layers.h, read by layers.py).

    python3 tools/content/make_course.py [content folder]
"""

import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from flat_mesh import FlatMesh as MeshBuilder, write_glb, _add, _sub  # noqa: E402
from layers import LAYERS  # noqa: E402
import world_life  # noqa: E402

ROOT = "Korvan"

# Layers: the game's layer table (src/core/Layers.h).
LAYER_DEFAULT = LAYERS["DEFAULT"]
LAYER_IGNORE_RAYCAST = LAYERS["IGNORE_RAYCAST"]
LAYER_GROUND = LAYERS["ENVIRONMENT"]
LAYER_WALL = LAYERS["HAZARD"]
LAYER_GROUND_PROPS = LAYERS["GRIND"]
LAYER_TUTORIAL = LAYERS["TUTORIAL"]
LAYER_DEBRIS = LAYERS["DEBRIS"]

# Kinds of grind rail (the rider's GrindRail::GrindType).
GRIND_RAIL = 1
GRIND_LEFT_EDGE = 2
GRIND_RIGHT_EDGE = 3
GRIND_STRAIGHT = 4

# Trick volumes: the trick asked of a rider flying through (KorvanTrick ids).
TRICK_SUPER_ZUDA = 2
TRICK_KICKFLIP = 10
TRICK_CANNONBALL = 12
TRICK_HALF_FLIP = 15
TRICK_MELON_GRAB = 16
# A trick hint lies this far before the lip of its ramp.
HINT_LEAD = 12.0

ROAD_HALF = 6.0
KERB_H = 0.15
WALK_OUT = 10.0

# Source materials of the bake (names the bake configuration knows).
MAT_STREET = "Korvan/Materials/Street"
MAT_PROPS = "Korvan/Materials/Props"
# The trick hints: drawn blended by their vertex colours' alpha.
MAT_HINT = "Korvan/Materials/TrickHint"

# Colours (sRGB 0..1). The themes' filters recolour them per theme.
C = {
    "asphalt": (0.23, 0.24, 0.26),
    "asphalt_dark": (0.17, 0.18, 0.2),
    "line": (0.92, 0.9, 0.78),
    "zebra": (0.95, 0.95, 0.93),
    "kerb": (0.62, 0.61, 0.58),
    "pavement": (0.72, 0.7, 0.66),
    "concrete": (0.66, 0.65, 0.62),
    "ramp": (0.55, 0.5, 0.45),
    "metal": (0.55, 0.58, 0.62),
    "rail": (0.85, 0.32, 0.2),
    "wood": (0.55, 0.36, 0.2),
    "grass": (0.3, 0.55, 0.22),
    "leaves": (0.22, 0.5, 0.2),
    "trunk": (0.4, 0.28, 0.18),
    "water": (0.3, 0.55, 0.8),
    "snow": (0.93, 0.95, 0.98),
    "tram_rail": (0.45, 0.45, 0.48),
    "warning": (0.95, 0.75, 0.1),
    "red": (0.8, 0.15, 0.12),
    "glass": (0.45, 0.6, 0.72),
    "roof": (0.35, 0.3, 0.3),
    "dirt": (0.42, 0.33, 0.24),
}

# Building fronts: the four themes' palettes side by side (the theme's
# filters shift them further).
BUILDING_COLOURS = [
    (0.93, 0.78, 0.62), (0.72, 0.84, 0.86), (0.95, 0.88, 0.7), (0.85, 0.62, 0.6),  # San Francisco pastels
    (0.62, 0.3, 0.24), (0.5, 0.42, 0.38), (0.7, 0.45, 0.32), (0.42, 0.36, 0.34),   # New York brick
    (0.96, 0.9, 0.8), (0.93, 0.8, 0.62), (0.85, 0.9, 0.86), (0.98, 0.85, 0.75),    # Los Angeles stucco
    (0.45, 0.46, 0.44), (0.38, 0.4, 0.36), (0.52, 0.5, 0.46), (0.35, 0.33, 0.33),  # zombie greys
]


def r3(v):
    return [round(float(x), 4) for x in v]


# --- geometry ----------------------------------------------------------------

# --- template objects -------------------------------------------------------

def obj(name, position=(0, 0, 0), rotation=None, layer=None, components=None, children=None, scale=None,
        active=True):
    o = {"name": name}
    if not active:
        o["active"] = False
    if layer is not None:
        o["layer"] = layer
    t = {"position": r3(position)}
    if rotation is not None:
        t["rotation"] = r3(rotation)
    if scale is not None:
        t["scale"] = r3(scale)
    o["transform"] = t
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def box_collider(size, centre=(0, 0, 0), trigger=False):
    fields = {"size": r3(size), "center": r3(centre)}
    if trigger:
        fields["isTrigger"] = True
    return {"type": "BoxCollider", "fields": fields}


class Section:
    def __init__(self, name, length, end_y=0.0):
        self.name = name
        self.length = float(length)
        self.end_y = end_y
        self.road = MeshBuilder()      # baked group: the street surface
        self.meshes = MeshBuilder()    # pavements, buildings, street furniture
        self.bumps = MeshBuilder()     # ramps, ledges, rails, obstacles
        self.ground = []               # collider objects on the ground layer
        self.ground_props = []         # rail bars
        self.walls = []
        self.extra = []                # logic children (props, zones, slots)
        self.path = None
        self.override = None
        self.coin_rows = []
        self.respawns = [4.0]
        self.rails = []
        self.mode_props = []
        self.no_walls = False
        self.has_hint = False

    # Ground pieces carry a collider and a visual.
    def slab(self, name, x0, x1, z0, z1, top, colour, builder=None, thickness=1.0, layer=LAYER_GROUND):
        cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
        size = (x1 - x0, thickness, z1 - z0)
        centre = (cx, top - thickness / 2, cz)
        (builder or self.road).box(centre, size, colour, skip_bottom=True)
        target = self.ground if layer == LAYER_GROUND else self.ground_props
        target.append(obj(name, centre, layer=layer, components=[box_collider(size)]))

    def ramp(self, name, x0, x1, z0, z1, y0, y1, colour=C["ramp"]):
        """A ramp from (z0, y0) to (z1, y1): a tilted box collider and its visual."""
        self.bumps.slope(x0, x1, z0, z1, y0, y1, colour)
        run = z1 - z0
        rise = y1 - y0
        length = math.sqrt(run * run + rise * rise)
        angle = -math.degrees(math.atan2(rise, run))
        t = 0.4
        # The collider's top face is the ramp surface.
        cy = (y0 + y1) / 2 - t / 2 * math.cos(math.radians(angle))
        cz = (z0 + z1) / 2 - t / 2 * math.sin(math.radians(-angle))
        self.ground.append(obj(name, ((x0 + x1) / 2, cy, cz), rotation=(angle, 0, 0), layer=LAYER_GROUND,
                               components=[box_collider((x1 - x0, t, length))]))

    def rail(self, name, points, height_offset=0.0, grind=GRIND_RAIL):
        """A grind rail: a bar mesh, a bar collider on the second ground layer
        and the spline the rail follows, with the grind rail that snaps the
        rider onto it (`grind`: the kind of rail, which with the side the
        rider comes from chooses the grind trick)."""
        for a, b in zip(points, points[1:]):
            self.bumps.bar(a, b, 0.06, C["rail"])
            mid = tuple((a[i] + b[i]) / 2 for i in range(3))
            d = _sub(b, a)
            length = math.sqrt(sum(x * x for x in d))
            pitch = -math.degrees(math.atan2(d[1], math.hypot(d[0], d[2])))
            yaw = math.degrees(math.atan2(d[0], d[2]))
            self.ground_props.append(obj(name + "_Bar%d" % len(self.ground_props), mid, rotation=(pitch, yaw, 0),
                                         layer=LAYER_GROUND_PROPS,
                                         components=[box_collider((0.12, 0.12, length))]))
        for p in points:
            # Posts down to the ground.
            if p[1] > 0.3:
                self.bumps.box((p[0], p[1] / 2, p[2]), (0.1, p[1], 0.1), C["metal"])
        self.rails.append(obj(name, (0, 0, 0), components=[
            {"type": "Spline", "fields": {"points": [r3(p) for p in points]}},
            {"type": "GrindRail", "fields": {"type": grind}}]))

    def trick_spot(self, name, z_lip, y_lip, width, trick, x=0.0, length=5.0):
        """A trick spot: the volume over a ramp's lip (from z_lip on) that asks
        the rider flying through for `trick`, and the hint on the road
        before it that fades in as the rider comes near (the section's
        "Hint" mesh)."""
        self.extra.append(obj(name + "_TrickVolume", (x, y_lip + 1.5, z_lip + length / 2), layer=LAYER_TUTORIAL,
                              components=[box_collider((width, 3.0, length), trigger=True),
                                          {"type": "TriggerTrick", "fields": {"trick": trick}}]))
        z_hint = z_lip - HINT_LEAD
        self.extra.append(obj(name + "_TrickHint", (x, self.height_at(z_hint) + 0.02, z_hint), components=[
            {"type": "MeshFilter", "fields": {"mesh": "%s/Sections/Meshes/%s.glb#Hint" % (ROOT, self.name)}},
            {"type": "MeshRenderer", "fields": {"materials": [MAT_HINT]}},
            {"type": "TrickHint"}]))
        self.has_hint = True

    def assist(self, name, centre, size, strength=0.6):
        """A volume that steers the rider straight down the course while it
        rides through (lining it up with what lies ahead)."""
        self.extra.append(obj(name, centre, layer=LAYER_IGNORE_RAYCAST,
                              components=[box_collider(size, trigger=True),
                                          {"type": "KorvanAssist", "fields": {"strength": strength}}]))

    def prop_spot(self, name, position, axiom):
        """A spot the prop grammar fills from `axiom` with the section's
        generator (a key, a distance booster, or nothing)."""
        self.extra.append(obj(name, position, components=[{"type": "RandomProp", "fields": {"axiom": axiom}}]))

    def obstacle(self, name, centre, size, colour, crash_type=2):
        """A solid obstacle with a crash zone around it."""
        self.bumps.box(centre, size, colour)
        pad = (size[0] + 0.4, size[1] + 0.4, size[2] + 0.4)
        self.extra.append(obj(name, centre, layer=LAYER_DEFAULT, components=[box_collider(size)], children=[
            obj("CrashZone", (0, 0, 0), layer=LAYER_IGNORE_RAYCAST,
                components=[box_collider(pad, trigger=True),
                            {"type": "CrashZone", "fields": {"crashType": crash_type}}])]))

    def pit(self, z0, z1, depth=6.0, x0=-WALK_OUT, x1=WALK_OUT):
        """A gap in the street: walls down to a pit floor and a fall zone."""
        self.meshes.quad((x0, 0, z0), (x0, -depth, z0), (x1, -depth, z0), (x1, 0, z0), C["concrete"])
        self.meshes.quad((x1, 0, z1), (x1, -depth, z1), (x0, -depth, z1), (x0, 0, z1), C["concrete"])
        self.meshes.quad((x0, -depth, z0), (x0, -depth, z1), (x1, -depth, z1), (x1, -depth, z0), C["dirt"])
        zc = (z0 + z1) / 2
        self.extra.append(obj("FallZone", (0, -depth + 1.0, zc), layer=LAYER_IGNORE_RAYCAST,
                              components=[box_collider((x1 - x0, 2.0, z1 - z0), trigger=True),
                                          {"type": "FallZone", "fields": {"crashType": 5,
                                                                           "cameraTarget": "FallZone/Camera",
                                                                           "maxCameraHeight": 5.0}}],
                              children=[obj("Camera", (0, depth + 3.0, -(z1 - z0) / 2 - 6.0))]))
        # The gap is filmed from the near edge, above it: a rider falling into
        # the pit, and in replays one jumping across (the zone reaches up
        # through the jump's height).
        air = 4.0
        mid = (air - depth) / 2
        self.extra.append(obj("PitCameraZone", (0, mid, zc), layer=LAYER_IGNORE_RAYCAST,
                              components=[box_collider((x1 - x0, depth + air, z1 - z0), trigger=True),
                                          {"type": "ActionCameraZone"}],
                              children=[obj("ZonePoint", (3.0, 3.0 - mid, -(z1 - z0) / 2 - 4.0))]))
        # The far wall face stops a short jump with a crash.
        self.extra.append(obj("GapWall", (0, -depth / 2, z1 + 0.05), layer=LAYER_IGNORE_RAYCAST,
                              components=[box_collider((x1 - x0, depth - 0.3, 0.3), trigger=True),
                                          {"type": "CrashZone", "fields": {"crashType": 3}}]))

    def to_template(self):
        L = self.length
        children = [
            obj("StartPoint", (0, 0, 0)),
            obj("EndPoint", (0, self.end_y, L)),
        ]
        if self.path:
            children.append(obj("SectionPath", (0, 0, 0), components=[
                {"type": "Spline", "fields": {"points": [r3(p) for p in self.path]}},
                {"type": "SectionPath"}]))
        road_children = renderer_child("Sections", self.name, "Road", self.road, MAT_STREET) + list(self.ground)
        children.append(obj("Road", layer=LAYER_GROUND, children=road_children))
        children.append(obj("Meshes", children=renderer_child("Sections", self.name, "Meshes", self.meshes, MAT_STREET)))
        bumps_children = renderer_child("Sections", self.name, "Bumps", self.bumps, MAT_STREET) + list(self.ground_props)
        children.append(obj("Bumps", children=bumps_children))
        if self.rails:
            children.append(obj("Rails", children=self.rails))
        if not self.no_walls:
            walls = []
            for side in (-1, 1):
                walls.append(obj("Wall_%s" % ("L" if side < 0 else "R"),
                                 (side * (WALK_OUT + 0.5), 3.0 + min(0.0, self.end_y), L / 2),
                                 layer=LAYER_WALL, components=[box_collider((1.0, 10.0 + abs(self.end_y), L))]))
            children.append(obj("Walls", layer=LAYER_WALL, children=walls))
        respawns = [obj("Respawn_%d" % i, (0, self.height_at(z) + 0.1, z), components=[
            {"type": "RespawnPoint", "fields": {"xRange": 30.0}}]) for i, z in enumerate(self.respawns)]
        children.append(obj("Respawns", children=respawns))
        coins = []
        for z, lane in self.coin_rows:
            coins.append(obj("CoinSlot_%d" % len(coins), (lane, self.height_at(z) + 1.0, z)))
        children.append(obj("Coins", children=coins))
        children.append(obj("Powerups", children=[obj("PowerupSlot", (0, self.height_at(L * 0.6) + 1.0, L * 0.6))]))
        children += self.extra
        children += self.mode_props
        fields = {}
        if self.override:
            fields = {"hasSpeedOverride": True, "groundSpeed": self.override[0],
                      "maxOverSpeed": self.override[1], "overspeedSlope": self.override[2]}
        comp = {"type": "KorvanWorldSection"}
        if fields:
            comp["fields"] = fields
        # The coins on the coin slots and one pickup drawn for the powerup
        # slot (a powerup or the crash-effect pickup) at every generation.
        return obj(self.name, components=[comp, {"type": "SectionPickups"}], children=children)

    def height_at(self, z):
        return 0.0 if self.end_y == 0 else self.end_y * max(0.0, min(1.0, z / self.length))


def hint_mesh():
    """Three chevrons on the road pointing down the course (object space)."""
    mb = MeshBuilder()
    for k in range(3):
        z = k * 1.6
        for side in (-1, 1):
            a = (side * 1.4, 0.0, z)
            b = (0.0, 0.0, z + 1.0)
            c = (0.0, 0.0, z + 1.6)
            d = (side * 1.4, 0.0, z + 0.6)
            if side < 0:
                mb.quad(a, d, c, b, C["warning"])
            else:
                mb.quad(a, b, c, d, C["warning"])
    return mb


def mesh_components(section, part):
    """Unused: the renderers live on their own child (see renderer_child)."""
    return None


def renderer_child(folder, owner, part, builder, material):
    """The object that draws one part's mesh with a source material of the bake."""
    if builder.empty():
        return []
    return [obj(part + "_Mesh", components=[
        {"type": "MeshFilter", "fields": {"mesh": "%s/%s/Meshes/%s.glb#%s" % (ROOT, folder, owner, part)}},
        {"type": "MeshRenderer", "fields": {"materials": [material]}}])]


# --- the street kit ----------------------------------------------------------

def street_base(s, z0=0.0, z1=None, road=True, pavements=True, buildings=True, seed=0, narrow=False):
    z1 = s.length if z1 is None else z1
    half = 4.5 if narrow else ROAD_HALF
    if road:
        s.slab("Asphalt", -half, half, z0, z1, 0.0, C["asphalt"])
        # Centre line dashes.
        z = z0 + 1.0
        while z + 3.0 <= z1:
            s.road.quad((-0.1, 0.01, z), (-0.1, 0.01, z + 3.0), (0.1, 0.01, z + 3.0), (0.1, 0.01, z), C["line"])
            z += 6.0
    if pavements:
        for side in (-1, 1):
            xa, xb = sorted((side * half, side * WALK_OUT))
            s.slab("Pavement_%s" % ("L" if side < 0 else "R"), xa, xb, z0, z1, KERB_H, C["pavement"], s.meshes)
            kx = side * (half + 0.15)
            s.meshes.box((kx, KERB_H / 2, (z0 + z1) / 2), (0.3, KERB_H + 0.02, z1 - z0), C["kerb"])
    if buildings:
        add_buildings(s, z0, z1, seed)


def add_buildings(s, z0, z1, seed):
    rng = _Lcg(seed * 7919 + len(s.name))
    for side in (-1, 1):
        z = z0
        while z < z1 - 0.5:
            w = min(z1 - z, 6.0 + rng.next() * 10.0)
            h = 6.0 + rng.next() * 14.0
            depth = 8.0
            colour = BUILDING_COLOURS[int(rng.next() * len(BUILDING_COLOURS))]
            x = side * (WALK_OUT + depth / 2)
            s.meshes.box((x, h / 2, z + w / 2), (depth, h, w - 0.2), colour, top=C["roof"])
            # Windows: a band of glass quads on the street face.
            face = side * WALK_OUT - side * 0.02
            for floor in range(1, int(h / 3)):
                y = floor * 3.0
                for k in range(int((w - 0.2) / 2.5)):
                    wz = z + 0.8 + k * 2.5
                    if side < 0:
                        s.meshes.quad((face, y, wz), (face, y + 1.4, wz), (face, y + 1.4, wz + 1.2), (face, y, wz + 1.2),
                                      C["glass"])
                    else:
                        s.meshes.quad((face, y, wz + 1.2), (face, y + 1.4, wz + 1.2), (face, y + 1.4, wz), (face, y, wz),
                                      C["glass"])
            z += w


class _Lcg:
    def __init__(self, seed):
        self.state = (seed * 2654435761 + 12345) & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 4294967296.0


def pavement_props(s, z0=2.0, z1=None, axiom="SidewalkClutter", lamps=True):
    z1 = s.length - 2.0 if z1 is None else z1
    for side in (-1, 1):
        x_lo = (ROAD_HALF + 0.6) if side > 0 else -WALK_OUT + 0.4
        width = WALK_OUT - ROAD_HALF - 1.0
        s.extra.append(obj("PropField_%s" % ("L" if side < 0 else "R"),
                           (x_lo + width / 2, KERB_H + 1.0, (z0 + z1) / 2), layer=LAYER_IGNORE_RAYCAST,
                           components=[box_collider((width, 2.0, z1 - z0), trigger=True),
                                       {"type": "RandomPropField", "fields": {
                                           "axiom": axiom, "min": 0, "max": 1, "spacedOut": True}}]))
    if lamps:
        z = 6.0
        k = 0
        while z < s.length - 2.0:
            for side in (-1, 1):
                s.extra.append(obj("Lamp_%d" % k, (side * (ROAD_HALF + 0.8), KERB_H, z),
                                   rotation=(0, 90 if side < 0 else -90, 0),
                                   components=[{"type": "RuleProp", "fields": {"axiom": "StreetLamp"}}]))
                k += 1
            z += 20.0


def parked_cars(s, z, side):
    # Just below the road: the snap ray searches the 4 units above the spot.
    s.extra.append(obj("Parking_%d" % len(s.extra), (side * (ROAD_HALF - 1.3), -0.2, z),
                       rotation=(0, 0, 0), components=[
        {"type": "RandomProp", "fields": {"axiom": "ParkedCars", "snapToGround": True,
                                          "LayerGround": 1 << LAYER_GROUND}}]))


def coins_line(s, z0, z1, lane=0.0, step=2.0):
    z = z0
    while z <= z1:
        s.coin_rows.append((z, lane))
        z += step


def traffic(s, name, points, nodes, axiom="DrivingCars", speed=6.0, torque=400.0, max_active=1, delays=(2.0, 5.0),
            spawn_sensor=None):
    """A traffic spawner along `points` (section space, in driving order):
    `nodes` are (position along the path from its start, prewarm spawn,
    respawn point); vehicles take the speed and motor torque of the last
    node they passed. With `spawn_sensor` (centre, size) a respawn waits
    while the rider is inside that box, so that nothing appears in view."""
    a, b = points[0], points[-1]
    length = math.sqrt(sum((b[i] - a[i]) ** 2 for i in range(3)))
    children = [obj("Path", components=[{"type": "Spline", "fields": {"points": [r3(p) for p in points]}}])]
    if spawn_sensor is not None:
        centre, size = spawn_sensor
        children.append(obj("SpawnSensor", centre, layer=LAYER_IGNORE_RAYCAST, components=[
            box_collider(size, trigger=True),
            {"type": "TriggerZone", "fields": {"detectionLayer": 1 << LAYERS["KORVAN"]}}]))
    for i, (d, prewarm, respawn) in enumerate(nodes):
        t = d / length
        at = tuple(a[k] + (b[k] - a[k]) * t for k in range(3))
        fields = {"targetVelocity": speed, "motorTorque": torque}
        if prewarm:
            fields["allowPrewarmSpawn"] = True
        if respawn:
            fields["respawnPoint"] = True
            if spawn_sensor is not None:
                fields["spawnSensor"] = {"object": name + "/SpawnSensor", "component": "TriggerZone"}
        # The node stands on its path by distance: the spawner reads its
        # path parameter from the placement.
        children.append(obj("Node_%d" % i, at, components=[
            {"type": "SplineObject", "fields": {"offset": round(float(d), 4), "offsetType": 2, "alignToPath": False,
                                                "path": name + "/Path"}},
            {"type": "VehicleControlNode", "fields": fields}]))
    s.extra.append(obj(name, components=[{"type": "VehicleSpawner", "fields": {
        "axiom": axiom, "maxActiveVehicles": max_active, "minSpawnDelay": delays[0], "maxSpawnDelay": delays[1]}}],
        children=children))


def oncoming_traffic(s, axiom="DrivingCars"):
    """Oncoming cars in the far lane (-x), from the section's end to 20 units
    into the section before it (short of a parked car there): they pass the
    rider and leave the road behind it. A car is placed when the section is
    made, far ahead of the rider, and another only while the rider is more
    than 80 units short of the end."""
    x = -(ROAD_HALF - 1.8)
    far = s.length - 1.0
    traffic(s, "Traffic_Oncoming", [(x, 0.05, far), (x, 0.05, -20.0)],
            [(1.0, False, True), (far * 0.5, True, False), (far + 18.0, False, False)], axiom=axiom,
            speed=7.0, delays=(3.0, 6.0),
            spawn_sensor=((x + 4.0, 2.0, (s.length - 80.0) / 2), (WALK_OUT * 2, 6.0, s.length + 80.0)))


def cross_traffic(s, z_centre, axiom="DrivingCars"):
    """Both lanes of a cross street at z_centre: +x on the near lane, -x on
    the far one; a vehicle may wait at either end or half-way across."""
    ends = 28.0
    for i, (z, sign) in enumerate(((z_centre - 2.5, 1), (z_centre + 2.5, -1))):
        traffic(s, "Traffic_%d" % i, [(-sign * ends, 0.05, z), (sign * ends, 0.05, z)],
                [(2.0, True, True), (16.0, True, False), (2 * ends - 1.0, False, False)], axiom=axiom)


# The height of a blowing newspaper page: the rider's chest; of a drifting
# carrier bag: a little above the rider's head.
SHEET_HEIGHT = 1.2
BAG_HEIGHT = 2.5


def straight(name, length=40, seed=0, narrow=False, cars=True, oncoming=False):
    s = Section(name, length)
    street_base(s, seed=seed, narrow=narrow)
    pavement_props(s)
    if cars:
        parked_cars(s, length * 0.3, -1)
        parked_cars(s, length * 0.7, 1)
    if oncoming:
        oncoming_traffic(s)
    coins_line(s, 8, length - 8, lane=(seed % 3 - 1) * 3.0)
    s.respawns = [4.0, length / 2]
    if length >= 80:
        # The long straight may hold a distance booster hovering over the road.
        s.prop_spot("BoosterSpot", (0, 0, 30.0), "Boosters")
    # A newspaper page may blow along the coins' line at chest height.
    s.prop_spot("SheetSpot", ((seed % 3 - 1) * 3.0, SHEET_HEIGHT, length * 0.45), "LooseSheet")
    # A carrier bag may drift over it early on.
    s.prop_spot("BagSpot", ((seed % 3 - 1) * 3.0, BAG_HEIGHT, length * 0.2), "LooseBag")
    # And a stack of cones may stand on it further on.
    s.prop_spot("StackSpot", ((seed % 3 - 1) * 3.0, 0.0, length * 0.8), "ConeStack")
    if narrow:
        # A loose cone may stand in the middle of the narrow street near its
        # end, clear of the page and bag on the coins' line.
        s.prop_spot("ConeSpot", (0.0, 0.0, length * 0.9), "LooseCone")
    return s


def curb(name, sides, planters=False):
    s = Section(name, 30)
    street_base(s, seed=3)
    for side in sides:
        # A kerb ledge on the road edge: 0.4 high, grindable along its edge.
        x = side * (ROAD_HALF - 1.0)
        s.slab("Curb_%d" % side, x - 0.6, x + 0.6, 6.0, 24.0, 0.4, C["concrete"], s.bumps)
        # The edge on the road side: the left kerb's right edge, the right one's left.
        s.rail("Curb_Edge_%d" % side, [(x - side * 0.6, 0.4, 6.0), (x - side * 0.6, 0.4, 24.0)],
               grind=GRIND_RIGHT_EDGE if side < 0 else GRIND_LEFT_EDGE)
        if planters:
            for z in (8.0, 15.0, 22.0):
                s.bumps.box((x, 0.4 + 0.3, z), (1.0, 0.6, 1.0), C["concrete"])
                s.bumps.box((x, 1.05, z), (0.9, 0.1, 0.9), C["grass"])
    pavement_props(s, lamps=False)
    coins_line(s, 6, 24, lane=0.0)
    return s


def ramp_section(name, kind):
    L = 40
    s = Section(name, L)
    street_base(s, seed=5)
    if kind == "kicker":
        s.ramp("Kicker", -2.0, 2.0, 16.0, 20.0, 0.0, 0.9)
        s.bumps.box((0, 0.45, 20.15), (4.0, 0.9, 0.3), C["ramp"])
        s.trick_spot("Kicker", 20.3, 0.9, 4.0, TRICK_KICKFLIP)
        s.assist("KickerAssist", (0.0, 1.0, 13.0), (4.0, 2.0, 5.0))
        coins_line(s, 21, 30, step=1.5)
    elif kind == "quarter":
        # A curved wall approximated by three planks on the right.
        for i, (z0, z1, y0, y1) in enumerate(((14, 17, 0, 0.8), (17, 19, 0.8, 1.8), (19, 20.5, 1.8, 3.0))):
            s.ramp("Quarter_%d" % i, 1.0, 5.5, z0, z1, y0, y1)
        s.obstacle("QuarterBack", (3.25, 1.5, 20.75), (4.5, 3.0, 0.5), C["ramp"], crash_type=3)
        coins_line(s, 8, 14, lane=3.0)
    elif kind == "launch":
        s.ramp("Launch", -2.5, 2.5, 14.0, 20.0, 0.0, 1.6)
        s.bumps.box((0, 0.8, 20.15), (5.0, 1.6, 0.3), C["ramp"])
        s.trick_spot("Launch", 20.3, 1.6, 5.0, TRICK_SUPER_ZUDA, length=6.0)
        s.override = (22.0, 35.0, 5.0)
        coins_line(s, 22, 34, step=1.5)
    elif kind == "bank":
        # Banked wedges on both road edges.
        for side in (-1, 1):
            x = side * (ROAD_HALF - 1.5)
            s.bumps.slope(x - 1.5, x + 1.5, 10.0, 16.0, 0.0, 0.7, C["ramp"])
            s.ramp("Bank_Up_%d" % side, x - 1.5, x + 1.5, 10.0, 16.0, 0.0, 0.7)
            s.slab("Bank_Top_%d" % side, x - 1.5, x + 1.5, 16.0, 24.0, 0.7, C["ramp"], s.bumps)
            s.ramp("Bank_Down_%d" % side, x - 1.5, x + 1.5, 24.0, 30.0, 0.7, 0.0)
        coins_line(s, 10, 30, lane=-4.5)
    pavement_props(s, lamps=False)
    s.respawns = [4.0, 32.0]
    return s


def rail_section(name, kind):
    L = {"flat": 40, "down": 40, "long": 60, "kinked": 45}[kind]
    s = Section(name, L)
    street_base(s, seed=7)
    x = 2.5
    if kind == "flat":
        s.rail("Rail", [(x, 0.6, 10.0), (x, 0.6, 30.0)])
    elif kind == "down":
        s.slab("Ledge", x - 1.5, x + 1.5, 4.0, 12.0, 1.2, C["concrete"], s.bumps)
        s.ramp("LedgeUp", x - 1.5, x + 1.5, 0.5, 4.0, 0.0, 1.2)
        s.rail("Rail", [(x, 1.8, 12.0), (x, 0.6, 30.0)])
    elif kind == "long":
        s.rail("Rail", [(x, 0.6, 8.0), (x, 0.6, 52.0)])
        s.rail("Rail_Left", [(-x, 0.6, 14.0), (-x, 0.6, 46.0)], grind=GRIND_STRAIGHT)
    elif kind == "kinked":
        s.rail("Rail", [(x, 0.6, 8.0), (x, 0.6, 18.0), (x, 1.4, 26.0), (x, 1.4, 36.0)])
    for z in range(12, int(L) - 8, 2):
        s.coin_rows.append((float(z), x))
    # Now and then a key past the rail's end.
    s.prop_spot("KeySpot", (x, 1.0, L - 5.0), "Keys")
    pavement_props(s, lamps=False)
    s.respawns = [4.0]
    return s


def gap_section(name, kind):
    if kind == "small":
        s = Section(name, 40)
        street_base(s, 0, 16, seed=9)
        street_base(s, 22, 40, seed=10)
        s.ramp("Kicker", -2.0, 2.0, 12.5, 16.0, 0.0, 0.8)
        s.trick_spot("Gap", 16.0, 0.8, 4.0, TRICK_HALF_FLIP)
        s.pit(16.0, 22.0)
        coins_line(s, 16, 23, step=1.0)
        s.respawns = [4.0, 26.0]
    elif kind == "big":
        s = Section(name, 48)
        street_base(s, 0, 18, seed=11)
        street_base(s, 28, 48, seed=12)
        s.ramp("Launch", -2.5, 2.5, 12.0, 18.0, 0.0, 1.5)
        s.trick_spot("Gap", 18.0, 1.5, 5.0, TRICK_SUPER_ZUDA, length=7.0)
        s.pit(18.0, 28.0, depth=8.0)
        s.override = (24.0, 35.0, 5.0)
        coins_line(s, 18, 29, step=1.0)
        s.prop_spot("KeySpot", (0, 1.0, 34.0), "Keys")
        s.respawns = [4.0, 32.0]
    elif kind == "stairs":
        s = Section(name, 44)
        street_base(s, 0, 44, road=False, seed=13)
        s.ramp("Approach", -ROAD_HALF, ROAD_HALF, 0.0, 12.0, 0.0, 2.0, C["asphalt"])
        s.slab("Top", -ROAD_HALF, ROAD_HALF, 12.0, 18.0, 2.0, C["concrete"])
        steps = 8
        for i in range(steps):
            z0 = 18.0 + i * 0.75
            top = 2.0 - (i + 1) * 2.0 / steps
            s.slab("Step_%d" % i, -ROAD_HALF, ROAD_HALF, z0, z0 + 0.75, top, C["concrete"])
        s.slab("Landing", -ROAD_HALF, ROAD_HALF, 24.0, 44.0, 0.0, C["asphalt"])
        s.rail("Handrail", [(4.5, 3.0, 18.0), (4.5, 1.0, 24.0)])
        s.trick_spot("Stairs", 18.0, 2.0, 8.0, TRICK_CANNONBALL)
        coins_line(s, 18, 26, step=1.0)
        s.respawns = [4.0, 28.0]
        s.path = [(0, 0, 0), (0, 0, 44)]
    else:  # construction
        s = Section(name, 44)
        street_base(s, 0, 18, seed=14)
        street_base(s, 25, 44, seed=15)
        s.ramp("Plank", -1.5, 1.5, 13.0, 18.0, 0.0, 1.0, C["wood"])
        s.trick_spot("Gap", 18.0, 1.0, 3.0, TRICK_MELON_GRAB)
        s.pit(18.0, 25.0)
        for i, x in enumerate((-4.5, 4.5)):
            s.obstacle("Barrier_%d" % i, (x, 0.5, 16.0), (2.5, 1.0, 0.4), C["warning"])
        coins_line(s, 18, 26, step=1.0)
        s.respawns = [4.0, 29.0]
    return s


def plaza_section(name, kind):
    L = 60
    s = Section(name, L)
    street_base(s, 0, L, road=False, pavements=False, seed=17)
    s.slab("Square", -WALK_OUT, WALK_OUT, 0.0, L, 0.0, C["pavement"])
    if kind == "fountain":
        s.obstacle("Fountain", (0, 0.4, 30.0), (6.0, 0.8, 6.0), C["concrete"])
        s.bumps.box((0, 0.82, 30.0), (5.2, 0.05, 5.2), C["water"])
        s.bumps.cylinder((0, 0.8, 30.0), 0.5, 1.6, C["concrete"])
        # Its splashing loop starts part-way in, so two fountains in a row
        # do not splash in step.
        s.extra.append(obj("FountainSound", (0, 1.2, 30.0), components=[
            {"type": "AudioSource", "fields": {"clip": ROOT + "/Life/Audio/Fountain", "loop": True,
                                               "spatialBlend": 1.0, "minDistance": 4.0, "maxDistance": 40.0,
                                               "playOnAwake": False}},
            {"type": "AudioSourceStartTime", "fields": {"startTime": 1.3}}]))
        coins_line(s, 10, 24, lane=-6.0)
        coins_line(s, 36, 50, lane=6.0)
    elif kind == "ledges":
        for i, (x, z0, z1) in enumerate(((-5.0, 10.0, 22.0), (4.5, 26.0, 40.0), (-3.0, 44.0, 54.0))):
            s.slab("Ledge_%d" % i, x - 0.8, x + 0.8, z0, z1, 0.5, C["concrete"], s.bumps)
            s.rail("LedgeEdge_%d" % i, [(x + 0.8, 0.5, z0), (x + 0.8, 0.5, z1)], grind=GRIND_RIGHT_EDGE)
            coins_line(s, z0 + 1, z1 - 1, lane=x)
    elif kind == "bowl":
        s.ramp("BowlIn", -4.0, 4.0, 16.0, 24.0, 0.0, -1.5, C["concrete"])
        s.slab("BowlFloor", -4.0, 4.0, 24.0, 36.0, -1.5, C["concrete"])
        s.ramp("BowlOut", -4.0, 4.0, 36.0, 44.0, -1.5, 0.0, C["concrete"])
        coins_line(s, 18, 42, step=1.5)
    else:  # market
        for i, z in enumerate((12.0, 24.0, 36.0, 48.0)):
            for side in (-1, 1):
                s.obstacle("Stall_%d_%d" % (i, side), (side * 7.0, 1.0, z), (3.0, 2.0, 3.0),
                           BUILDING_COLOURS[(i * 2 + side) % len(BUILDING_COLOURS)])
        coins_line(s, 8, 52, step=3.0)
    s.extra.append(obj("PlazaField", (0, 1.0, L / 2), layer=LAYER_IGNORE_RAYCAST, components=[
        box_collider((18.0, 2.0, L - 8.0), trigger=True),
        {"type": "RandomPropField", "fields": {"axiom": "PlazaClutter", "min": 0, "max": 1, "spacedOut": True}}]))
    s.mode_props.append(obj("PlazaBenches", (0, 0, 0), components=[
        {"type": "SectionModeProp", "fields": {"modeRequirements": "plaza"}}], children=[
        obj("Bench_%d" % i, (x, 0.0, z), rotation=(0, 90, 0), components=[
            {"type": "RuleProp", "fields": {"axiom": "Bench"}}])
        for i, (x, z) in enumerate(((-9.0, 8.0), (9.0, 20.0), (-9.0, 40.0), (9.0, 52.0)))]))
    s.respawns = [4.0, 30.0]
    return s


# Small street furniture drawn on its own: the kerb bollards and the
# crossing signal's walking light.
FURNITURE_GLB = ROOT + "/Sections/Meshes/StreetFurniture.glb"
BOLLARD_GLB = FURNITURE_GLB


def furniture_meshes():
    bollard = MeshBuilder()
    bollard.cylinder((0, 0, 0), 0.12, 0.9, C["metal"])
    bollard.box((0, 0.8, 0), (0.26, 0.08, 0.26), C["warning"])
    walk = MeshBuilder()
    walk.box((0, 0, 0), (0.25, 0.25, 0.05), (0.2, 0.95, 0.35))
    return [("Bollard", bollard), ("SignalWalk", walk)]


def crossing_signal(s, side):
    """The pedestrian signal on a lights pole: it beeps four times when the
    crossing is first put out, its walking light coming on with the first
    beep."""
    x = side * 6.8
    name = "Signal_%s" % ("L" if side < 0 else "R")
    beeps = [{"timetoPlay": 0.6 * k, "source": {"object": name, "component": "AudioSource"},
              "associateObject": name + "/Walk" if k == 0 else None} for k in range(4)]
    s.extra.append(obj(name, (x, 3.6, 8.18), components=[
        {"type": "AudioSource", "fields": {"clip": ROOT + "/Life/Audio/SignalBeep", "spatialBlend": 1.0,
                                           "minDistance": 3.0, "maxDistance": 35.0, "playOnAwake": False}},
        {"type": "AudioAnimEvents", "fields": {"useTimes": True, "events": beeps}}],
        children=[obj("Walk", active=False, components=[
            {"type": "MeshFilter", "fields": {"mesh": FURNITURE_GLB + "#SignalWalk"}},
            {"type": "MeshRenderer", "fields": {"materials": [MAT_STREET]}}])]))


def bollards(s, name, points, count):
    """A row of bollards spaced evenly along a straight kerb spline (the
    spacer's layout, made here and stored with the section: from parameter
    0 over the whole length, no variance)."""
    a, b = points
    copies = []
    for i in range(count):
        t = i / (count - 1)
        at = tuple(a[k] + (b[k] - a[k]) * t for k in range(3))
        copies.append(obj("Bollard_%d" % i, at, components=[
            {"type": "MeshFilter", "fields": {"mesh": BOLLARD_GLB + "#Bollard"}},
            {"type": "MeshRenderer", "fields": {"materials": [MAT_STREET]}},
            box_collider((0.26, 0.9, 0.26), (0, 0.45, 0))], children=[
            obj("CrashZone", (0, 0.45, 0), layer=LAYER_IGNORE_RAYCAST, components=[
                box_collider((0.5, 0.9, 0.5), trigger=True), {"type": "CrashZone", "fields": {"crashType": 3}}])]))
    s.extra.append(obj(name, components=[
        {"type": "SplineObjectSpacer", "fields": {"spline": name + "/Path", "offsetType": 1, "offset": 0.0,
                                                  "length": 1.0, "useWorldUp": True}}],
        children=[obj("Path", components=[{"type": "Spline", "fields": {
            "points": [r3(a), r3(b)], "interpolation": 2, "checkTransformChanges": True}}])] + copies))


def crossing_section(name, kind):
    L = 30
    s = Section(name, L)
    street_base(s, 0, 9, seed=19)
    street_base(s, 21, L, seed=20)
    # The cross street: road across the whole width.
    s.slab("CrossRoad", -30.0, 30.0, 9.0, 21.0, 0.0, C["asphalt"])
    if kind == "zebra":
        for k in range(-5, 6):
            x = k * 1.1
            s.road.quad((x - 0.4, 0.01, 6.0), (x - 0.4, 0.01, 8.8), (x + 0.4, 0.01, 8.8), (x + 0.4, 0.01, 6.0),
                        C["zebra"])
    elif kind == "lights":
        for side in (-1, 1):
            s.meshes.cylinder((side * 6.8, KERB_H, 8.4), 0.12, 4.5, C["metal"])
            s.meshes.box((side * 6.8, 4.2, 8.4), (0.4, 1.2, 0.4), (0.1, 0.1, 0.1))
            s.meshes.box((side * 6.8, 4.55, 8.18), (0.25, 0.25, 0.05), C["red"])
            crossing_signal(s, side)
    elif kind == "tram":
        for x in (-0.75, 0.75):
            s.road.box((0.0, 0.03, 15.0 + x), (60.0, 0.06, 0.12), C["tram_rail"])
        for x in (-3.0, 3.0):
            s.road.box((0.0, 0.02, 15.0 + x * 0.5), (60.0, 0.04, 0.1), C["tram_rail"])
        # The tram runs along its rails, one way, now and then.
        traffic(s, "Tram", [(-28.0, 0.05, 15.0), (28.0, 0.05, 15.0)],
                [(2.0, True, True), (54.0, False, False)], axiom="Trams", speed=7.0, torque=3000.0,
                delays=(4.0, 8.0))
    else:  # junction
        for z in (9.0, 21.0):
            s.road.quad((-ROAD_HALF, 0.01, z - 0.2), (-ROAD_HALF, 0.01, z + 0.2), (ROAD_HALF, 0.01, z + 0.2),
                        (ROAD_HALF, 0.01, z - 0.2), C["line"])
    # Open corners: walls only along the two street blocks.
    s.no_walls = True
    for side in (-1, 1):
        for i, (z0, z1) in enumerate(((0.0, 9.0), (21.0, L))):
            s.extra.append(obj("Wall_%d_%d" % (side, i), (side * (WALK_OUT + 0.5), 3.0, (z0 + z1) / 2),
                               layer=LAYER_WALL, components=[box_collider((1.0, 10.0, z1 - z0))]))
    if kind != "tram":
        cross_traffic(s, 15.0)
    # Bollards guard both pavement corners before the cross street.
    for side in (-1, 1):
        bollards(s, "Bollards_%s" % ("L" if side < 0 else "R"),
                 [(side * (ROAD_HALF + 0.35), KERB_H, 1.5), (side * (ROAD_HALF + 0.35), KERB_H, 7.5)], 5)
    coins_line(s, 4, 26, step=2.0)
    s.respawns = [4.0, 24.0]
    return s


def hill_section(name, kind):
    L = 40
    if kind == "up":
        s = Section(name, L, end_y=4.0)
        s.ramp("Hill", -WALK_OUT, WALK_OUT, 0.0, L, 0.0, 4.0, C["asphalt"])
    elif kind == "down":
        s = Section(name, L, end_y=-4.0)
        s.ramp("Hill", -WALK_OUT, WALK_OUT, 0.0, L, 0.0, -4.0, C["asphalt"])
    else:
        s = Section(name, L)
        s.slab("Crest", -WALK_OUT, WALK_OUT, 0.0, L, 0.0, C["asphalt"])
        s.ramp("Hump_Up", -ROAD_HALF, ROAD_HALF, 14.0, 19.0, 0.0, 0.6, C["asphalt"])
        s.ramp("Hump_Down", -ROAD_HALF, ROAD_HALF, 21.0, 26.0, 0.6, 0.0, C["asphalt"])
        s.slab("Hump_Top", -ROAD_HALF, ROAD_HALF, 19.0, 21.0, 0.6, C["asphalt"])
    # Grass banks and trees instead of buildings.
    for side in (-1, 1):
        x0, x1 = sorted((side * WALK_OUT, side * 30.0))
        s.meshes.slope(x0, x1, 0.0, L, 0.0, s.end_y, C["grass"], thickness=2.0)
        for z in (6.0, 18.0, 30.0):
            x = side * (14.0 + (z % 7))
            y = s.end_y * z / L
            s.meshes.cylinder((x, y, z), 0.3, 2.5, C["trunk"])
            s.meshes.cone((x, y + 2.0, z), 2.0, 4.0, C["leaves"])
    coins_line(s, 6, 34, step=2.0, lane=-3.0)
    s.path = [(0, 0, 0), (0, s.end_y / 2 if s.end_y else 0.0, L / 2), (0, s.end_y, L)]
    s.mode_props.append(obj("HillSigns", (0, 0, 0), components=[
        {"type": "SectionModeProp", "fields": {"modeRequirements": "hills"}}], children=[
        obj("Sign", (ROAD_HALF + 1.5, KERB_H + s.height_at(4.0), 4.0), children=[])]))
    s.meshes.cylinder((ROAD_HALF + 1.5, s.height_at(4.0), 4.0), 0.08, 2.5, C["metal"])
    s.meshes.box((ROAD_HALF + 1.5, s.height_at(4.0) + 2.5, 4.0), (0.1, 0.8, 0.8), C["warning"])
    return s


def barricade_section(name, kind):
    s = Section(name, 40)
    street_base(s, seed=23)
    if kind == "wrecks":
        for i, (x, z, yaw) in enumerate(((-3.5, 14.0, 20), (3.0, 22.0, -35), (-1.0, 31.0, 80))):
            s.obstacle("Wreck_%d" % i, (x, 0.7, z), (2.0, 1.4, 4.2), (0.35, 0.3, 0.28))
    else:
        for i, x in enumerate((-4.5, -1.5, 1.5, 4.5)):
            if i == 2:
                continue  # the way through
            s.obstacle("Fence_%d" % i, (x, 0.8, 20.0), (2.8, 1.6, 0.2), C["metal"])
        s.ramp("Plank", 0.5, 2.5, 15.0, 19.5, 0.0, 0.7, C["wood"])
    pavement_props(s, lamps=False)
    coins_line(s, 6, 34, lane=1.5)
    return s


def themed_straight(name, kind):
    s = Section(name, 40)
    street_base(s, seed=29, buildings=(kind != "snowbanks"))
    if kind == "snowbanks":
        for side in (-1, 1):
            for z in (4.0, 16.0, 28.0):
                s.meshes.box((side * (ROAD_HALF + 1.2), KERB_H + 0.4, z + 4.0), (1.8, 0.8, 7.0), C["snow"])
            x0, x1 = sorted((side * WALK_OUT, side * 30.0))
            s.meshes.box(((x0 + x1) / 2, 0.5, 20.0), (x1 - x0, 1.0, 40.0), C["snow"])
            for z in (8.0, 24.0, 36.0):
                x = side * 15.0
                s.meshes.cylinder((x, 1.0, z), 0.3, 2.0, C["trunk"])
                s.meshes.cone((x, 2.5, z), 2.2, 4.5, (0.2, 0.38, 0.25))
                s.meshes.cone((x, 5.5, z), 1.4, 2.0, C["snow"])
    else:  # palms
        for side in (-1, 1):
            for z in (5.0, 15.0, 25.0, 35.0):
                x = side * (ROAD_HALF + 2.0)
                s.meshes.cylinder((x, KERB_H, z), 0.25, 6.0, C["trunk"])
                s.meshes.cone((x, KERB_H + 5.5, z), 2.5, 1.2, C["leaves"])
    pavement_props(s, lamps=False)
    coins_line(s, 8, 32)
    return s


def boulevard_palms(name):
    s = Section(name, 60)
    street_base(s, seed=31)
    # A planted median with palms down the middle.
    s.slab("Median", -1.2, 1.2, 8.0, 52.0, 0.3, C["grass"], s.bumps)
    for z in (12.0, 22.0, 32.0, 42.0):
        s.bumps.cylinder((0.0, 0.3, z), 0.25, 6.5, C["trunk"])
        s.bumps.cone((0.0, 6.2, z), 2.8, 1.3, C["leaves"])
        s.obstacle("Palm_%d" % int(z), (0.0, 1.5, z), (0.6, 3.0, 0.6), C["trunk"])
    coins_line(s, 6, 54, lane=-3.0)
    coins_line(s, 6, 54, lane=3.0, step=4.0)
    pavement_props(s)
    s.respawns = [4.0, 30.0]
    return s


def warmup(name, variant, first_rail=False):
    s = Section(name, 50)
    street_base(s, seed=37 + variant)
    pavement_props(s)
    coins_line(s, 10, 40, lane=0.0 if variant == 0 else -3.0)
    if first_rail:
        # Every run meets a low, straight rail early on.
        s.rail("Rail", [(2.5, 0.6, 16.0), (2.5, 0.6, 36.0)])
    s.respawns = [4.0, 25.0]
    return s


# The first run's lesson: its volume a little way into the start section,
# where the rider has just got going, the title shot's near the end, which
# the rider reaches once the lesson is over. Both span the road, on the
# layer that meets the rider object alone.
TUTORIAL_INPUT_Z = 12.0
TUTORIAL_LOGO_Z = 46.0
TUTORIAL_VOLUME = (2 * ROAD_HALF, 4.0, 1.0)


def start_section(name):
    """The section every run starts on: the first warm-up street with the
    trigger volumes of the first run's tutorial (off on later runs)."""
    s = warmup(name, 0)
    for label, z, component in (("TutorialInput", TUTORIAL_INPUT_Z, "TutorialInputTrigger"),
                                ("TutorialLogo", TUTORIAL_LOGO_Z, "TutorialLogoTrigger")):
        s.extra.append(obj(label, (0, TUTORIAL_VOLUME[1] / 2, z), layer=LAYER_TUTORIAL,
                           components=[box_collider(TUTORIAL_VOLUME, trigger=True), {"type": component}]))
    return s


# Sections the course builder places itself rather than drawing by rule.
FIXED_SECTIONS = {
    "Street_Start": start_section,
}


SECTION_MAKERS = {
    "Street_Straight_A": lambda n: straight(n, 40, seed=1),
    "Street_Straight_B": lambda n: straight(n, 40, seed=2),
    "Street_Straight_C": lambda n: straight(n, 40, seed=4, cars=False, oncoming=True),
    "Street_Straight_Long": lambda n: straight(n, 80, seed=6),
    "Street_Straight_Narrow": lambda n: straight(n, 40, seed=8, narrow=True, cars=False),
    "Street_Warmup_A": lambda n: warmup(n, 0),
    "Street_Warmup_B": lambda n: warmup(n, 1, first_rail=True),
    "Street_Curb_Left": lambda n: curb(n, [-1]),
    "Street_Curb_Right": lambda n: curb(n, [1]),
    "Street_Curb_Both": lambda n: curb(n, [-1, 1]),
    "Street_Curb_Planters": lambda n: curb(n, [1], planters=True),
    "Street_Ramp_Kicker": lambda n: ramp_section(n, "kicker"),
    "Street_Ramp_Quarter": lambda n: ramp_section(n, "quarter"),
    "Street_Ramp_Launch": lambda n: ramp_section(n, "launch"),
    "Street_Ramp_Bank": lambda n: ramp_section(n, "bank"),
    "Street_Rail_Flat": lambda n: rail_section(n, "flat"),
    "Street_Rail_Down": lambda n: rail_section(n, "down"),
    "Street_Rail_Long": lambda n: rail_section(n, "long"),
    "Street_Rail_Kinked": lambda n: rail_section(n, "kinked"),
    "Street_Gap_Small": lambda n: gap_section(n, "small"),
    "Street_Gap_Stairs": lambda n: gap_section(n, "stairs"),
    "Street_Gap_Big": lambda n: gap_section(n, "big"),
    "Street_Gap_Construction": lambda n: gap_section(n, "construction"),
    "Street_Plaza_Fountain": lambda n: plaza_section(n, "fountain"),
    "Street_Plaza_Ledges": lambda n: plaza_section(n, "ledges"),
    "Street_Plaza_Bowl": lambda n: plaza_section(n, "bowl"),
    "Street_Plaza_Market": lambda n: plaza_section(n, "market"),
    "Street_Crossing_Tram": lambda n: crossing_section(n, "tram"),
    "Street_Crossing_Zebra": lambda n: crossing_section(n, "zebra"),
    "Street_Crossing_Junction": lambda n: crossing_section(n, "junction"),
    "Street_Crossing_Lights": lambda n: crossing_section(n, "lights"),
    "Street_Hill_Up": lambda n: hill_section(n, "up"),
    "Street_Hill_Crest": lambda n: hill_section(n, "crest"),
    "Street_Hill_Down": lambda n: hill_section(n, "down"),
    "Street_Barricade_Wrecks": lambda n: barricade_section(n, "wrecks"),
    "Street_Barricade_Fence": lambda n: barricade_section(n, "fence"),
    "Street_Straight_Snowbanks": lambda n: themed_straight(n, "snowbanks"),
    "Street_Straight_Palms": lambda n: themed_straight(n, "palms"),
    "Street_Boulevard_Palms": boulevard_palms,
}


# --- props ---------------------------------------------------------------------

# Wheels of the street's cars: radius, width, colour.
CAR_WHEEL = (0.32, 0.25, (0.08, 0.08, 0.08))


def car_wheel_spots(length, width):
    return [(x, z) for z in (length * 0.32, -length * 0.32) for x in (-width / 2, width / 2)]


def car(mb, colour, length=4.2, width=1.9, height=1.4, cab=0.55, wheels=True):
    mb.box((0, 0.55, 0), (width, 0.7, length), colour)
    mb.box((0, 0.9 + cab / 2 + 0.2, -0.2), (width * 0.92, cab + 0.1, length * 0.5), C["glass"], top=colour)
    if wheels:
        for x in (-width / 2, width / 2):
            for z in (-length * 0.32, length * 0.32):
                mb.box((x, 0.32, z), (0.25, 0.64, 0.64), CAR_WHEEL[2])
    return (width, height, length)


def prop_car(colour, **kw):
    def make(mb):
        return car(mb, colour, **kw)
    return make


def parked_car(colour, length=4.2, width=1.9, **kw):
    """A parked car: its body, and the places of its separate wheels."""
    def make(mb):
        return car(mb, colour, length=length, width=width, wheels=False, **kw), car_wheel_spots(length, width)
    return make


def prop_box(size, colour, top=None, base=0.0):
    def make(mb):
        mb.box((0, base + size[1] / 2, 0), size, colour, top=top)
        return size
    return make


def prop_bench(colour):
    def make(mb):
        mb.box((0, 0.45, 0), (1.8, 0.08, 0.5), colour)
        mb.box((0, 0.75, -0.22), (1.8, 0.4, 0.06), colour)
        for x in (-0.75, 0.75):
            mb.box((x, 0.22, 0), (0.08, 0.44, 0.45), C["metal"])
        return (1.8, 0.95, 0.5)
    return make


def prop_snowy_bench(mb):
    prop_bench(C["wood"])(mb)
    mb.box((0, 0.52, 0), (1.8, 0.06, 0.5), C["snow"])
    return (1.8, 0.95, 0.5)


def prop_tree(trunk_h, crown, colour, kind="cone"):
    def make(mb):
        mb.cylinder((0, 0, 0), 0.2, trunk_h, C["trunk"])
        if kind == "cone":
            mb.cone((0, trunk_h * 0.6, 0), crown, crown * 2.2, colour)
        elif kind == "palm":
            for i in range(5):
                a = 2 * math.pi * i / 5
                tip = (math.cos(a) * crown, trunk_h - 0.8, math.sin(a) * crown)
                mb.tri((0, trunk_h, 0), tip, (tip[0] * 0.8 + 0.3, tip[1] + 0.2, tip[2] * 0.8), colour)
                mb.tri((0, trunk_h, 0), (tip[0] * 0.8 + 0.3, tip[1] + 0.2, tip[2] * 0.8), tip, colour)
        elif kind == "bare":
            for i in range(4):
                a = 2 * math.pi * i / 4 + 0.4
                mb.bar((0, trunk_h * 0.7, 0), (math.cos(a) * crown, trunk_h + 0.6, math.sin(a) * crown), 0.07,
                       C["trunk"])
        return (crown * 2, trunk_h + crown * 2, crown * 2)
    return make


def prop_lamp(old):
    def make(mb):
        mb.cylinder((0, 0, 0), 0.09, 4.5, (0.12, 0.12, 0.14) if old else C["metal"])
        if old:
            mb.box((0, 4.7, 0), (0.45, 0.5, 0.45), (0.95, 0.9, 0.6))
        else:
            mb.box((0, 4.55, 0.6), (0.3, 0.12, 1.3), C["metal"])
            mb.box((0, 4.48, 1.1), (0.24, 0.04, 0.5), (0.98, 0.95, 0.75))
        return (0.5, 5.0, 1.3)
    return make


def prop_hydrant(colour):
    def make(mb):
        mb.cylinder((0, 0, 0), 0.18, 0.7, colour)
        mb.box((0, 0.45, 0), (0.55, 0.12, 0.12), colour)
        mb.cone((0, 0.7, 0), 0.2, 0.18, colour)
        return (0.55, 0.9, 0.4)
    return make


def prop_cone(mb):
    mb.box((0, 0.02, 0), (0.5, 0.04, 0.5), C["warning"])
    mb.cone((0, 0.04, 0), 0.2, 0.7, (0.95, 0.45, 0.1))
    return (0.5, 0.75, 0.5)


def prop_cone_stack(mb):
    mb.box((0, 0.02, 0), (0.5, 0.04, 0.5), C["warning"])
    return (0.5, 1.0, 0.5)


# The stack's cones, each a loose piece of its own: (height of its foot).
CONE_STACK_PIECES = [0.04, 0.16, 0.28]


def cone_piece(mb):
    mb.cone((0, 0, 0), 0.2, 0.7, (0.95, 0.45, 0.1))


def prop_newspaper(mb):
    """A newspaper page blowing down the street at chest height, its face to
    the oncoming rider."""
    w, h = 0.55, 0.7
    mb.box((0, 0, 0), (w, h, 0.01), (0.9, 0.89, 0.84), skip_bottom=False)
    for k in range(5):
        y = h / 2 - 0.12 - k * 0.11
        mb.box((-0.05, y, -0.006), (w - 0.2, 0.04, 0.002), (0.3, 0.3, 0.32))
    mb.box((0.0, h / 2 - 0.06, -0.006), (w - 0.08, 0.06, 0.002), (0.12, 0.12, 0.14))
    return (w, h, 0.01)


def prop_carrier_bag(mb):
    """A plastic carrier bag drifting on the wind above the road, open side
    down."""
    white = (0.92, 0.93, 0.95)
    mb.box((0, 0, 0), (0.34, 0.3, 0.2), white, skip_bottom=True)
    for x in (-0.11, 0.11):
        mb.box((x, 0.2, 0), (0.04, 0.1, 0.04), white)
    mb.box((0, 0.02, 0.101), (0.2, 0.08, 0.002), (0.8, 0.2, 0.15))
    return (0.34, 0.3, 0.2)


def prop_barrier(mb):
    mb.box((0, 0.75, 0), (2.0, 0.3, 0.1), C["warning"])
    for x in (-0.8, 0.8):
        mb.box((x, 0.4, 0), (0.08, 0.8, 0.5), C["metal"])
    return (2.0, 0.9, 0.5)


def prop_newsstand(mb):
    mb.box((0, 1.1, 0), (2.2, 2.2, 1.4), (0.2, 0.45, 0.3), top=C["roof"])
    mb.box((0, 1.2, 0.71), (1.8, 0.9, 0.02), C["glass"])
    return (2.2, 2.2, 1.4)


def prop_planter(mb):
    mb.box((0, 0.3, 0), (1.0, 0.6, 1.0), C["concrete"])
    mb.box((0, 0.62, 0), (0.9, 0.06, 0.9), C["grass"])
    mb.cone((0, 0.65, 0), 0.4, 0.8, C["leaves"])
    return (1.0, 1.45, 1.0)


def parked_van(mb):
    mb.box((0, 1.2, 0.3), (2.0, 1.8, 4.2), (0.9, 0.9, 0.92))
    mb.box((0, 0.75, -2.2), (2.0, 0.9, 1.0), (0.9, 0.9, 0.92))
    mb.box((0, 1.45, -1.72), (1.8, 0.6, 0.05), C["glass"])
    return (2.0, 2.1, 5.2), [(x, z) for z in (1.6, -1.6) for x in (-1.0, 1.0)]


def prop_bin(colour, size=(0.6, 0.9, 0.6), tipped=False):
    def make(mb):
        if tipped:
            mb.box((0, size[0] / 2, 0), (size[0], size[0], size[1]), colour)
            return (size[0], size[0], size[1])
        mb.box((0, size[1] / 2, 0), size, colour, top=(0.15, 0.15, 0.15))
        return size
    return make


def prop_mailbox(mb):
    mb.box((0, 0.5, 0), (0.5, 1.0, 0.5), (0.15, 0.3, 0.7))
    mb.box((0, 1.05, 0), (0.52, 0.1, 0.52), (0.12, 0.25, 0.6))
    return (0.5, 1.1, 0.5)


PROPS = {
    "Prop_Car_Sedan": (parked_car((0.7, 0.15, 0.15)), "parked"),
    "Prop_Car_Hatch": (parked_car((0.2, 0.45, 0.75), length=3.6), "parked"),
    "Prop_Car_Taxi": (parked_car((0.95, 0.8, 0.1)), "parked"),
    "Prop_Car_Wreck": (prop_car((0.35, 0.3, 0.25)), "obstacle"),
    "Prop_Van": (parked_van, "parked"),
    "Prop_Bench_Wood": (prop_bench(C["wood"]), "ledge"),
    "Prop_Bench_Metal": (prop_bench(C["metal"]), "ledge"),
    "Prop_Bench_Snowy": (prop_snowy_bench, "ledge"),
    "Prop_Bin_Street": (prop_bin((0.2, 0.35, 0.25)), "obstacle"),
    "Prop_Bin_Wheelie": (prop_bin((0.15, 0.4, 0.2), size=(0.7, 1.1, 0.8)), "obstacle"),
    "Prop_Bin_Recycling": (prop_bin((0.2, 0.3, 0.7)), "obstacle"),
    "Prop_Bin_Tipped": (prop_bin((0.3, 0.32, 0.3), tipped=True), "obstacle"),
    "Prop_Hydrant_Red": (prop_hydrant(C["red"]), "hydrant"),
    "Prop_Hydrant_Yellow": (prop_hydrant(C["warning"]), "hydrant"),
    "Prop_Mailbox": (prop_mailbox, "obstacle"),
    "Prop_Newsstand": (prop_newsstand, "obstacle"),
    "Prop_Planter": (prop_planter, "obstacle"),
    "Prop_Crate": (prop_box((0.9, 0.9, 0.9), C["wood"]), "obstacle"),
    "Prop_Cone": (prop_cone, "light"),
    "Prop_Cone_Stack": (prop_cone_stack, "stack"),
    "Prop_Newspaper": (prop_newspaper, "sheet"),
    "Prop_Carrier_Bag": (prop_carrier_bag, "bag"),
    "Prop_Barrier": (prop_barrier, "obstacle"),
    "Prop_Tree_Oak": (prop_tree(2.5, 1.8, C["leaves"]), "tree"),
    "Prop_Tree_Oak_Small": (prop_tree(1.8, 1.2, C["leaves"]), "tree"),
    "Prop_Tree_Bare": (prop_tree(3.0, 1.4, C["trunk"], kind="bare"), "tree"),
    "Prop_Tree_Palm": (prop_tree(6.5, 2.6, C["leaves"], kind="palm"), "tree"),
    "Prop_Lamp_Street": (prop_lamp(False), "pole"),
    "Prop_Lamp_Old": (prop_lamp(True), "pole"),
}


def parked_vehicle_template(name, make):
    """A parked car: a vehicle body that settles on its wheels and then
    stands, its wheels held by the parking brake. It has the traffic's parts
    (its sensors stay off while it is parked) and crashes the rider as a
    vehicle does."""
    mb, wheel_mb = MeshBuilder(), MeshBuilder()
    (w, h, d), spots = make(mb)
    radius, width, colour = CAR_WHEEL
    wheel_mb.wheel(radius, width, colour)
    glb = "%s/Props/Meshes/%s.glb" % (ROOT, name)

    def mesh(part, children=None):
        return [{"type": "MeshFilter", "fields": {"mesh": glb + "#" + part}},
                {"type": "MeshRenderer", "fields": {"materials": [MAT_PROPS]}}]

    wheels = []
    for i, (x, z) in enumerate(spots):
        wheels.append(obj("Wheel%d" % i, (x, radius, z), components=[
            {"type": "WheelCollider", "fields": {"radius": radius, "suspensionDistance": 0.1, "mass": 20.0}}],
            children=[obj("Mesh", components=mesh(name + "_Wheel"))]))
    sensor = {"type": "TriggerZone", "fields": {"detectionLayer": 1 << LAYERS["KORVAN"]}}
    children = [
        obj("Collision", (0, 0.2 + (h - 0.2) / 2, 0), layer=LAYERS["VEHICLE"],
            components=[box_collider((w, h - 0.2, d))]),
        obj("LookAhead", (0, radius, d / 2)),
        obj("Mesh", components=mesh(name), children=[obj("VehicleShadow")]),
        obj("BrakeSensor", (0, 0.8, d / 2 + 2.0), layer=LAYER_IGNORE_RAYCAST,
            components=[box_collider((w * 0.8, 1.2, 4.0), trigger=True), dict(sensor)]),
        obj("HornSensor", (0, 0.8, d / 2 + 7.0), layer=LAYER_IGNORE_RAYCAST,
            components=[box_collider((w * 1.5, 2.0, 10.0), trigger=True), dict(sensor)]),
        obj("COM", (0, radius * 0.8, 0)),
        obj("CrashZone", (0, h / 2, 0), layer=LAYER_IGNORE_RAYCAST, components=[
            box_collider((w + 0.3, h + 0.3, d + 0.3), trigger=True),
            {"type": "CrashZone", "fields": {"crashType": 7}}]),
    ] + wheels
    body = obj("Body", layer=LAYERS["VEHICLE"], components=[
        {"type": "Rigidbody", "fields": {"mass": 1200.0}},
        {"type": "Vehicle", "fields": {"crashOnCollision": False}},
        {"type": "VehicleWheelParked"},
    ], children=children)
    return obj(name, children=[body]), [(name, mb), (name + "_Wheel", wheel_mb)]


def prop_template(name, make, kind):
    if kind == "parked":
        return parked_vehicle_template(name, make)
    mb = MeshBuilder()
    size = make(mb)
    w, h, d = size
    components = [{"type": "BakedPropMesh", "fields": {"bakeConfig": ROOT + "/PropBake"}}]
    children = [obj("Meshes", children=renderer_child("Props", name, name, mb, MAT_PROPS))]
    if kind in ("vehicle", "obstacle", "ledge", "hydrant"):
        crash = {"vehicle": 7, "obstacle": 2, "ledge": 2, "hydrant": 9}[kind]
        layer = LAYER_GROUND if kind == "ledge" else LAYER_DEFAULT
        children.append(obj("Collider", (0, h / 2, 0), layer=layer, components=[box_collider((w, h, d))]))
        if kind != "ledge":
            children.append(obj("CrashZone", (0, h / 2, 0), layer=LAYER_IGNORE_RAYCAST, components=[
                box_collider((w + 0.3, h + 0.3, d + 0.3), trigger=True),
                {"type": "CrashZone", "fields": {"crashType": crash}}]))
    elif kind in ("tree", "pole"):
        children.append(obj("Collider", (0, h / 2, 0), components=[box_collider((0.4, h, 0.4))]))
        children.append(obj("CrashZone", (0, h / 2, 0), layer=LAYER_IGNORE_RAYCAST, components=[
            box_collider((0.7, h, 0.7), trigger=True), {"type": "CrashZone", "fields": {"crashType": 3}}]))
    parts = [(name, mb)]
    if kind == "stack":
        # A stack of cones that bursts as the rider rides into it: each cone
        # is a piece of its own, thrown from a point low behind the stack,
        # and the loose cones roll back toward the stack's foot.
        components = []
        children = [obj("Meshes", children=renderer_child("Props", name, name, mb, MAT_PROPS)),
                    obj("Foot", (0, 0.1, 0))]
        pieces = []
        for k, y in enumerate(CONE_STACK_PIECES):
            piece = MeshBuilder()
            cone_piece(piece)
            part = "Cone_%d" % k
            parts.append((part, piece))
            pieces.append(obj(part, (0, y, 0), layer=LAYER_DEBRIS, components=[
                {"type": "Rigidbody", "fields": {"mass": 1.5, "isKinematic": True}},
                box_collider((0.4, 0.7, 0.4), (0, 0.35, 0)),
                {"type": "PropMagnet", "fields": {"target": "Foot", "pullForwardStrength": 5.0,
                                                  "pullBackStrength": 2.0, "maxDistance": 15.0}}],
                children=renderer_child("Props", name, part, piece, MAT_PROPS)))
        children.append(obj("Pieces", children=pieces))
        children.append(obj("Burst", (0, h / 2, 0), layer=LAYER_IGNORE_RAYCAST, components=[
            box_collider((w + 0.6, h, d + 0.6), trigger=True),
            {"type": "TriggerZone", "fields": {"detectionLayer": 1 << LAYERS["KORVAN"],
                                               "onEnterMessages": ["Explode"], "messageTarget": ""}}]))
        components = [{"type": "PropExplosion", "fields": {
            "payload": "Pieces", "explosionForce": 600.0, "explosionRadius": 3.0,
            "origin": [0.0, 0.1, -0.6], "collisionEnableDelay": 0.3}}]
    if kind == "sheet":
        # Blows along at chest height; the rider who meets it wears it on the
        # chest for a few seconds before it is thrown off and falls.
        children.append(obj("Collider", layer=LAYER_DEBRIS, components=[box_collider((w, h, 0.1))]))
        components += [{"type": "Rigidbody", "fields": {"mass": 0.2, "isKinematic": True, "drag": 1.5}},
                       {"type": "KorvanAttachable", "fields": {"useAttachPoint": True, "type": 2,
                                                               "animationType": 1,
                                                               "relativeEjectVelocity": [0.0, 2.5, 1.0]}}]
    if kind == "bag":
        # Drifts at head height and a little above; the rider who rides
        # under it wears it on the head for a few seconds.
        children.append(obj("Collider", layer=LAYER_DEBRIS, components=[box_collider((w, h, d))]))
        components += [{"type": "Rigidbody", "fields": {"mass": 0.05, "isKinematic": True, "drag": 2.0}},
                       {"type": "KorvanAttachable", "fields": {"useAttachPoint": True, "type": 1,
                                                               "relativeEjectVelocity": [0.0, 3.0, 0.5]}}]
    # Light props (cones) never block the rider: they are loose debris the
    # rider's board flicks up over the rider, to come down on the rider's
    # head and be worn as a hat for a few seconds (kicked aside instead when
    # the rider wears something already).
    if kind == "light":
        children.append(obj("Collider", (0, h / 2, 0), layer=LAYER_DEBRIS, components=[box_collider((w, h, d))]))
        components += [{"type": "Rigidbody", "fields": {"mass": 1.5}},
                       {"type": "KorvanAttachable", "fields": {"useAttachPoint": True, "type": 1,
                                                               "relativeEjectVelocity": [0.0, 3.0, 0.0]}},
                       {"type": "BoardFlip", "fields": {"flipHeight": 1.4}}]
    if kind in ("obstacle", "hydrant"):
        # Loose street furniture: still until the push powerup throws it or
        # the shrink powerup shrinks it, with a puff of debris as it goes.
        components += [{"type": "Rigidbody", "fields": {"mass": 25.0, "isKinematic": True}},
                       {"type": "Repellable"}, {"type": "Resizable", "fields": {"effect": "Sparks"}},
                       {"type": "PropImpactEffect", "fields": {"particleFx": "ImpactDebrisFx"}}]
    return obj(name, components=components, children=children), parts


# --- terminals of the shipped grammars ------------------------------------------

def terminals(path):
    rules = {}
    current = None
    for raw in open(path, encoding="utf-8"):
        line = raw.rstrip("\r\n")
        if not line.strip():
            current = None
            continue
        if current is None:
            if line.startswith("#"):
                continue
            current = line.split()[0]
            rules[current] = []
            continue
        rules[current].append(line.strip())
    out = set()
    for productions in rules.values():
        for p in productions:
            tokens = p.split(" ")
            i = 0
            if tokens and tokens[0].startswith("%"):
                i = 1
            elif tokens and tokens[0].startswith("("):
                while i < len(tokens) and not tokens[i].endswith(")"):
                    i += 1
                i += 1
            for tok in tokens[i:]:
                sym = tok.split(":")[0]
                if sym and sym not in rules:
                    out.add(sym)
    return out


def bake_config(name, source, target):
    return {
        "type": "VertexBakeConfig",
        "name": name,
        "cacheVersion": "1",
        "bakeGroups": [
            {"sources": [{"material": source, "light": True, "tint": True}],
             "target": {"material": target, "outputColors": True}},
        ],
    }


MATERIALS = {
    # Sources: drawn lit until their section or prop is baked.
    "Street": {"shader": "VertexLit"},
    "Props": {"shader": "VertexLit"},
    # Targets: the baked light is in the vertex colours; sun and sky add up
    # past 1 on faces that see both, so the targets draw them a little down.
    "Baked_Street": {"shader": "Unlit", "color": [0.72, 0.72, 0.72, 1.0]},
    "Baked_Props": {"shader": "Unlit", "color": [0.72, 0.72, 0.72, 1.0]},
    "TrickHint": {"shader": "Particles/AlphaBlended"},
}


def write_json(path, doc):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as fh:
        json.dump(doc, fh, indent=1)
        fh.write("\n")


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "content")
    root = os.path.join(content, ROOT)
    section_names = sorted({t.lstrip("-") for t in terminals(os.path.join(root, "rules.txt"))})
    missing = [n for n in section_names if n not in SECTION_MAKERS]
    if missing:
        sys.exit("no section maker for: " + ", ".join(missing))
    # Traffic (Traffic_*), the course's pickups (Pickup_*) and distance
    # boosters (Booster_*) are made by make_world.py, the sections' life by
    # make_world_life.py.
    world_made = ("Traffic_", "Pickup_", "Booster_")
    prop_names = sorted(n for n in {t.lstrip("|*-^+~") for t in terminals(os.path.join(root, "prop_rules.txt"))}
                        if not n.startswith(world_made) and n not in set(world_life.TEMPLATES))
    missing = [n for n in prop_names if n not in PROPS]
    if missing:
        sys.exit("no prop maker for: " + ", ".join(missing))

    makers = dict(SECTION_MAKERS)
    makers.update(FIXED_SECTIONS)
    for name in section_names + sorted(FIXED_SECTIONS):
        s = makers[name](name)
        world_life.decorate(s)
        write_json(os.path.join(root, "Sections", name + ".json"), s.to_template())
        parts = [("Road", s.road), ("Meshes", s.meshes), ("Bumps", s.bumps)]
        if s.has_hint:
            parts.append(("Hint", hint_mesh()))
        write_glb(os.path.join(root, "Sections", "Meshes", name + ".glb"), parts)
    for name in prop_names:
        make, kind = PROPS[name]
        template, parts = prop_template(name, make, kind)
        write_json(os.path.join(root, "Props", name + ".json"), template)
        write_glb(os.path.join(root, "Props", "Meshes", name + ".glb"), parts)
    write_glb(os.path.join(root, "Sections", "Meshes", "StreetFurniture.glb"), furniture_meshes())
    write_json(os.path.join(root, "SectionBake.json"),
               bake_config("SectionBake", MAT_STREET, ROOT + "/Materials/Baked_Street"))
    write_json(os.path.join(root, "PropBake.json"), bake_config("PropBake", MAT_PROPS, ROOT + "/Materials/Baked_Props"))
    for name, doc in MATERIALS.items():
        write_json(os.path.join(root, "Materials", name + ".json"), doc)
    print("%d sections, %d props" % (len(section_names), len(prop_names)))


if __name__ == "__main__":
    main()
