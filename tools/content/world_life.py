"""The life of the course's sections: crowds of pedestrians walking the
pavements, crows perched on the lamps, loose section bodies (bins, cones,
crates) and cardboard boxes that burst apart.

make_course.py calls decorate(section) on every section it makes (the
section templates are its output); make_world_life.py writes the templates,
meshes, motions and sounds these name. Both read this module, so what a
section places and what the prop pool holds stay one list.

Python standard library only; the output is deterministic.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from layers import LAYERS  # noqa: E402

ROOT = "Korvan"
LIFE = ROOT + "/Life"

LAYER_PEDESTRIAN = LAYERS["PEDESTRIAN"]
LAYER_TRIGGER = LAYERS["IGNORE_RAYCAST"]
LAYER_DEBRIS = LAYERS["DEBRIS"]
LAYER_DESTRUCTIBLE = LAYERS["DESTRUCTIBLE"]
LAYER_SHADOW = LAYERS["SHADOW"]

KERB_H = 0.15
# The pavement's walking line (the walkers keep 1.2 to their right of it).
CROWD_X = 8.4

# Pedestrian looks: name -> (shirt, trousers, skin, hair, hostile).
PEDESTRIANS = {
    "Ped_Casual_A": ((0.20, 0.55, 0.80), (0.25, 0.25, 0.30), (0.92, 0.74, 0.60), (0.30, 0.20, 0.10), False),
    "Ped_Casual_B": ((0.85, 0.30, 0.35), (0.20, 0.30, 0.55), (0.70, 0.50, 0.35), (0.10, 0.08, 0.06), False),
    "Ped_Business": ((0.30, 0.32, 0.36), (0.18, 0.18, 0.22), (0.95, 0.80, 0.68), (0.55, 0.45, 0.30), False),
    "Ped_Tourist": ((0.95, 0.80, 0.20), (0.80, 0.70, 0.55), (0.96, 0.78, 0.66), (0.85, 0.70, 0.40), False),
    "Ped_Winter": ((0.55, 0.15, 0.15), (0.15, 0.15, 0.20), (0.92, 0.76, 0.64), (0.90, 0.90, 0.92), False),
    "Ped_Surfer": ((0.20, 0.75, 0.65), (0.90, 0.55, 0.20), (0.80, 0.58, 0.40), (0.95, 0.85, 0.50), False),
    "Ped_Zombie": ((0.35, 0.38, 0.30), (0.25, 0.22, 0.20), (0.55, 0.70, 0.50), (0.15, 0.12, 0.10), True),
}

# The looks that carry a bag.
CARRIERS = ("Ped_Business", "Ped_Tourist")

# Loose section bodies: name -> (size, colour, mobile).
BODIES = {
    "Loose_Bin": ((0.6, 0.9, 0.6), (0.25, 0.45, 0.30), False),
    "Loose_Cone": ((0.4, 0.7, 0.4), (0.95, 0.45, 0.10), False),
    "Loose_Crate": ((0.8, 0.8, 0.8), (0.62, 0.45, 0.25), False),
}

# Destructibles: name -> (box sizes and offsets, colour, solid).
DESTRUCTIBLES = {
    "Boxes_Cardboard": ([((0.9, 0.7, 0.7), (0.0, 0.35, 0.0)), ((0.6, 0.5, 0.5), (0.1, 0.95, 0.05))],
                        (0.72, 0.56, 0.36), False),
    "Boxes_Fruit": ([((1.2, 0.5, 0.8), (0.0, 0.25, 0.0)), ((1.0, 0.4, 0.6), (0.0, 0.7, 0.0))],
                    (0.85, 0.35, 0.20), False),
}

# Every prop template this module makes (the course builder's prop pool).
TEMPLATES = sorted(list(PEDESTRIANS) + list(BODIES) + list(DESTRUCTIBLES))


def _r(v):
    return [round(float(x), 4) for x in v]


def obj(name, position=(0, 0, 0), rotation=None, layer=None, components=None, children=None, active=True):
    n = {"name": name}
    if not active:
        n["active"] = False
    if layer is not None:
        n["layer"] = layer
    t = {"position": _r(position)}
    if rotation is not None:
        t["rotation"] = _r(rotation)
    n["transform"] = t
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    return n


def box_trigger(size, centre=(0, 0, 0)):
    return {"type": "BoxCollider", "fields": {"size": _r(size), "center": _r(centre), "isTrigger": True}}


def _has_pavement(s, side):
    name = "Pavement_" + ("L" if side < 0 else "R")
    return any(g.get("name") == name for g in s.ground)


def _pavement_span(s, side):
    """The z range of one side's pavement (from its collider pieces)."""
    name = "Pavement_" + ("L" if side < 0 else "R")
    spans = []
    for g in s.ground:
        if g.get("name") != name:
            continue
        z = g["transform"]["position"][2]
        size = g["components"][0]["fields"]["size"]
        spans.append((z - size[2] / 2, z + size[2] / 2))
    return (min(a for a, _ in spans), max(b for _, b in spans)) if spans else None


