#!/usr/bin/env python3
"""Makes the world's packaged content: particle effects, pickups, powerups.

    python3 tools/content/make_world.py [content folder]

Writes under <content>/Korvan:
  ParticleFX/<Name>.json            particle-effect assets (template, ring size, type id)
  ParticleFX/Templates/<Name>.json  their emitter templates
  Pickups/<Name>.json               coins, keys, the four powerup pickups and the
                                    crash-effect pickup with its four icons
  Powerups/Powerups.json            the powerup manager with its four powerups and
                                    the revive's invulnerability
  Props/Traffic_<Kind>.json         driving vehicles (cars, taxis, a bus, the tram, a
                                    scooter with its rider) with wheels and sensors,
                                    in the course builder's prop pool
  Props/Meshes/Traffic_<Kind>.glb   their low-poly, vertex-coloured meshes
  CrashEffects/<Kind>.json          the rocket pack, the bomb with its fuse, low gravity
  Props/Pickup_Key.json             the course's key, in the prop pool (the "Keys" spots)
  Props/Booster_Helicopter.json     the distance booster: a helicopter that grabs the
                                    rider and flies it ahead (the "Boosters" spots)

Python standard library only; the output is deterministic.
"""

import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from flat_mesh import FlatMesh, write_glb  # noqa: E402
from layers import LAYERS  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "content")
ROOT = os.path.join(CONTENT, "Korvan")

# Layers: the game's layer table (src/core/Layers.h).
LAYER_PICKUP = LAYERS["IGNORE_RAYCAST"]   # trigger volumes, ignored by rays
LAYER_REPEL = LAYERS["POWERUP_REPEL"]
LAYER_RESIZE = LAYERS["POWERUP_RESIZE"]
LAYER_TRIGGER = LAYERS["IGNORE_RAYCAST"]  # sensors, ignored by rays
LAYER_VEHICLE = LAYERS["VEHICLE"]
LAYER_PASSENGER = LAYERS["PEDESTRIAN"]    # pedestrians and passengers
LAYER_KORVAN = LAYERS["KORVAN"]           # the rider object
LAYER_HAMSTER = LAYERS["HAMSTER_BALL"]    # the hamster ball and the limbs it holds


def write(path, document):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(document, f, indent=1)
        f.write("\n")


def node(name, components=(), children=(), position=(0.0, 0.0, 0.0), layer=None, active=True, scale=None):
    n = {"name": name}
    if not active:
        n["active"] = False
    if layer is not None:
        n["layer"] = layer
    t = {"position": list(position)}
    if scale is not None:
        t["scale"] = list(scale)
    n["transform"] = t
    if components:
        n["components"] = list(components)
    if children:
        n["children"] = list(children)
    return n


def comp(kind, **fields):
    return {"type": kind, "fields": fields} if fields else {"type": kind}


# ---- particle effects ----

