#!/usr/bin/env python3
"""Makes the content of the sections' life (see world_life.py for what the
sections place):

    python3 tools/content/make_world_life.py [content folder]

Writes under <content>/Korvan:
  Props/Ped_<Look>.json                pedestrians: a low-poly skinned body on the
                                       humanoid rig, a two-body ragdoll, faces and a
                                       blob shadow (the prop pool's templates)
  Props/Loose_<Kind>.json              section bodies that tip and roll
  Props/Boxes_<Kind>.json              destructible piles with their parts and the
                                       instance limit's detailed and cheap bodies
  Life/Meshes/*.glb                    their meshes (Ped_<Look>.glb skinned)
  Life/Crow.json, Life/CrowSpawner.json the flying crow and its pool
  Life/Materials/*.json, Life/Audio/*.wav  materials, the caw and the tram bell
  Animation/Clips/Pedestrian/*.json    Walk, Idle 1-3, Shock 1-3, Laughing 1-3,
                                       Concerned and Fall motions
  Animation/Controllers/Pedestrian.json  their animation controller
  ParticleFX/DebrisBurst.json          the burst of a destructible part

Python standard library only; the output is deterministic.
"""

import json
import math
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import world_life as life  # noqa: E402
from flat_mesh import FlatMesh, write_glb  # noqa: E402
from gltf_writer import Gltf, MeshData  # noqa: E402
from make_animation import RIG, REST, arm  # noqa: E402
from make_audio import bell, envelope, noise, normalise, tone, mix, write_wav  # noqa: E402
import make_rider_models as models  # noqa: E402

CONTENT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "content")
ROOT = os.path.join(CONTENT, "Korvan")
ANIM = "Korvan/Animation"


def write(path, document):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(document, f, indent=1)
        f.write("\n")


def rgba(c):
    return tuple(int(round(v * 255)) for v in c) + (255,)


# --- pedestrians ------------------------------------------------------------

def pedestrian_glb(name, look):
    shirt, trousers, skin, hair, _hostile = look
    colours = {"Head": skin, "Torso": shirt, "Legs": trousers, "Feet": (0.12, 0.12, 0.14)}
    positions, normals, cols, joints, weights, indices = [], [], [], [], [], []
    for part, bones in models.PARTS:
        for bone, half, offset in bones:
            centre = tuple(w + o for w, o in zip(models.WORLD[bone], offset))
            c = colours[part]
            if bone.startswith("Hand") or bone.startswith("LowerArm"):
                c = skin if bone.startswith("Hand") else shirt
            p, n, i = models.box(centre, half)
            start = len(positions)
            positions += p
            normals += n
            cols += [rgba(c)] * len(p)
            joints += [(models.BONE_INDEX[bone], 0, 0, 0)] * len(p)
            weights += [(1.0, 0.0, 0.0, 0.0)] * len(p)
            indices += [start + k for k in i]
    # Hair on the head.
    head = models.WORLD["Head"]
    p, n, i = models.box((head[0], head[1] + 0.25, head[2] - 0.01), (0.12, 0.03, 0.12))
    start = len(positions)
    positions += p
    normals += n
    cols += [rgba(hair)] * len(p)
    joints += [(models.BONE_INDEX["Head"], 0, 0, 0)] * len(p)
    weights += [(1.0, 0.0, 0.0, 0.0)] * len(p)
    indices += [start + k for k in i]
    positions, normals, indices = models.mirrored(positions, normals, indices)

    gltf = Gltf()
    mat = gltf.add_material(name, shader="VertexLit")
    faces = []
    for k, face in enumerate(models.FACES):
        tint = (255, 235, 210, 255) if k != 2 else (255, 255, 255, 255)
        fp, fn, fi = models.mirrored(*models.box((0.0, 0.13, 0.105), (0.07, 0.05, 0.01)))
        mesh = MeshData(face, positions=fp, normals=fn, colors=[tint] * len(fp), submeshes=[fi])
        faces.append(gltf.add_node(face, mesh=gltf.add_mesh(mesh, [mat])))
    bones_root, joint_nodes = models.skeleton(gltf)
    skin = gltf.add_skin(name + "Skin", joint_nodes, models.inverse_binds(), skeleton=bones_root[0])
    body = gltf.add_node("Body", mesh=gltf.add_mesh(
        MeshData("Body", positions=positions, normals=normals, colors=cols, joints=joints, weights=weights,
                 submeshes=[indices]), [mat]), skin=skin)
    gltf.add_scene([gltf.add_node(name, children=bones_root + [body] + faces)])
    path = os.path.join(ROOT, "Life", "Meshes", name + ".glb")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    gltf.write(path)


