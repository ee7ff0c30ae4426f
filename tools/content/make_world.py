#!/usr/bin/env python3
"""Makes the world's packaged content: particle effects, pickups, powerups.

    python3 tools/content/make_world.py [content folder]

Writes under <content>/Korvan:
  ParticleFX/<Name>.json            particle-effect assets (template, ring size, type id)
  ParticleFX/Templates/<Name>.json  their emitter templates
  Pickups/<Name>.json               coins, keys, the four powerup pickups and the
                                    crash-effect pickup with its four icons
  Powerups/Powerups.json            the powerup manager with its four powerups

Python standard library only; the output is deterministic.
"""

import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "content")
ROOT = os.path.join(CONTENT, "Korvan")

# Layers (the section templates' table): the rider's coin-collection volume
# and the powerups' volumes.
LAYER_PICKUP = 2  # trigger volumes, ignored by rays
LAYER_MAGNET = 24
LAYER_REPEL = 25
LAYER_RESIZE = 26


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


# Sound table numbers of the audio manager (CoinPickup, KeyPickup, PowerupPickup).
SOUND_COIN = 1
SOUND_KEY = 2
SOUND_POWERUP = 3


def make_pickups():
    folder = os.path.join(ROOT, "Pickups")
    coin = pickup("Coin", "Coin", "CoinBurst", SOUND_COIN,
                  extra=[comp("CoinAttractor", attractTime=0.35, targetLocalScale=[0.4, 0.4, 0.4])], radius=0.5)
    write(os.path.join(folder, "Coin.json"), coin)
    write(os.path.join(folder, "Key.json"), pickup("Key", "Key", "CoinBurst", SOUND_KEY, radius=0.6))
    for pid in ("repel", "magnet", "shrink", "shield"):
        name = "Powerup_" + pid[0].upper() + pid[1:]
        write(os.path.join(folder, name + ".json"),
              pickup(name, pid, "Sparks", SOUND_POWERUP, radius=0.8,
                     children=[node("Icon", position=(0.0, 0.0, 0.0))]))
    effects = node("Effects", children=[node(n, active=(i == 0)) for i, n in
                                        enumerate(("HamsterBall", "LowGravity", "RocketPack", "BombBoost"))])
    crash = node("CrashEffectPickup", layer=LAYER_PICKUP, position=(0.0, 0.9, 0.0),
                 components=[trigger_sphere(0.9),
                             comp("CrashEffectPickup", rotate=True, pickupType="crasheffect", fx="Sparks",
                                  pickupSound=SOUND_POWERUP, effectShowDuration=0.75)],
                 children=[effects])
    write(os.path.join(folder, "CrashEffectPickup.json"), crash)


# ---- powerups ----

def make_powerups():
    # korvanAnimation: None 0, Pinned 1, Pushing 2, Magnet 3, Shrinking 4.
    powerups = [
        node("Repel", active=False, layer=LAYER_REPEL,
             components=[trigger_sphere(6.0), comp("PowerupPush", pickupId="repel", korvanAnimation=2,
                                                   explosionForce=5.0)]),
        node("Magnet", active=False, components=[comp("PowerupCoinMagnet", pickupId="magnet", korvanAnimation=3,
                                                      powerupRadius=15.0)]),
        node("Shrink", active=False, layer=LAYER_RESIZE,
             components=[trigger_sphere(5.0), comp("PowerupResize", pickupId="shrink", korvanAnimation=4,
                                                   scale=0.35, time=0.6)]),
        node("Shield", active=False, components=[comp("PowerupShield", pickupId="shield")]),
    ]
    write(os.path.join(ROOT, "Powerups", "Powerups.json"),
          node("Powerups", components=[comp("PowerupManager")], children=powerups))


def main():
    make_particles()
    make_pickups()
    make_powerups()


if __name__ == "__main__":
    main()