PARTICLES = [
    # name, type id, ring size, main, emission, shape, shader
    ("Dust", 1, 8,
     {"duration": 0.6, "loop": False, "startLifetime": [0.4, 0.8], "startSpeed": [0.5, 1.5],
      "startSize": [0.3, 0.6], "startColor": [0.75, 0.68, 0.55, 0.6], "gravityModifier": -0.05,
      "playOnAwake": False, "maxParticles": 24},
     {"rateOverTime": 0, "bursts": [{"time": 0, "minCount": 10, "maxCount": 14}]},
     {"shapeType": 1, "radius": 0.4}, "Particles/AlphaBlended"),
    ("Sparks", 2, 8,
     {"duration": 0.4, "loop": False, "startLifetime": [0.2, 0.45], "startSpeed": [3.0, 6.0],
      "startSize": [0.05, 0.1], "startColor": [1.0, 0.78, 0.3, 1.0], "gravityModifier": 1.0,
      "playOnAwake": False, "maxParticles": 32},
     {"rateOverTime": 0, "bursts": [{"time": 0, "minCount": 14, "maxCount": 20}]},
     {"shapeType": 2, "radius": 0.1, "angle": 35}, "Particles/Additive"),
    ("CoinBurst", 3, 10,
     {"duration": 0.5, "loop": False, "startLifetime": [0.3, 0.5], "startSpeed": [1.5, 3.0],
      "startSize": [0.12, 0.2], "startColor": [1.0, 0.86, 0.2, 1.0], "gravityModifier": 0.3,
      "playOnAwake": False, "maxParticles": 16},
     {"rateOverTime": 0, "bursts": [{"time": 0, "minCount": 8, "maxCount": 10}]},
     {"shapeType": 0, "radius": 0.25}, "Particles/Additive"),
    ("Explosion", 4, 4,
     {"duration": 1.0, "loop": False, "startLifetime": [0.5, 1.0], "startSpeed": [4.0, 9.0],
      "startSize": [0.6, 1.4], "startColor": [1.0, 0.55, 0.15, 1.0], "gravityModifier": -0.1,
      "playOnAwake": False, "maxParticles": 60},
     {"rateOverTime": 0, "bursts": [{"time": 0, "minCount": 40, "maxCount": 50}]},
     {"shapeType": 0, "radius": 0.8}, "Particles/Additive"),
    ("Smoke", 5, 6,
     {"duration": 2.0, "loop": False, "startLifetime": [1.2, 2.0], "startSpeed": [0.4, 1.0],
      "startSize": [0.8, 1.6], "startColor": [0.35, 0.35, 0.38, 0.5], "gravityModifier": -0.08,
      "playOnAwake": False, "maxParticles": 40},
     {"rateOverTime": 14, "bursts": [{"time": 0, "minCount": 6, "maxCount": 8}]},
     {"shapeType": 1, "radius": 0.6}, "Particles/AlphaBlended"),
    ("ImpactFx", 6, 6,
     {"duration": 0.3, "loop": False, "startLifetime": [0.2, 0.35], "startSpeed": [1.0, 2.5],
      "startSize": [0.15, 0.3], "startColor": [1.0, 1.0, 1.0, 0.8], "gravityModifier": 0.5,
      "playOnAwake": False, "maxParticles": 12},
     {"rateOverTime": 0, "bursts": [{"time": 0, "minCount": 6, "maxCount": 8}]},
     {"shapeType": 0, "radius": 0.15}, "Particles/AlphaBlended"),
    ("ImpactDebrisFx", 7, 6,
     {"duration": 0.6, "loop": False, "startLifetime": [0.4, 0.7], "startSpeed": [2.0, 4.0],
      "startSize": [0.08, 0.16], "startColor": [0.45, 0.42, 0.38, 1.0], "gravityModifier": 1.2,
      "playOnAwake": False, "maxParticles": 16},
     {"rateOverTime": 0, "bursts": [{"time": 0, "minCount": 8, "maxCount": 12}]},
     {"shapeType": 1, "radius": 0.2}, "Particles/AlphaBlended"),
]


def make_particles():
    folder = os.path.join(ROOT, "ParticleFX")
    for name, type_id, ring, main, emission, shape, shader in PARTICLES:
        template = node(name, components=[
            comp("ParticleSystem", main=main, emission=emission, shape=shape),
            comp("ParticleSystemRenderer", renderMode=0, materials=[{"shader": shader}]),
        ])
        write(os.path.join(folder, "Templates", name + ".json"), template)
        write(os.path.join(folder, name + ".json"),
              {"effectTemplate": "Korvan/ParticleFX/Templates/" + name, "poolSize": ring, "typeID": type_id})


# ---- pickups ----

def trigger_sphere(radius):
    return comp("SphereCollider", radius=radius, isTrigger=True)


def pickup(name, pickup_type, fx, sound, extra=(), children=(), radius=0.6, rotate=True):
    fields = {"rotate": rotate, "pickupType": pickup_type, "fx": fx, "pickupSound": sound}
    return node(name, layer=LAYER_PICKUP, components=[trigger_sphere(radius), comp("Pickup", **fields)] + list(extra),
                children=children, position=(0.0, 0.8, 0.0))