def shadow_glb():
    mb = FlatMesh()
    sides = 12
    r = 0.45
    for k in range(sides):
        a0 = 2 * math.pi * k / sides
        a1 = 2 * math.pi * (k + 1) / sides
        mb.tri((0.0, 0.0, 0.0), (r * math.sin(a1), 0.0, r * math.cos(a1)), (r * math.sin(a0), 0.0, r * math.cos(a0)),
               (0.05, 0.05, 0.06))
    # The same facing +z, for shadows laid along the ground's normal.
    facing = FlatMesh()
    for k in range(sides):
        a0 = 2 * math.pi * k / sides
        a1 = 2 * math.pi * (k + 1) / sides
        facing.tri((0.0, 0.0, 0.0), (r * math.sin(a0), r * math.cos(a0), 0.0), (r * math.sin(a1), r * math.cos(a1), 0.0),
                   (0.05, 0.05, 0.06))
    write_glb(os.path.join(ROOT, "Life", "Meshes", "Shadow.glb"), [("Blob", mb), ("BlobFacing", facing)])


# --- motions ----------------------------------------------------------------

def pose(**bones):
    return {b: {"rotation": r} if not isinstance(r, dict) else r for b, r in bones.items()}


def stand(**changes):
    base = {
        "UpperArmLeft": arm("Left", 80, 0), "UpperArmRight": arm("Right", 80, 0),
        "LowerArmLeft": arm("Left", 0, 10), "LowerArmRight": arm("Right", 0, 10),
    }
    base.update(changes)
    return pose(**base)


def clip(name, length, loop, keys):
    bones = {}
    names = [b for b, _, _ in RIG if any(b in p for _, p in keys)]
    for bone in names:
        times, rotations, positions = [], [], []
        for t, p in keys:
            k = p.get(bone, {})
            times.append(round(t, 4))
            rotations.append([round(v, 3) for v in k.get("rotation", (0, 0, 0))])
            positions.append([round(v, 4) for v in k.get("position", REST[bone])])
        track = {"times": times, "rotation": rotations}
        if any(tuple(pp) != REST[bone] for pp in positions):
            track["position"] = positions
        bones[bone] = track
    return {"name": name, "length": length, "loop": loop, "bones": bones}


def walk_pose(phase):
    s = math.sin(phase)
    return stand(UpperLegLeft=(-25 * s, 0, 0), UpperLegRight=(25 * s, 0, 0),
                 LowerLegLeft=(max(0.0, 30 * s), 0, 0), LowerLegRight=(max(0.0, -30 * s), 0, 0),
                 UpperArmLeft=arm("Left", 80, 20 * s), UpperArmRight=arm("Right", 80, -20 * s),
                 Pelvis={"position": (0.0, 0.95 + 0.02 * abs(math.cos(phase)), 0.0), "rotation": (0, 0, 0)})