def crowd(s, side, count):
    """A crowd walking one pavement: its path along the whole pavement (it
    crosses a cross street on the zebra) and `count` pedestrian spots."""
    span = _pavement_span(s, side)
    if not span:
        return
    z0, z1 = span[0] + 2.0, max(span[1], s.length) - 2.0
    if z1 - z0 < 8.0:
        return
    name = "Crowd_%s" % ("L" if side < 0 else "R")
    x = side * CROWD_X
    y = KERB_H + s.height_at(0.0)
    points = [(x, y, z0), (x, y, (z0 + z1) / 2), (x, y, z1)]
    spots = []
    for k in range(count):
        z = z0 + (z1 - z0) * (k + 0.5) / count
        spots.append(obj("Spot_%d" % k, (x, y, z), components=[
            {"type": "RandomProp", "fields": {"axiom": "Pedestrians"}}]))
    s.extra.append(obj(name, components=[
        {"type": "CrowdController", "fields": {"path": name + "/Path", "randomiseDirection": True}}],
        children=[obj("Path", components=[
            {"type": "Spline", "fields": {"points": [_r(p) for p in points], "interpolation": 2,
                                           "checkTransformChanges": False}}])] + spots))


def crow_perch(s, z, side):
    """A crow on a lamp top; the rider passing below scares it off (two
    spawn points: two crows at once)."""
    x = side * 6.8
    s.extra.append(obj("CrowPerch_%d" % int(z), (x, 4.6, z), layer=LAYER_TRIGGER, components=[
        box_trigger((12.0, 5.0, 3.0), (-x, -2.4, 0.0)),
        {"type": "CrowTrigger", "fields": {"spawnPoints": ["CrowPerch_%d/Spawn_0" % int(z),
                                                           "CrowPerch_%d/Spawn_1" % int(z)]}}],
        children=[obj("Mesh", components=[
            {"type": "MeshFilter", "fields": {"mesh": LIFE + "/Meshes/Crow.glb#Perched"}},
            {"type": "MeshRenderer", "fields": {"materials": [LIFE + "/Materials/Life"]}},
            # The bird shifts on its perch.
            {"type": "OscillatingMover", "fields": {"height": 0.05, "speed": 1.5, "useLocalSpace": True,
                                                     "randomPhase": True, "useUnscaledTime": False}}]),
            obj("Spawn_0", (0.0, 0.3, 0.0)), obj("Spawn_1", (-side * 0.5, 0.3, 0.4))]))


def loose_spot(s, name, position, axiom):
    s.extra.append(obj(name, position, components=[{"type": "RandomProp", "fields": {"axiom": axiom}}]))


def decorate(s):
    """Adds the section's life: crowds on both pavements, a crow, loose
    bodies on the kerbs and boxes in the road, as the section allows."""
    sides = [side for side in (-1, 1) if _has_pavement(s, side)]
    # The start section's pavements stay clear for the opening shots.
    for side in sides if s.name != "Street_Start" else ():
        crowd(s, side, 3 if s.length >= 40 else 2)
    if sides and s.length >= 30:
        crow_perch(s, s.length * 0.45, sides[-1])
    flat = s.end_y == 0
    if sides and flat:
        for k, side in enumerate(sides):
            loose_spot(s, "LooseSpot_%d" % k, (side * 5.4, 0.0, s.length * (0.25 + 0.5 * k)), "LooseBodies")
    weather_flippers(s)
    small_visuals(s)
    posters(s)
    surface_markers(s)
    tram_line(s)
    scooter_lane(s)
    onlookers(s)
    if flat and s.length >= 40 and "Gap" not in s.name and "Crossing" not in s.name:
        lanes = (-3.0, 0.0, 3.0)
        lane = lanes[len(s.name) % 3]
        loose_spot(s, "BoxSpot", (lane, 0.0, s.length * 0.55), "BoxPiles")


# --- prop templates -------------------------------------------------------

# Bone names of the humanoid rig that the ragdoll's two bodies carry.
RAGDOLL = {
    "Pelvis": ((0.34, 0.2, 0.2), (0.0, 0.0, 0.0), 10.0),
    "MiddleSpine": ((0.34, 0.5, 0.2), (0.0, 0.05, 0.0), 12.0),
}