# Collection sounds: the audio manager's sound types (src/core/SoundEffect.h).
# A coin is none: the rider rings its own coin sound as it counts it.
SOUND_NONE = 0
SOUND_KEY = 80           # PresentAwardSmall
SOUND_CRASH_EFFECT = 81  # PresentAwardMedium
SOUND_POWERUP = {"repel": 91, "magnet": 90, "shrink": 88, "shield": 72}  # RepelPickup, CoinMagnetPickup, ...


PICKUP_GLB = "Korvan/Pickups/Meshes/Pickups.glb"
POWERUP_COLOURS = {"repel": (1.0, 0.35, 0.21), "magnet": (0.18, 0.48, 1.0), "shrink": (0.48, 0.24, 1.0),
                   "shield": (0.10, 0.72, 0.42)}
CRASH_ICON_COLOURS = {"HamsterBall": (0.55, 0.85, 0.95), "LowGravity": (0.85, 0.95, 1.0),
                      "RocketPack": (0.85, 0.15, 0.12), "BombBoost": (0.10, 0.10, 0.12)}


def make_pickup_meshes():
    meshes = []
    coin = Mesh()
    coin.wheel(0.35, 0.08, (1.0, 0.82, 0.15), sides=12)
    meshes.append(("Coin", coin))
    key = Mesh()
    key.box((0.0, 0.15, 0.0), (0.08, 0.3, 0.08), (0.95, 0.75, 0.2))
    key.box((0.0, -0.05, 0.0), (0.25, 0.25, 0.08), (0.95, 0.75, 0.2))
    key.box((0.06, 0.25, 0.0), (0.12, 0.05, 0.08), (0.95, 0.75, 0.2))
    meshes.append(("Key", key))
    for pid, colour in POWERUP_COLOURS.items():
        icon = Mesh()
        icon.box((0.0, 0.0, 0.0), (0.5, 0.5, 0.5), colour)
        icon.box((0.0, 0.0, 0.0), (0.62, 0.2, 0.2), (1.0, 1.0, 1.0))
        meshes.append(("Powerup_" + pid, icon))
    for name, colour in CRASH_ICON_COLOURS.items():
        icon = Mesh()
        if name in ("HamsterBall", "BombBoost"):
            icon.sphere(0.3, colour)
        else:
            icon.box((0.0, 0.0, 0.0), (0.3, 0.5, 0.3), colour)
        meshes.append(("Crash_" + name, icon))
    write_glb(os.path.join(ROOT, "Pickups", "Meshes", "Pickups.glb"), meshes)


BLOB_SHADOW_SIZE = 64


def make_blob_shadow():
    """The pickups' projected shadow: a black disc whose cover falls off to
    nothing at its rim, and its see-through unlit material."""
    from make_ui_sprites import write_png
    import pathlib
    n = BLOB_SHADOW_SIZE
    rgba = bytearray()
    for y in range(n):
        for x in range(n):
            d = math.hypot((x + 0.5) / n * 2 - 1, (y + 0.5) / n * 2 - 1)
            a = max(0.0, min(1.0, (1.0 - d) / 0.45))
            rgba += bytes((0, 0, 0, int(round(255 * a * a * (3 - 2 * a)))))
    write_png(pathlib.Path(ROOT, "Pickups", "BlobShadow.png"), n, n, bytes(rgba))
    write(os.path.join(ROOT, "Pickups", "Materials", "BlobShadow.json"),
          {"shader": "Unlit", "color": [1.0, 1.0, 1.0, 0.6], "mainTexture": "Korvan/Pickups/BlobShadow",
           "transparent": True})


def blob_shadow(size):
    """A projector under the pickup's middle, looking straight down past the
    pickup's own mesh, onto the ground; it goes once the pickup is taken."""
    n = node("Shadow", components=[
        comp("Projector", nearClipPlane=0.6, farClipPlane=2.5, orthographic=True, orthographicSize=size,
             materials=["Korvan/Pickups/Materials/BlobShadow"]),
        comp("ProjectorShadow")])
    n["transform"]["rotation"] = [90.0, 0.0, 0.0]
    return n