def clips():
    out = {}
    out["Walk"] = clip("Walk", 1.0, True, [(t / 4.0, walk_pose(2 * math.pi * t / 4.0)) for t in range(5)])
    idles = [
        [(0.0, stand()), (1.0, stand(Head=(0, 20, 0))), (2.0, stand())],
        [(0.0, stand()), (0.8, stand(UpperArmRight=arm("Right", -30, 40), LowerArmRight=arm("Right", 0, 90))),
         (1.6, stand())],
        [(0.0, stand()), (1.0, stand(MiddleSpine=(10, 0, 0), Head=(20, 0, 0))), (2.0, stand())],
    ]
    for k, keys in enumerate(idles):
        out["Idle_%d" % (k + 1)] = clip("Idle_%d" % (k + 1), keys[-1][0], False, keys)
    shocks = [
        stand(UpperArmLeft=arm("Left", -40, 60), UpperArmRight=arm("Right", -40, 60), MiddleSpine=(-10, 0, 0)),
        stand(UpperArmLeft=arm("Left", 20, 80), LowerArmLeft=arm("Left", 0, 100), Head=(-15, 0, 0)),
        stand(MiddleSpine=(-15, 0, 0), Head=(-10, 0, 0), UpperLegLeft=(-20, 0, 0)),
    ]
    for k, p in enumerate(shocks):
        out["Shock_%d" % (k + 1)] = clip("Shock_%d" % (k + 1), 1.2, False, [(0.0, stand()), (0.2, p), (1.0, p),
                                                                              (1.2, stand())])
    for k in range(3):
        bend = 20 + 10 * k
        a = stand(MiddleSpine=(bend, 0, 0), UpperArmLeft=arm("Left", 60, 40), UpperArmRight=arm("Right", 60, 40))
        b = stand(MiddleSpine=(bend - 15, 0, 0), UpperArmLeft=arm("Left", 50, 50), UpperArmRight=arm("Right", 50, 50))
        out["Laughing_%d" % (k + 1)] = clip("Laughing_%d" % (k + 1), 0.6, True, [(0.0, a), (0.3, b), (0.6, a)])
    c = stand(Head=(15, 0, 0), UpperArmLeft=arm("Left", 10, 80), LowerArmLeft=arm("Left", 0, 110),
              UpperArmRight=arm("Right", 10, 80), LowerArmRight=arm("Right", 0, 110))
    out["Concerned"] = clip("Concerned", 2.0, True, [(0.0, c), (1.0, stand(Head=(25, 10, 0))), (2.0, c)])
    fall = stand(MiddleSpine=(-40, 0, 20), UpperArmLeft=arm("Left", -60, 0), UpperArmRight=arm("Right", -60, 0),
                 Pelvis={"position": (0.0, 0.5, -0.2), "rotation": (-30, 0, 0)})
    out["Fall"] = clip("Fall", 0.5, False, [(0.0, stand()), (0.5, fall)])
    return out


def controller():
    path = lambda name: ANIM + "/Clips/Pedestrian/" + name
    cond = lambda p, mode="If": {"parameter": p, "mode": mode}
    hook = [{"type": "PedestrianStateMachineBehavior"}]
    params = [{"name": n, "type": "bool"} for n in ("MinCrowdDistance", "Korvan Crashed", "Stationary")]
    params += [{"name": n, "type": "trigger"} for n in
               ("Shock 1", "Shock 2", "Shock 3", "Laughing 1", "Laughing 2", "Laughing 3", "Concerned",
                "Idle 1", "Idle 2", "Idle 3", "Reset", "Fall")]
    back = {"to": "Walk", "duration": 0.2, "hasExitTime": True, "exitTime": 1.0}
    states = [{"name": "Walk", "clip": path("Walk"), "behaviours": hook, "transitions": [
        {"to": "Idle_%d" % k, "duration": 0.2, "conditions": [cond("Idle %d" % k)]} for k in (1, 2, 3)]}]
    for k in (1, 2, 3):
        states.append({"name": "Idle_%d" % k, "clip": path("Idle_%d" % k), "behaviours": hook, "transitions": [
            {"to": "Walk", "duration": 0.2, "conditions": [cond("Stationary", "IfNot")]},
            {"to": "Idle_%d" % (k % 3 + 1), "duration": 0.3, "hasExitTime": True, "exitTime": 1.0}]})
        states.append({"name": "Shock_%d" % k, "clip": path("Shock_%d" % k), "behaviours": hook,
                       "transitions": [back]})
        states.append({"name": "Laughing_%d" % k, "clip": path("Laughing_%d" % k), "behaviours": hook,
                       "transitions": [
                           {"to": "Walk", "duration": 0.2, "conditions": [cond("Korvan Crashed", "IfNot")]},
                           dict(back, conditions=[cond("MinCrowdDistance", "IfNot")], exitTime=3.0)]})
    states.append({"name": "Concerned", "clip": path("Concerned"), "behaviours": hook, "transitions": [
        {"to": "Walk", "duration": 0.2, "conditions": [cond("Korvan Crashed", "IfNot")]},
        dict(back, conditions=[cond("MinCrowdDistance", "IfNot")], exitTime=1.5)]})
    states.append({"name": "Fall", "clip": path("Fall"), "transitions": []})
    anys = []
    for k in (1, 2, 3):
        anys.append({"to": "Shock_%d" % k, "duration": 0.1, "conditions": [cond("Shock %d" % k)]})
        anys.append({"to": "Laughing_%d" % k, "duration": 0.2, "conditions": [cond("Laughing %d" % k)]})
    anys.append({"to": "Concerned", "duration": 0.2, "conditions": [cond("Concerned")]})
    anys.append({"to": "Fall", "duration": 0.1, "conditions": [cond("Fall")]})
    anys.append({"to": "Walk", "duration": 0.0, "conditions": [cond("Reset")]})
    return {"name": "Pedestrian", "parameters": params,
            "layers": [{"name": "Base", "defaultState": "Walk", "states": states, "anyStateTransitions": anys}]}