def bone_tree(rig, extra):
    """JSON children for the rig's bones (name, parent, rest position);
    `extra` maps a bone to more components and children."""
    children = {name: [] for name, _p, _x in rig}
    roots = []
    for name, parent, _pos in rig:
        (children[parent] if parent else roots).append(name)
    pos = {name: p for name, _parent, p in rig}

    def make(name):
        comps, kids, layer = extra.get(name, ([], [], None))
        return obj(name, pos[name], layer=layer, components=comps or None,
                   children=[make(c) for c in children[name]] + kids or None)
    return [make(r) for r in roots]


def bone_paths(rig):
    parents = {name: parent for name, parent, _p in rig}
    out = []
    for name, _parent, _pos in rig:
        chain = [name]
        while parents[chain[-1]]:
            chain.append(parents[chain[-1]])
        out.append("/".join(reversed(chain)))
    return out


def pedestrian_template(name, rig, faces, hostile):
    glb = LIFE + "/Meshes/" + name + ".glb"
    mat = LIFE + "/Materials/Life"
    hazards = (1 << LAYERS["RIDER"]) | (1 << LAYERS["BOARD"]) | (1 << LAYERS["VEHICLE"]) | \
        (1 << LAYERS["HAMSTER_BALL"]) | (1 << LAYERS["DEBRIS"])
    extra = {}
    for bone, (size, centre, mass) in RAGDOLL.items():
        comps = [{"type": "Rigidbody", "fields": {"mass": mass, "isKinematic": True}},
                 {"type": "BoxCollider", "enabled": False, "fields": {"size": _r(size), "center": _r(centre)}}]
        if bone == "MiddleSpine":
            comps.append({"type": "CharacterJoint", "fields": {"connectedBody": "Pelvis", "swing1Limit": 25.0,
                                                                "swing2Limit": 25.0}})
        extra[bone] = (comps, [], LAYER_PEDESTRIAN)
    face_nodes = [obj(face, active=(k == 0), components=[
        {"type": "MeshFilter", "fields": {"mesh": glb + "#" + face}},
        {"type": "MeshRenderer", "fields": {"materials": [mat]}}]) for k, face in enumerate(faces)]
    extra["Head"] = ([{"type": "Head"}], face_nodes, LAYER_PEDESTRIAN)
    if name in CARRIERS:
        # A bag in the right hand, dropped when startled.
        extra["HandRight"] = ([], [obj("Bag", (0.06, -0.18, 0.0), layer=LAYER_DEBRIS, components=[
            {"type": "Rigidbody", "fields": {"mass": 2.0, "isKinematic": True}},
            {"type": "BoxCollider", "enabled": False, "fields": {"size": [0.12, 0.28, 0.32]}},
            {"type": "PedestrianAttachment", "fields": {"pedestrian": "."}},
            {"type": "MeshFilter", "fields": {"mesh": LIFE + "/Meshes/Loose.glb#Bag"}},
            {"type": "MeshRenderer", "fields": {"materials": [mat]}}])], None)
    children = bone_tree(rig, extra)
    children.append(obj("Body", components=[{"type": "SkinnedMeshRenderer", "fields": {
        "mesh": glb + "#Body", "bones": bone_paths(rig), "rootBone": "Pelvis", "materials": [mat],
        "localBoundsCenter": [0.0, 0.9, 0.0], "localBoundsSize": [1.2, 2.0, 1.2]}}]))
    children.append(obj("Shadow", (0.0, 0.02, 0.0), layer=LAYER_SHADOW, components=[
        {"type": "MeshFilter", "fields": {"mesh": LIFE + "/Meshes/Shadow.glb#Blob"}},
        {"type": "MeshRenderer", "fields": {"materials": [LIFE + "/Materials/Shadow"]}}]))
    fields = {"hazardLayers": hazards, "isHostile": hostile, "speed": 1.2 if not hostile else 0.8,
              "detectionRange": 15.0}
    return obj(name, layer=LAYER_PEDESTRIAN, components=[
        {"type": "Rigidbody", "fields": {"isKinematic": True, "mass": 60.0}},
        {"type": "CapsuleCollider", "fields": {"isTrigger": True, "radius": 0.35, "height": 1.8,
                                               "center": [0.0, 0.9, 0.0], "direction": 1}},
        {"type": "Animator", "fields": {"controller": ROOT + "/Animation/Controllers/Pedestrian"}},
        # Each walker starts its stride at a random point, so a crowd is out of step.
        {"type": "AnimationTimeOffset", "fields": {"randomTime": True, "playbackSpeed": 1.0, "layerIndex": 0,
                                                   "stateName": "Walk"}},
        {"type": "PedestrianController", "fields": fields},
        {"type": "Repellable"},
        {"type": "Resizable"},
    ], children=children)