def make_pickups():
    folder = os.path.join(ROOT, "Pickups")
    make_pickup_meshes()
    make_blob_shadow()
    coin = pickup("Coin", "Coin", "CoinBurst", SOUND_NONE,
                  extra=[comp("CoinAttractor", attractTime=0.35, targetLocalScale=[0.4, 0.4, 0.4])], radius=0.5,
                  children=[mesh_node("Mesh", PICKUP_GLB, "Coin")])
    write(os.path.join(folder, "Coin.json"), coin)
    write(os.path.join(folder, "Key.json"), pickup("Key", "Key", "CoinBurst", SOUND_KEY, radius=0.6,
                                                   children=[mesh_node("Mesh", PICKUP_GLB, "Key"), blob_shadow(0.45)]))
    # The same key as a course prop, placed by the prop grammar's key spots.
    write(os.path.join(ROOT, "Props", "Pickup_Key.json"),
          pickup("Pickup_Key", "Key", "CoinBurst", SOUND_KEY, radius=0.7,
                 children=[mesh_node("Mesh", PICKUP_GLB, "Key", scale=(1.6, 1.6, 1.6)), blob_shadow(0.6)]))
    for pid in ("repel", "magnet", "shrink", "shield"):
        name = "Powerup_" + pid[0].upper() + pid[1:]
        write(os.path.join(folder, name + ".json"),
              pickup(name, pid, "Sparks", SOUND_POWERUP[pid], radius=0.8,
                     children=[mesh_node("Icon", PICKUP_GLB, "Powerup_" + pid), blob_shadow(0.5)]))
    effects = node("Effects", children=[
        node(n, active=(i == 0), children=[mesh_node("Mesh", PICKUP_GLB, "Crash_" + n)])
        for i, n in enumerate(("HamsterBall", "LowGravity", "RocketPack", "BombBoost"))])
    crash = node("CrashEffectPickup", layer=LAYER_PICKUP, position=(0.0, 0.9, 0.0),
                 components=[trigger_sphere(0.9),
                             comp("CrashEffectPickup", rotate=True, pickupType="crasheffect", fx="Sparks",
                                  pickupSound=SOUND_CRASH_EFFECT, effectShowDuration=0.75)],
                 children=[effects])
    write(os.path.join(folder, "CrashEffectPickup.json"), crash)


# ---- powerups ----

def make_powerups():
    # korvanAnimation: None 0, Pinned 1, Pushing 2, Magnet 3, Shrinking 4.
    # Each powerup shows its icon over the rider's head while it runs; the
    # icon's BlinkTimer blinks it through the second half of the run.
    def icon(pid):
        return [node("Icon", position=(0.0, 1.5, 0.0), scale=(0.6, 0.6, 0.6), children=[
            mesh_node("Mesh", PICKUP_GLB, "Powerup_" + pid)], components=[comp("BlinkTimer")])]
    powerups = [
        node("Repel", active=False, layer=LAYER_REPEL,
             components=[trigger_sphere(6.0), comp("PowerupPush", pickupId="repel", korvanAnimation=2,
                                                   explosionForce=5.0)], children=icon("repel")),
        node("Magnet", active=False, components=[comp("PowerupCoinMagnet", pickupId="magnet", korvanAnimation=3,
                                                      powerupRadius=15.0)], children=icon("magnet")),
        node("Shrink", active=False, layer=LAYER_RESIZE,
             components=[trigger_sphere(5.0), comp("PowerupResize", pickupId="shrink", korvanAnimation=4,
                                                   scale=0.35, time=0.6)], children=icon("shrink")),
        node("Shield", active=False, components=[comp("PowerupShield", pickupId="shield")], children=icon("shield")),
        # The blinking invulnerability after a revive: a shield of its own,
        # run for the board's revive time (no pickup carries its id).
        node("Revive", active=False, components=[comp("PowerupShield", pickupId="revive")], children=icon("shield")),
    ]
    # A kinematic body of its own: riding under the rider object, the
    # volumes' contacts stay theirs and never reach the rider's board.
    write(os.path.join(ROOT, "Powerups", "Powerups.json"),
          node("Powerups", components=[comp("PowerupManager"), comp("Rigidbody", isKinematic=True)],
               children=powerups))