def bystander_controller():
    """The onlookers': round their idles with a laugh between, each played
    through once before the next."""
    path = lambda name: ANIM + "/Clips/Pedestrian/" + name
    order = ["Idle_1", "Idle_2", "Laughing_1", "Idle_3", "Laughing_2"]
    states = [{"name": name, "clip": path(name), "transitions": [
        {"to": order[(k + 1) % len(order)], "duration": 0.3, "hasExitTime": True, "exitTime": 1.0}]}
        for k, name in enumerate(order)]
    return {"name": "Bystander", "parameters": [],
            "layers": [{"name": "Base", "defaultState": order[0], "states": states, "anyStateTransitions": []}]}


# --- loose bodies, destructibles, crows -----------------------------------------

def loose_glb():
    meshes = []
    for name, (size, colour, _mobile) in life.BODIES.items():
        mb = FlatMesh()
        w, h, d = size
        if name == "Loose_Cone":
            mb.cone((0.0, 0.0, 0.0), w / 2, h, colour, sides=8)
            mb.box((0.0, 0.02, 0.0), (w, 0.04, d), colour)
            mb.cylinder((0.0, h * 0.45, 0.0), w * 0.33, 0.1, (0.95, 0.95, 0.95), sides=8)
        else:
            mb.box((0.0, h / 2, 0.0), size, colour)
            if name == "Loose_Crate":
                for y in (0.2, h - 0.2):
                    mb.box((0.0, y, d / 2 + 0.01), (w, 0.08, 0.02), (0.45, 0.3, 0.15))
        meshes.append((name, mb))
    lid = FlatMesh()
    lid.box((0.0, 0.0, 0.0), (0.65, 0.06, 0.65), (0.15, 0.3, 0.2))
    meshes.append(("Lid", lid))
    bag = FlatMesh()
    bag.box((0.0, 0.0, 0.0), (0.12, 0.28, 0.32), (0.45, 0.25, 0.12))
    bag.box((0.0, 0.19, 0.0), (0.03, 0.1, 0.2), (0.3, 0.18, 0.1))
    meshes.append(("Bag", bag))
    write_glb(os.path.join(ROOT, "Life", "Meshes", "Loose.glb"), meshes)


def destructible_glb():
    meshes = []
    for name, (boxes, colour, _solid) in life.DESTRUCTIBLES.items():
        mb, lod = FlatMesh(), FlatMesh()
        for k, (size, centre) in enumerate(boxes):
            shade = tuple(max(0.0, c - 0.08 * k) for c in colour)
            mb.box(centre, size, shade, top=tuple(min(1.0, c + 0.1) for c in shade))
            mb.box((centre[0], centre[1] + size[1] / 2 + 0.005, centre[2]), (size[0] * 0.15, 0.01, size[2] * 1.01),
                   (0.85, 0.8, 0.65))
        top = max(c[1] + s[1] / 2 for s, c in boxes)
        lod.box((0.0, top / 2, 0.0), (max(s[0] for s, _ in boxes), top, max(s[2] for s, _ in boxes)), colour)
        meshes += [(name, mb), (name + "_LOD", lod)]
    write_glb(os.path.join(ROOT, "Life", "Meshes", "Destructible.glb"), meshes)