def body_template(name, size, mobile):
    w, h, d = size
    glb = LIFE + "/Meshes/Loose.glb#" + name
    shadow = obj("Shadow", (0.0, 0.0, 0.0), layer=LAYER_SHADOW, components=[
        {"type": "MeshFilter", "fields": {"mesh": LIFE + "/Meshes/Shadow.glb#BlobFacing"}},
        {"type": "MeshRenderer", "fields": {"materials": [LIFE + "/Materials/Shadow"]}},
        {"type": "MeshShadow", "fields": {"prop": "Body", "groundOnEnable": True}}])
    return obj(name, children=[shadow, obj("Body", (0.0, h / 2, 0.0), layer=LAYER_DEBRIS, components=[
        {"type": "Rigidbody", "fields": {"mass": 8.0, "isKinematic": True}},
        {"type": "BoxCollider", "fields": {"size": _r(size)}},
        {"type": "SectionRigidBody", "fields": {"nonKinematicOnCollision": True, "isMobile": mobile,
                                                 "disableOnTip": [] if name != "Loose_Bin" else ["Body/Lid"]}},
        {"type": "AudioSource", "fields": {"clip": LIFE + "/Audio/Knock", "spatialBlend": 1.0, "minDistance": 2.0,
                                           "maxDistance": 30.0, "playOnAwake": False}},
        {"type": "CollisionSound", "fields": {"lowPitchRange": 0.8, "highPitchRange": 1.2, "velToVol": 0.2}},
    ], children=[obj("Mesh", (0.0, -h / 2, 0.0), components=[
        {"type": "MeshFilter", "fields": {"mesh": glb}},
        {"type": "MeshRenderer", "fields": {"materials": [LIFE + "/Materials/Life"]}}])] + (
        [obj("Lid", (0.0, h / 2 + 0.03, 0.0), components=[
            {"type": "MeshFilter", "fields": {"mesh": LIFE + "/Meshes/Loose.glb#Lid"}},
            {"type": "MeshRenderer", "fields": {"materials": [LIFE + "/Materials/Life"]}}])]
        if name == "Loose_Bin" else []))])


def destructible_template(name, boxes, colour, solid):
    glb = LIFE + "/Meshes/Destructible.glb#"
    mat = LIFE + "/Materials/Life"
    parts = []
    for k, (size, centre) in enumerate(boxes):
        parts.append(obj("Part_%d" % k, centre, components=[
            {"type": "DestructiblePart", "fields": {"fx": "DebrisBurst", "tint": list(colour) + [1.0],
                                                     "emissionCount": 12, "particleSize": 0.25, "shape": 0}}]))
        parts[-1]["transform"]["scale"] = _r(size)
    lo = max(c[1] + s[1] / 2 for s, c in boxes)
    width = max(s[0] for s, _c in boxes)
    depth = max(s[2] for s, _c in boxes)
    return obj(name, layer=LAYER_DESTRUCTIBLE, components=[
        box_trigger((width + 0.2, lo, depth + 0.2), (0.0, lo / 2, 0.0)),
        {"type": "Destructible", "fields": {"solid": solid}},
        {"type": "InstanceLimit"},
    ], children=[obj("Body", children=[
        obj("Mesh", components=[{"type": "MeshFilter", "fields": {"mesh": glb + name}},
                                {"type": "MeshRenderer", "fields": {"materials": [mat]}}]),
        obj("LOD", active=False, components=[{"type": "MeshFilter", "fields": {"mesh": glb + name + "_LOD"}},
                                             {"type": "MeshRenderer", "fields": {"materials": [mat]}}])])] + parts)


def crow_template():
    return obj("Crow", components=[{"type": "Crow", "fields": {"flightSpeed": 6.0}}], children=[
        obj("Mesh", components=[{"type": "MeshFilter", "fields": {"mesh": LIFE + "/Meshes/Crow.glb#Flying"}},
                                {"type": "MeshRenderer", "fields": {"materials": [LIFE + "/Materials/Life"]}}]),
        obj("Voice", components=[{"type": "AudioSource", "fields": {
            "clip": LIFE + "/Audio/Caw", "spatialBlend": 1.0, "minDistance": 3.0, "maxDistance": 40.0,
            "playOnAwake": False}}])])


def crow_spawner_template():
    return obj("CrowSpawner", components=[
        {"type": "ObjectPool", "fields": {"objects": [LIFE + "/Crow"]}},
        {"type": "CrowSpawner"}])