# ---- meshes ----

class Mesh(FlatMesh):
    """Closed boxes: pickups and vehicles are seen from below too."""

    def box(self, centre, size, colour):
        super().box(centre, size, colour, skip_bottom=False)


# The ball collider's radius in the ball's own units (its scale does the rest).
WORLD_BALL_RADIUS = 1.0


def mesh_node(name, glb, mesh_name, position=(0.0, 0.0, 0.0), children=(), scale=None):
    return node(name, position=position, children=children, scale=scale, components=[
        comp("MeshFilter", mesh=glb + "#" + mesh_name),
        comp("MeshRenderer", materials=["Korvan/Materials/Props"]),
    ])


# ---- traffic ----

# kind: body length, width, height, colour, cabin colour, wheel radius, mass,
# top speed hint (motor torque), passenger pose (None: no rider).
VEHICLES = {
    "Sedan": (4.4, 1.8, 1.4, (0.20, 0.35, 0.75), (0.75, 0.85, 0.95), 0.34, 1300.0, 120.0, None),
    "Hatch": (3.8, 1.7, 1.5, (0.80, 0.25, 0.20), (0.75, 0.85, 0.95), 0.32, 1100.0, 110.0, None),
    "Taxi": (4.5, 1.8, 1.5, (0.98, 0.80, 0.10), (0.20, 0.20, 0.20), 0.34, 1350.0, 120.0, None),
    "Bus": (11.0, 2.5, 3.1, (0.15, 0.55, 0.30), (0.80, 0.90, 0.95), 0.50, 9000.0, 700.0, None),
    "Tram": (16.0, 2.4, 3.3, (0.85, 0.85, 0.80), (0.60, 0.10, 0.10), 0.40, 14000.0, 900.0, None),
    "Scooter": (1.8, 0.7, 1.0, (0.35, 0.75, 0.70), (0.20, 0.20, 0.20), 0.25, 120.0, 25.0, 1),
}
WHEEL_COLOUR = (0.10, 0.10, 0.11)
SKIN = (0.92, 0.74, 0.60)
SHIRT = (0.95, 0.45, 0.15)


def trigger_box(size, centre=(0.0, 0.0, 0.0)):
    return comp("BoxCollider", size=list(size), center=list(centre), isTrigger=True)