def crow_glb():
    black, beak = (0.08, 0.08, 0.1), (0.85, 0.7, 0.2)
    perched, flying = FlatMesh(), FlatMesh()
    for mb, wings in ((perched, False), (flying, True)):
        mb.box((0.0, 0.15, 0.0), (0.16, 0.16, 0.32), black)
        mb.box((0.0, 0.27, 0.16), (0.11, 0.11, 0.11), black)
        mb.box((0.0, 0.26, 0.25), (0.04, 0.04, 0.08), beak)
        mb.box((0.0, 0.12, -0.22), (0.12, 0.03, 0.14), black)
        if wings:
            mb.box((-0.3, 0.2, 0.0), (0.45, 0.02, 0.2), black)
            mb.box((0.3, 0.2, 0.0), (0.45, 0.02, 0.2), black)
        else:
            mb.box((0.0, 0.03, 0.02), (0.1, 0.06, 0.04), beak)
    write_glb(os.path.join(ROOT, "Life", "Meshes", "Crow.glb"), [("Perched", perched), ("Flying", flying)])


def debris_fx():
    template = {"name": "DebrisBurst", "transform": {"position": [0.0, 0.0, 0.0]}, "components": [
        {"type": "ParticleSystem", "fields": {
            "main": {"duration": 0.8, "loop": False, "startLifetime": [0.5, 0.9], "startSpeed": [1.5, 3.5],
                     "startSize": [0.2, 0.3], "startColor": [1.0, 1.0, 1.0, 1.0], "gravityModifier": 1.0,
                     "playOnAwake": False, "maxParticles": 40},
            "emission": {"rateOverTime": 0, "bursts": [{"time": 0, "minCount": 12, "maxCount": 12}]},
            "shape": {"shapeType": 4, "radius": 0.5}}},
        {"type": "ParticleSystemRenderer", "fields": {"renderMode": 0,
                                                      "materials": [{"shader": "Particles/AlphaBlended"}]}}]}
    write(os.path.join(ROOT, "ParticleFX", "Templates", "DebrisBurst.json"), template)
    write(os.path.join(ROOT, "ParticleFX", "DebrisBurst.json"),
          {"effectTemplate": "Korvan/ParticleFX/Templates/DebrisBurst", "poolSize": 6, "typeID": 20})


# --- sounds -------------------------------------------------------------------