def prop_rules():
    """The prop-rule entries for this module's axioms (kept in the shipped
    prop rules, see make_world_life.py)."""
    return """# Pedestrians of a crowd spot, by theme.
Pedestrians
\t(zombies) Ped_Zombie
\t(snow) Pedestrians_Winter
\t(palms) Pedestrians_Beach
\tPedestrians_Any

Pedestrians_Any
\t%3 Ped_Casual_A
\t%3 Ped_Casual_B
\t%2 Ped_Business
\t%2 Ped_Tourist

Pedestrians_Winter
\t%3 Ped_Winter
\t%2 Ped_Business
\t%1 Ped_Casual_B

Pedestrians_Beach
\t%3 Ped_Surfer
\t%2 Ped_Tourist
\t%1 Ped_Casual_A

# Loose things on the kerb: bodies that tip and roll.
LooseBodies
\t%2 *Loose_Bin
\t%2 *Loose_Cone:1-2
\t%1 *Loose_Crate
\t%1

# Piles that burst when ridden through.
BoxPiles
\t%2 Boxes_Cardboard
\t%1 Boxes_Fruit
"""


# --- weather ------------------------------------------------------------------

# Theme -> (kind, colour, size, speed (units/s down), rate, off-fog colour, off-fog end).
WEATHER = {
    "SanFrancisco": ("rain", (0.70, 0.78, 0.90, 0.7), (0.04, 0.06), (14.0, 18.0), 260, (0.42, 0.48, 0.45, 1.0), 420.0),
    "NewYork": ("snow", (1.0, 1.0, 1.0, 0.95), (0.08, 0.16), (1.0, 2.0), 160, (0.80, 0.84, 0.90, 1.0), 420.0),
    "LA": ("dust", (0.85, 0.72, 0.52, 0.5), (0.10, 0.25), (0.2, 0.6), 60, (0.92, 0.82, 0.66, 1.0), 480.0),
    "Zombies": ("leaves", (0.55, 0.40, 0.18, 1.0), (0.12, 0.22), (1.0, 2.5), 50, (0.10, 0.14, 0.12, 1.0), 360.0),
}


def weather_template(theme):
    kind, colour, size, speed, rate, fog, fog_end = WEATHER[theme]
    return obj("Weather_" + kind, components=[
        {"type": "ParticleSystem", "fields": {
            "main": {"duration": 5.0, "loop": True, "startLifetime": [2.5, 3.5], "startSpeed": list(speed),
                     "startSize": list(size), "startColor": list(colour), "gravityModifier": 0.0,
                     "simulationSpace": 1, "playOnAwake": True, "maxParticles": 600},
            "emission": {"rateOverTime": rate},
            # Emitted from a box above and ahead of the rider, falling (the
            # box faces down: its +z is the world's -y).
            "shape": {"shapeType": 3, "scale": [30.0, 40.0, 1.0], "rotation": [90.0, 0.0, 0.0]}}},
        {"type": "ParticleSystemRenderer", "fields": {
            "renderMode": 0, "materials": [{"shader": "Particles/AlphaBlended"}]}},
        {"type": "BoundedParticleSystem"},
        {"type": "EnvironmentParticles", "fields": {
            "activationChangeFadeDistance": 10.0, "fogColor_off": list(fog), "fogStart_off": 0.0,
            "fogEnd_off": fog_end}},
    ])


# Covered stretches: section -> (kind, z where the cover starts, where it ends).
COVERS = {
    # Before the distance booster's spot (30 m), whose helicopter climbs away after it.
    "Street_Straight_Long": ("passage", 6.0, 22.0),
    "Street_Plaza_Market": ("arcade", 6.0, 54.0),
}
FADE = 10.0  # the weather's fade ahead of a flipper (the emitter's activationChangeFadeDistance)


def weather_flippers(s):
    """Where a roof stands over the street (a covered passage bridging the
    long straight, the market's glass arcade) the weather goes off at the
    cover's start (fading over the metres before it) and comes back over
    the first metres after its end."""
    cover = COVERS.get(s.name)
    if not cover:
        return
    kind, z0, z1 = cover
    if kind == "passage":
        # A two-storey bridge between the facades, its underside lit grey.
        s.meshes.box((0.0, 8.2, (z0 + z1) / 2), (2 * WALL_X, 2.4, z1 - z0), (0.62, 0.60, 0.58),
                     top=(0.35, 0.3, 0.3), skip_bottom=False)
        for y in (7.9, 8.9):
            for z in (z0 - 0.02, z1 + 0.02):
                s.meshes.box((0.0, y, z), (2 * WALL_X - 1.0, 0.5, 0.04), (0.45, 0.60, 0.70))
    else:
        # A glass roof on beams spanning the square, facade to facade.
        s.meshes.box((0.0, 7.4, (z0 + z1) / 2), (2 * WALL_X, 0.2, z1 - z0), (0.55, 0.70, 0.76), skip_bottom=False)
        z = z0
        while z <= z1 + 0.01:
            s.meshes.box((0.0, 7.15, z), (2 * WALL_X, 0.3, 0.3), (0.30, 0.32, 0.36), skip_bottom=False)
            z += 6.0
    for name, z, state in (("WeatherOff", z0, 2), ("WeatherOn", z1 + FADE, 1)):
        s.extra.append(obj(name, (0.0, 0.0, z), components=[
            {"type": "EnvironmentParticlesFlipper", "fields": {"state": state}}]))