def make_vehicle(kind, spec):
    length, width, height, colour, cabin, wheel_r, mass, torque, pose = spec
    glb = "Korvan/Props/Meshes/Traffic_" + kind + ".glb"
    body_mesh, wheel_mesh = Mesh(), Mesh()
    deck = wheel_r
    if kind == "Scooter":
        body_mesh.box((0.0, deck + 0.15, 0.0), (0.4, 0.25, length * 0.8), colour)
        body_mesh.box((0.0, deck + 0.55, length * 0.35), (0.15, 0.7, 0.15), cabin)
    else:
        lower = height * 0.55
        body_mesh.box((0.0, deck + lower / 2, 0.0), (width, lower, length), colour)
        cabin_len = length * (0.92 if kind in ("Bus", "Tram") else 0.55)
        body_mesh.box((0.0, deck + lower + (height - lower) / 2, -length * 0.03), (width * 0.94, height - lower, cabin_len), cabin)
    wheel_mesh.wheel(wheel_r, 0.25 if kind != "Scooter" else 0.12, WHEEL_COLOUR)
    meshes = [(kind, body_mesh), (kind + "_Wheel", wheel_mesh)]

    wheels = []
    axle = length / 2 - max(wheel_r * 1.6, length * 0.15)
    track = 0.0 if kind == "Scooter" else width / 2 - 0.15
    spots = [(0.0, axle), (0.0, -axle)] if kind == "Scooter" else \
        [(-track, axle), (track, axle), (-track, -axle), (track, -axle)]
    for i, (x, z) in enumerate(spots):
        wheels.append(node("Wheel%d" % i, position=(x, wheel_r, z), components=[
            comp("WheelCollider", radius=wheel_r, suspensionDistance=0.15, mass=20.0 if kind != "Scooter" else 5.0),
            comp("VehicleWheel", steeringWheel=z > 0),
        ], children=[mesh_node("Mesh", glb, kind + "_Wheel")]))

    children = [
        node("Collision", layer=LAYER_VEHICLE, position=(0.0, deck + height / 2, 0.0),
             components=[comp("BoxCollider", size=[width, height, length])]),
        node("LookAhead", position=(0.0, deck, length / 2)),
        mesh_node("Mesh", glb, kind, children=[node("VehicleShadow")]),
        node("BrakeSensor", layer=LAYER_TRIGGER, position=(0.0, deck + 0.6, length / 2 + 2.0), components=[
            trigger_box((width * 0.8, 1.2, 4.0)),
            comp("TriggerZone", detectionLayer=(1 << LAYER_KORVAN) | (1 << LAYER_VEHICLE) | (1 << LAYER_PASSENGER)),
        ]),
        node("HornSensor", layer=LAYER_TRIGGER, position=(0.0, deck + 0.6, length / 2 + 7.0), components=[
            trigger_box((width * 1.5, 2.0, 10.0)),
            comp("TriggerZone", detectionLayer=1 << LAYER_KORVAN),
        ]),
        node("COM", position=(0.0, deck * 0.8, 0.0)),
    ] + wheels
    if pose is not None:
        figure = Mesh()
        limbs = []
        for name, centre, size, col in (("Pelvis", (0.0, 0.0, 0.0), (0.35, 0.25, 0.25), SHIRT),
                                         ("MiddleSpine", (0.0, 0.45, 0.0), (0.4, 0.5, 0.25), SHIRT),
                                         ("Head", (0.0, 0.95, 0.0), (0.25, 0.25, 0.25), SKIN)):
            part = Mesh()
            part.box((0.0, 0.0, 0.0), size, col)
            meshes.append((kind + "_" + name, part))
            limbs.append(node(name, layer=LAYER_PASSENGER, position=centre, components=[
                comp("Rigidbody", mass=10.0, isKinematic=True),
                comp("BoxCollider", size=list(size)),
            ], children=[mesh_node("Mesh", glb, kind + "_" + name)]))
        children.append(node("Passenger", position=(0.0, deck + 0.7, -0.2),
                             components=[comp("VehiclePassenger", pose=pose)], children=limbs))
    extra = []
    if kind == "Tram":
        # The tram rings its bell at whatever enters its horn sensor.
        extra.append(comp("Tram"))
        children.append(node("Bell", position=(0.0, deck + height, length / 2 - 1.0), components=[
            comp("AudioSource", clip="Korvan/Life/Audio/TramBell", spatialBlend=1.0, minDistance=5.0,
                 maxDistance=60.0, playOnAwake=False)]))
    body = node("Body", layer=LAYER_VEHICLE, components=[
        comp("Rigidbody", mass=mass),
        comp("Vehicle", motorTorque=torque, lookAheadDistance=max(4.0, length / 2 + 2.0), crashOnCollision=pose is not None),
        # The push powerup throws it, the shrink powerup shrinks it.
        comp("Repellable"),
        comp("Resizable", effect="Sparks"),
        comp("PropImpactEffect", particleFx="ImpactDebrisFx"),
    ] + extra, children=children)
    # Beside the course's props: the course builder's prop pool hands them
    # to the traffic spawners.
    write_glb(os.path.join(ROOT, "Props", "Meshes", "Traffic_" + kind + ".glb"), meshes)
    write(os.path.join(ROOT, "Props", "Traffic_" + kind + ".json"), node("Traffic_" + kind, children=[body]))