def sounds():
    rng = random.Random(30)
    caw = mix(envelope(tone(620, 0.28, shape="saw", glide_to=480, vibrato=0.08, vibrato_rate=30.0), attack=0.01,
                       release=0.12), envelope([0.25 * v for v in noise(0.28, rng, smooth=0.4)], attack=0.01))
    write_wav(os.path.join(ROOT, "Life", "Audio", "Caw.wav"), normalise(caw, 0.7))
    # The board on each surface: rolling and skidding loops, landing,
    # jumping, hitting and grinding one-shots.
    surfaces = {"Stone": (0.0, 180.0), "Metal": (0.35, 900.0), "Wood": (0.15, 320.0)}
    for surface, (ring, body) in surfaces.items():
        roll = mix([0.35 * v for v in noise(1.0, rng, smooth=0.85)],
                   [ring * 0.3 * v for v in tone(body * 2, 1.0, vibrato=0.02)])
        skid = mix([0.5 * v for v in noise(0.8, rng, smooth=0.3)], [ring * 0.4 * v for v in tone(body * 3, 0.8)])
        land = envelope(mix([0.8 * v for v in noise(0.25, rng, smooth=0.6)], [0.6 * v for v in tone(body, 0.25)]),
                        attack=0.002, release=0.2)
        jump = envelope(mix([0.5 * v for v in noise(0.15, rng, smooth=0.5)], tone(body * 1.5, 0.15)), attack=0.002,
                        release=0.12)
        hit = envelope(mix(noise(0.35, rng, smooth=0.4), tone(body * 0.7, 0.35, glide_to=body * 0.5)), attack=0.001,
                       release=0.3)
        grind = envelope(mix([0.4 * v for v in noise(0.5, rng, smooth=0.2)], tone(body * 4 + 600, 0.5, vibrato=0.03)),
                         attack=0.005, release=0.2)
        for action, samples in (("Skating", roll), ("Skidding", skid), ("Land", land), ("Jump", jump), ("Hit", hit),
                                ("Grind", grind)):
            write_wav(os.path.join(ROOT, "Life", "Audio", "Surface", "%s_%s.wav" % (surface, action)),
                      normalise(samples, 0.6))
    knock = envelope(mix([0.6 * v for v in noise(0.18, rng, smooth=0.7)], tone(160, 0.18, glide_to=110)),
                     attack=0.001, release=0.15)
    write_wav(os.path.join(ROOT, "Life", "Audio", "Knock.wav"), normalise(knock, 0.7))
    # The plaza fountain's splashing (a loop) and the crossing signal's beep.
    splash = mix([0.6 * v for v in noise(2.0, rng, smooth=0.55)], [0.25 * v for v in noise(2.0, rng, smooth=0.1)])
    write_wav(os.path.join(ROOT, "Life", "Audio", "Fountain.wav"), normalise(splash, 0.5))
    beep = envelope(tone(880.0, 0.12, shape="square"), attack=0.004, release=0.03)
    write_wav(os.path.join(ROOT, "Life", "Audio", "SignalBeep.wav"), normalise(beep, 0.5))
    ding = mix(bell(1318.5, 1.4, 0.6, 3.0), bell(1975.5, 1.0, 0.3, 4.0))
    write_wav(os.path.join(ROOT, "Life", "Audio", "TramBell.wav"), normalise(ding + ding, 0.7))


def main():
    for name, look in life.PEDESTRIANS.items():
        pedestrian_glb(name, look)
        write(os.path.join(ROOT, "Props", name + ".json"),
              life.pedestrian_template(name, RIG, models.FACES, look[4]))
    shadow_glb()
    for name, data in clips().items():
        write(os.path.join(ROOT, "Animation", "Clips", "Pedestrian", name + ".json"), data)
    write(os.path.join(ROOT, "Animation", "Controllers", "Pedestrian.json"), controller())
    write(os.path.join(ROOT, "Animation", "Controllers", "Bystander.json"), bystander_controller())
    loose_glb()
    for name, (size, _colour, mobile) in life.BODIES.items():
        write(os.path.join(ROOT, "Props", name + ".json"), life.body_template(name, size, mobile))
    destructible_glb()
    for name, (boxes, colour, solid) in life.DESTRUCTIBLES.items():
        write(os.path.join(ROOT, "Props", name + ".json"), life.destructible_template(name, boxes, colour, solid))
    crow_glb()
    write(os.path.join(ROOT, "Life", "Crow.json"), life.crow_template())
    write(os.path.join(ROOT, "Life", "CrowSpawner.json"), life.crow_spawner_template())
    write(os.path.join(ROOT, "Life", "Materials", "Life.json"), {"shader": "VertexLit"})
    write(os.path.join(ROOT, "Life", "Materials", "Shadow.json"), {"shader": "Unlit", "color": [0.0, 0.0, 0.0, 0.45],
                                                                    "transparent": True})
    debris_fx()
    for theme in life.WEATHER:
        write(os.path.join(ROOT, "Life", "Weather", theme + ".json"), life.weather_template(theme))
    write(os.path.join(ROOT, "Life", "WheelEffect.json"), life.wheel_effect_template())
    write(os.path.join(ROOT, "Life", "SpeedStreaks.json"), life.streaks_template())
    write(os.path.join(ROOT, "Life", "Materials", "Trail.json"), {"shader": "Unlit", "transparent": True})
    sounds()
    print("%d pedestrians, %d bodies, %d destructibles" % (len(life.PEDESTRIANS), len(life.BODIES),
                                                           len(life.DESTRUCTIBLES)))


if __name__ == "__main__":
    main()