# --- scrolled water and signs, logo billboards ------------------------------

WALL_X = 10.0  # the building fronts (make_course.py's WALK_OUT)
PANELS = LIFE + "/Meshes/Panels.glb#"


def _panel(name, position, rotation, mesh, material, extra):
    return obj(name, position, rotation=rotation, components=[
        {"type": "MeshFilter", "fields": {"mesh": PANELS + mesh}},
        {"type": "MeshRenderer", "fields": {"materials": [LIFE + "/Materials/" + material]}}] + extra)


def small_visuals(s):
    """The fountain's water ripples (scrolled material 0); a shop's running
    sign over the left pavement of the long streets (scrolled material 1);
    a hoarding with the theme's logo on the right-hand fronts of the start
    and of the long straights."""
    if s.name == "Street_Plaza_Fountain":
        s.extra.append(_panel("FountainWater", (0.0, 0.86, 30.0), None, "Water", "Water",
                              [{"type": "GetScrollMaterial", "fields": {"materialIndex": 0}}]))
    if s.length >= 40 and _has_pavement(s, -1) and s.end_y == 0:
        s.extra.append(_panel("ShopTicker", (-(WALL_X - 0.08), 2.4, s.length * 0.3), (0.0, 90.0, 0.0), "Ticker",
                              "Ticker", [{"type": "GetScrollMaterial", "fields": {"materialIndex": 1}}]))
    if s.name in ("Street_Start", "Street_Straight_Long") and _has_pavement(s, 1):
        s.extra.append(_panel("LogoBillboard", (WALL_X - 0.1, 5.2, s.length * 0.6), (0.0, -90.0, 0.0), "Billboard",
                              "Billboard", [{"type": "LogoSwapper"}]))


POSTERS = ("SkateJam", "NightRide")  # make_posters.py's pictures


def posters(s):
    """A poster at eye level on the right-hand fronts of the start, the
    warm-ups and the straights; its picture loads as the section comes
    into play (PosterLoader), so the panel has no material of its own."""
    if not (s.name == "Street_Start" or s.name.startswith(("Street_Straight", "Street_Warmup"))):
        return
    if not _has_pavement(s, 1) or s.end_y != 0:
        return
    picture = POSTERS[len(s.name) % len(POSTERS)]
    s.extra.append(obj("Poster", (WALL_X - 0.06, 2.1, s.length * 0.35), rotation=(0.0, -90.0, 0.0), components=[
        {"type": "MeshFilter", "fields": {"mesh": LIFE + "/Meshes/Poster.glb#Poster"}},
        {"type": "MeshRenderer", "fields": {}},
        {"type": "PosterLoader", "fields": {"OverrideImageName": picture}}]))


# --- wheel trails and speed streaks -----------------------------------------------

def wheel_effect_template():
    """One wheel's marks: a faint rolling trail and a dark skid mark."""
    def trail(name, width, colour, time):
        # Facing up: the ribbon lies on the ground.
        return obj(name, (0.0, 0.02, 0.0), rotation=(-90.0, 0.0, 0.0), components=[{"type": "TrailRenderer", "fields": {
            "time": time, "minVertexDistance": 0.1, "startWidth": width, "endWidth": width * 0.6,
            "startColor": list(colour), "endColor": list(colour[:3]) + [0.0], "alignment": 1, "emitting": False,
            "materials": [LIFE + "/Materials/Trail"]}}])
    return obj("WheelEffect", components=[{"type": "WheelEffects"}], children=[
        trail("Ground", 0.05, (0.08, 0.08, 0.09, 0.55), 1.2),
        trail("Skid", 0.09, (0.03, 0.03, 0.03, 0.9), 3.0)])


def streaks_template():
    """Speed streaks: thin bright lines rushing past the camera."""
    return obj("SpeedStreaks", (0.0, 0.0, 6.0), components=[
        {"type": "ParticleSystem", "fields": {
            "main": {"duration": 1.0, "loop": True, "startLifetime": [0.25, 0.4], "startSpeed": [-40.0, -30.0],
                     "startSize": [0.03, 0.06], "startColor": [1.0, 1.0, 1.0, 0.0], "playOnAwake": False,
                     "maxParticles": 80},
            "emission": {"rateOverTime": 90},
            "shape": {"shapeType": 3, "scale": [8.0, 5.0, 1.0]}}},
        {"type": "ParticleSystemRenderer", "fields": {"renderMode": 0,
                                                      "materials": [{"shader": "Particles/Additive"}]}},
        {"type": "StreakController", "fields": {"speedStart": 0.52, "speedEnd": 0.85, "maxAlpha": 0.6}}])