# ---- distance booster ----

HELI_BODY = (0.85, 0.2, 0.15)
HELI_GLASS = (0.55, 0.75, 0.9)
HELI_DARK = (0.15, 0.15, 0.17)
# The carrier hovers this high over the road; the rider hangs below its
# attach point by the grab's offset (about a metre above the road).
HELI_HOVER = 5.5


def make_booster():
    glb = "Korvan/Props/Meshes/Booster_Helicopter.glb"
    body, rotor = Mesh(), Mesh()
    body.box((0.0, 0.0, 0.0), (1.8, 1.6, 3.2), HELI_BODY)
    body.box((0.0, 0.2, 1.4), (1.5, 1.0, 0.6), HELI_GLASS)
    body.box((0.0, 0.3, -3.0), (0.35, 0.35, 3.2), HELI_BODY)
    body.box((0.0, 0.8, -4.4), (0.12, 1.2, 0.6), HELI_BODY)
    body.box((0.0, 0.95, 0.0), (0.2, 0.3, 0.2), HELI_DARK)
    for x in (-0.7, 0.7):
        body.box((x, -1.05, 0.0), (0.1, 0.1, 3.0), HELI_DARK)
        body.box((x, -0.9, 0.0), (0.08, 0.3, 0.08), HELI_DARK)
    body.box((0.0, -1.3, 0.0), (0.06, 0.6, 0.06), HELI_DARK)  # the grab bar's rope
    body.box((0.0, -1.6, 0.0), (0.8, 0.06, 0.06), HELI_DARK)  # the grab bar
    rotor.box((0.0, 0.0, 0.0), (7.5, 0.05, 0.3), HELI_DARK)
    rotor.box((0.0, 0.0, 0.0), (0.3, 0.05, 7.5), HELI_DARK)
    write_glb(os.path.join(ROOT, "Props", "Meshes", "Booster_Helicopter.glb"), [("Body", body), ("Rotor", rotor)])
    carrier = node("Carrier", layer=LAYER_TRIGGER, position=(0.0, HELI_HOVER, 0.0), components=[
        # The grab volume reaches down to the road across the middle lanes.
        trigger_box((6.0, 4.6, 3.0), centre=(0.0, -HELI_HOVER + 2.3, 0.0)),
        comp("Rigidbody", isKinematic=True),
        comp("DistanceBooster", actionCamera="Carrier/ActionCamera", attachStartPoint="Carrier/AttachStart",
             attachPoint="Carrier/AttachPoint", actionCameraFovStart=55.0, actionCameraFovEnd=40.0,
             altitude=15.0, xOffset=0.0),
    ], children=[
        mesh_node("Mesh", glb, "Body"),
        node("Rotor", position=(0.0, 1.15, 0.0), components=[comp("Rotator", yRotationSpeed=900.0)],
             children=[mesh_node("Mesh", glb, "Rotor")]),
        node("AttachPoint", position=(0.0, -1.6, 0.0)),
        node("AttachStart", position=(0.0, -HELI_HOVER + 0.1, 0.0)),
        # The cut-away shot of the grab: ahead and to the side, low.
        node("ActionCamera", active=False, position=(5.0, -3.5, 9.0), components=[comp("Camera", fieldOfView=55.0)]),
    ])
    write(os.path.join(ROOT, "Props", "Booster_Helicopter.json"), node("Booster_Helicopter", children=[carrier]))


# ---- crash effects ----

def make_crash_effects():
    folder = os.path.join(ROOT, "CrashEffects")
    glb = "Korvan/CrashEffects/Meshes/CrashEffects.glb"
    rocket, bomb, fuse, ball = Mesh(), Mesh(), Mesh(), Mesh()
    ball.sphere(1.0, (0.55, 0.85, 0.95), rings=8, sides=14)
    rocket.box((0.0, 0.0, -0.2), (0.45, 0.7, 0.3), (0.75, 0.1, 0.1))
    rocket.box((-0.15, -0.45, -0.2), (0.12, 0.25, 0.12), (0.3, 0.3, 0.3))
    rocket.box((0.15, -0.45, -0.2), (0.12, 0.25, 0.12), (0.3, 0.3, 0.3))
    bomb.sphere(0.35, (0.08, 0.08, 0.1))
    fuse.box((0.0, 0.0, 0.0), (0.05, 0.2, 0.05), (0.85, 0.75, 0.5))
    write_glb(os.path.join(ROOT, "CrashEffects", "Meshes", "CrashEffects.glb"),
              [("RocketPack", rocket), ("Bomb", bomb), ("Fuse", fuse), ("HamsterBall", ball)])
    # The ball's mesh is a unit sphere: its scale (2 x radius x growth) sizes it.
    write(os.path.join(folder, "HamsterBall.json"), node("HamsterBall", layer=LAYER_HAMSTER, components=[
        comp("Rigidbody", mass=30.0),
        comp("SphereCollider", radius=WORLD_BALL_RADIUS),
        comp("HamsterBall", duration=5.0, radius=0.375, scaleSpeed=1.0, forwardForce=600.0),
    ], children=[mesh_node("Mesh", glb, "HamsterBall", scale=(1.0, 1.0, 1.0))]))
    flame = node("Flame", position=(0.0, -0.6, -0.2), components=[
        comp("ParticleSystem",
             main={"duration": 1.0, "loop": True, "startLifetime": [0.2, 0.35], "startSpeed": [4.0, 6.0],
                   "startSize": [0.15, 0.3], "startColor": [1.0, 0.6, 0.15, 1.0], "playOnAwake": False,
                   "maxParticles": 60},
             emission={"rateOverTime": 120}, shape={"shapeType": 2, "radius": 0.05, "angle": 12}),
        comp("ParticleSystemRenderer", renderMode=0, materials=[{"shader": "Particles/Additive"}]),
    ])
    write(os.path.join(folder, "RocketPack.json"), node("RocketPack", components=[
        comp("RocketPack", duration=3.0, rocketForce=32.0, ascendInfluence=1.2, centerOnTrackInfluence=0.4,
             progressForwardInfluence=1.0, maxSpeed=40.0, maxHeight=7.0),
    ], children=[mesh_node("Mesh", glb, "RocketPack"), flame]))
    spark = node("FX", active=False, components=[
        comp("ParticleSystem",
             main={"duration": 1.0, "loop": True, "startLifetime": [0.15, 0.3], "startSpeed": [1.0, 2.0],
                   "startSize": [0.05, 0.1], "startColor": [1.0, 0.85, 0.3, 1.0], "playOnAwake": True,
                   "maxParticles": 30},
             emission={"rateOverTime": 60}, shape={"shapeType": 0, "radius": 0.03}),
        comp("ParticleSystemRenderer", renderMode=0, materials=[{"shader": "Particles/Additive"}]),
    ])
    bomb_node = node("Bomb", active=False, components=[
        comp("Rigidbody", mass=4.0), comp("SphereCollider", radius=0.35),
    ], children=[mesh_node("Mesh", glb, "Bomb"),
                 node("Fuse", position=(0.0, 0.3, 0.0), children=[mesh_node("Mesh", glb, "Fuse"), spark]),
                 node("Sound")])
    write(os.path.join(folder, "BombBoost.json"), node("BombBoost", components=[
        comp("BombBoost", duration=2.5, force=20.0, radius=6.0, debris="Smoke", explosion="Explosion",
             propExplosionForce=2.5),
    ], children=[bomb_node]))
    write(os.path.join(folder, "LowGravity.json"), node("LowGravity", components=[
        comp("LowGravity", duration=4.0, liftForce=14.0, maxHeight=3.0, heightDampTime=0.2, pushForce=3.0,
             centerForce=1.0),
    ]))


def main():
    make_particles()
    make_pickups()
    make_powerups()
    for kind, spec in VEHICLES.items():
        make_vehicle(kind, spec)
    make_crash_effects()
    make_booster()


if __name__ == "__main__":
    main()