# --- surface sounds -----------------------------------------------------------

SURFACE_METAL = 1
SURFACE_WOOD = 2


def surface_markers(s):
    """The rails' bars ring as metal, the wooden planks as wood (every other
    surface is stone, the board's default)."""
    for g in s.ground_props:
        g.setdefault("components", []).append({"type": "AudioMaterial", "fields": {"type": SURFACE_METAL}})
    for g in s.ground:
        if g.get("name", "").startswith("Plank"):
            g.setdefault("components", []).append({"type": "AudioMaterial", "fields": {"type": SURFACE_WOOD}})


# --- the tram line ----------------------------------------------------------------

TRAM_LINE_Z = 11.2
LAYER_VEHICLE = LAYERS["VEHICLE"]
LAYER_KORVAN = LAYERS["KORVAN"]


# The crossings' scooter lane: a Bezier route along the near edge of the
# cross street, bowed a little towards the rider, driven round and round.
SCOOTER_LANE = [(-28.0, 11.0), (-14.0, 9.5), (0.0, 9.5), (14.0, 9.5), (28.0, 11.0)]
SCOOTER_SPEED = 4.5


def scooter_lane(s):
    """On the crossings without tram lines, a scooter rider follows a curved
    route across the cross street, appearing again at its start once off the
    far end. Both bends turn the same way, their frame's binormal points down,
    so every node carries a half-turn roll that stands the rider upright."""
    if "Crossing" not in s.name or "Crossing_Tram" in s.name:
        return
    y = 0.05
    nodes = [(x, y, z) for x, z in SCOOTER_LANE[0::2]]
    controls = [(x, y, z) for x, z in SCOOTER_LANE[1::2]] + [nodes[-1]]
    glb = "Korvan/Props/Meshes/Traffic_Scooter.glb#"
    mat = LIFE + "/Materials/Life"

    def mesh(name, position=(0, 0, 0), children=None):
        return obj(name, position, components=[{"type": "MeshFilter", "fields": {"mesh": glb + name}},
                                               {"type": "MeshRenderer", "fields": {"materials": [mat]}}],
                   children=children)

    rider = obj("Rider", (0.0, 0.95, -0.2), children=[
        mesh("Scooter_Pelvis"), mesh("Scooter_MiddleSpine", (0.0, 0.45, 0.0)), mesh("Scooter_Head", (0.0, 0.95, 0.0))])
    scooter = obj("Scooter", nodes[0], layer=LAYER_VEHICLE, components=[
        {"type": "Rigidbody", "fields": {"isKinematic": True, "mass": 120.0}},
        {"type": "ZindleSplineFollower", "fields": {"spline": "ScooterLane", "speed": SCOOTER_SPEED, "wrap": True}},
    ], children=[
        obj("Collision", (0.0, 0.8, 0.0), layer=LAYER_VEHICLE, components=[
            {"type": "BoxCollider", "fields": {"size": [0.7, 1.6, 1.8]}}]),
        mesh("Scooter"),
        mesh("Scooter_Wheel", (0.0, 0.25, 0.5)),
        mesh("Scooter_Wheel", (0.0, 0.25, -0.5)),
        rider,
    ])
    handles = []
    for i in range(2 * len(nodes)):
        at = nodes[i // 2] if i % 2 == 0 else controls[i // 2]
        handles.append(obj("SplineNode[%d]" % (i // 2), at, components=[
            {"type": "ZindleBezierSplineHandle", "fields": {"index": i}}]))
    markers = [obj("PathNode_%d" % i, p, components=[
        {"type": "PathNode", "fields": {"targetVelocity": SCOOTER_SPEED}}]) for i, p in enumerate(nodes)]
    s.extra.append(obj("ScooterLane", components=[
        {"type": "ZindleBezierSpline", "fields": {
            "positions": [list(p) for p in nodes], "controls": [list(p) for p in controls],
            "rolls": [round(math.pi, 6)] * len(nodes)}}],
        children=handles + markers + [scooter]))


# Onlookers: purely animated extras on the crossings' corners and round the
# plazas' fountains, in two of the pedestrians' looks, cycling through the
# bystander controller's idles and a laugh at their own pace.
BYSTANDER_LOOKS = ("Ped_Casual_B", "Ped_Tourist")


def bystander(name, look, position, yaw, speed):
    from make_animation import RIG  # noqa: E402 (the humanoid rig; imported late, it is large)
    import make_rider_models as models  # noqa: E402
    glb = LIFE + "/Meshes/" + look + ".glb"
    mat = LIFE + "/Materials/Life"
    faces = [obj(face, active=(k == 0), components=[
        {"type": "MeshFilter", "fields": {"mesh": glb + "#" + face}},
        {"type": "MeshRenderer", "fields": {"materials": [mat]}}]) for k, face in enumerate(models.FACES)]
    children = bone_tree(RIG, {"Head": ([], faces, None)})
    # Bone paths run from the section's root, where the onlooker stands.
    children.append(obj("Body", components=[{"type": "SkinnedMeshRenderer", "fields": {
        "mesh": glb + "#Body", "bones": [name + "/" + b for b in bone_paths(RIG)], "rootBone": name + "/Pelvis",
        "materials": [mat], "localBoundsCenter": [0.0, 0.9, 0.0], "localBoundsSize": [1.2, 2.0, 1.2]}}]))
    children.append(obj("Shadow", (0.0, 0.02, 0.0), layer=LAYER_SHADOW, components=[
        {"type": "MeshFilter", "fields": {"mesh": LIFE + "/Meshes/Shadow.glb#Blob"}},
        {"type": "MeshRenderer", "fields": {"materials": [LIFE + "/Materials/Shadow"]}}]))
    return obj(name, position, rotation=(0.0, yaw, 0.0), components=[
        {"type": "Animator", "fields": {"controller": ROOT + "/Animation/Controllers/Bystander"}},
        {"type": "Bystander", "fields": {"animatorSpeed": speed}},
    ], children=children)


def onlookers(s):
    if "Crossing" in s.name:
        spots = [((-8.6, KERB_H, 4.0), 90.0), ((8.6, KERB_H, 25.5), -90.0)]
    elif "Plaza_Fountain" in s.name:
        spots = [((-8.4, 0.0, 29.0), 90.0), ((8.4, 0.0, 31.5), -90.0)]
    else:
        return
    for k, (at, yaw) in enumerate(spots):
        s.extra.append(bystander("Bystander_%d" % k, BYSTANDER_LOOKS[(len(s.name) + k) % 2], at, yaw,
                                 (0.9, 1.15)[k % 2]))


def tram_line(s):
    """On the tram crossing, a second line on the near side of the cross
    street: a tram that runs to and fro on its own rails and rings at the
    rider (the crossing's traffic tram keeps the far line)."""
    if "Crossing_Tram" not in s.name:
        return
    for dz in (-0.72, 0.72):
        s.road.box((0.0, 0.03, TRAM_LINE_Z + dz), (60.0, 0.06, 0.12), (0.55, 0.55, 0.58))
    length, width, height, deck = 16.0, 2.4, 3.3, 0.4
    glb = "Korvan/Props/Meshes/Traffic_Tram.glb#"
    tram = obj("Tram", (-20.0, 0.0, TRAM_LINE_Z), rotation=(0.0, 90.0, 0.0), layer=LAYER_VEHICLE, components=[
        {"type": "Rigidbody", "fields": {"isKinematic": True, "mass": 14000.0}},
        {"type": "PathWalker", "fields": {"path": "TramLine", "moveType": 2, "speed": 5.0, "turnSpeed": 90.0,
                                          "flipDirectionOnReverse": False}},
        {"type": "Tram"},
    ], children=[
        obj("Collision", (0.0, deck + height / 2, 0.0), layer=LAYER_VEHICLE, components=[
            {"type": "BoxCollider", "fields": {"size": [width, height, length]}}]),
        obj("Mesh", components=[{"type": "MeshFilter", "fields": {"mesh": glb + "Tram"}},
                                {"type": "MeshRenderer", "fields": {"materials": [LIFE + "/Materials/Life"]}}]),
        obj("HornSensor", (0.0, deck + 0.6, 0.0), layer=LAYER_TRIGGER, components=[
            box_trigger((14.0, 2.0, length + 14.0)),
            {"type": "TriggerZone", "fields": {"detectionLayer": 1 << LAYER_KORVAN}}]),
        obj("Bell", (0.0, deck + height, length / 2 - 1.0), components=[
            {"type": "AudioSource", "fields": {"clip": LIFE + "/Audio/TramBell", "spatialBlend": 1.0,
                                               "minDistance": 5.0, "maxDistance": 60.0, "playOnAwake": False}}]),
    ])
    s.extra.append(obj("TramLine", (0.0, 0.05, TRAM_LINE_Z), components=[
        {"type": "Spline", "fields": {"points": [[-28.0, 0.0, 0.0], [28.0, 0.0, 0.0]], "interpolation": 2}}],
        children=[]))
    s.extra.append(tram)
