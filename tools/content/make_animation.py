#!/usr/bin/env python3
"""Writes the animation content: the humanoid rig, the rider's clips, the
rider animation controller and shared value curves, in our JSON formats
(see engine/AnimationRig.h, engine/AnimationClip.h,
engine/AnimatorController.h and engine/AnimationCurve.h).

Poses are keyed by hand as local Euler rotations (degrees) per bone, and
the script turns them into clips, so a pose is changed here and the content
rebuilt:

    python3 tools/content/make_animation.py [content folder]
"""

import json
import os
import sys

ROOT = "Korvan"
ANIM = ROOT + "/Animation"

# The rider's skeleton. Its names are the body's limb names: the ragdoll,
# the costume parts and the hands are found by them.
RIG = [
    # name, parent, rest position
    ("Pelvis", "", (0.0, 0.95, 0.0)),
    ("UpperLegLeft", "Pelvis", (-0.1, -0.05, 0.0)),
    ("LowerLegLeft", "UpperLegLeft", (0.0, -0.42, 0.0)),
    ("FootLeft", "LowerLegLeft", (0.0, -0.42, 0.05)),
    ("UpperLegRight", "Pelvis", (0.1, -0.05, 0.0)),
    ("LowerLegRight", "UpperLegRight", (0.0, -0.42, 0.0)),
    ("FootRight", "LowerLegRight", (0.0, -0.42, 0.05)),
    ("MiddleSpine", "", (0.0, 1.25, 0.0)),
    ("Head", "MiddleSpine", (0.0, 0.35, 0.0)),
    ("UpperArmLeft", "MiddleSpine", (-0.2, 0.18, 0.0)),
    ("LowerArmLeft", "UpperArmLeft", (-0.28, 0.0, 0.0)),
    ("HandLeft", "LowerArmLeft", (-0.25, 0.0, 0.0)),
    ("UpperArmRight", "MiddleSpine", (0.2, 0.18, 0.0)),
    ("LowerArmRight", "UpperArmRight", (0.28, 0.0, 0.0)),
    ("HandRight", "LowerArmRight", (0.25, 0.0, 0.0)),
]
REST = {name: pos for name, _, pos in RIG}

# The playable characters, in character order.
CHARACTERS = ["Zuda", "Minty"]

UPPER_BODY = ["MiddleSpine", "Head", "UpperArmLeft", "LowerArmLeft", "HandLeft", "UpperArmRight", "LowerArmRight",
              "HandRight"]

# Poses are authored in the engine's frame (left-handed: +x to the rider's
# right, +y up, the rider facing +z), Euler angles applied z first, then x,
# then y. The arms rest straight out to the sides (a T pose), so a left arm
# (along -x) hangs down with a positive z angle and swings forward with a
# positive y angle; a right arm (along +x) takes the opposite signs. A leg
# (along -y) swings forward with a negative x angle; a knee bends back with
# a positive one. The rig and the clips are written in this frame; the
# models (make_rider_models) are written mirrored into glTF's right-handed
# frame, which the engine's importer mirrors back.


def arm(side, drop, swing=0.0, tilt=0.0):
    """An upper or lower arm's rotation: `drop` degrees below the horizontal
    (negative raises it), `swing` degrees forward, `tilt` about the arm."""
    s = 1 if side == "Left" else -1
    return (tilt, s * swing, s * drop)


# A skating stance: knees bent, arms hanging a little out. Every pose below starts from it.
STANCE = {
    "Pelvis": {"position": (0.0, 0.88, 0.0), "rotation": (0, 20, 0)},
    "UpperLegLeft": {"rotation": (-25, 0, -4)},
    "LowerLegLeft": {"rotation": (40, 0, 0)},
    "FootLeft": {"rotation": (-15, 0, 0)},
    "UpperLegRight": {"rotation": (-25, 0, 4)},
    "LowerLegRight": {"rotation": (40, 0, 0)},
    "FootRight": {"rotation": (-15, 0, 0)},
    "MiddleSpine": {"position": (0.0, 1.18, 0.02), "rotation": (10, 20, 0)},
    "Head": {"rotation": (-5, -15, 0)},
    "UpperArmLeft": {"rotation": arm("Left", 65, 5)},
    "LowerArmLeft": {"rotation": arm("Left", 0, 25)},
    "UpperArmRight": {"rotation": arm("Right", 65, 5)},
    "LowerArmRight": {"rotation": arm("Right", 0, 25)},
}


def pose(**changes):
    """The stance with some bones changed: bone=dict(position=..., rotation=...)."""
    out = {bone: dict(keys) for bone, keys in STANCE.items()}
    for bone, keys in changes.items():
        out.setdefault(bone, {}).update(keys)
    return out


def clip(name, length, loop, keys, events=()):
    """keys: list of (time, pose). Every bone keyed in any pose is keyed at
    every time; channels a pose leaves out take the rest value."""
    bones = {}
    names = [b for b, _, _ in RIG if any(b in p for _, p in keys)]
    for bone in names:
        times, positions, rotations = [], [], []
        for t, p in keys:
            k = p.get(bone, {})
            times.append(round(t, 4))
            positions.append(list(k.get("position", REST[bone])))
            rotations.append(list(k.get("rotation", (0, 0, 0))))
        track = {"times": times, "rotation": rotations}
        if any(tuple(pp) != REST[bone] for pp in positions):
            track["position"] = positions
        bones[bone] = track
    out = {"name": name, "length": length, "loop": loop, "bones": bones}
    if events:
        out["events"] = [{"time": t, "function": f} for t, f in events]
    return out


def lean(side):
    """Carving lean to one side: body rolls, arms counter."""
    roll = 14 * side
    return pose(
        Pelvis={"position": (0.04 * side, 0.86, 0.0), "rotation": (0, 20, roll * 0.6)},
        MiddleSpine={"position": (0.07 * side, 1.16, 0.02), "rotation": (10, 20 + 6 * side, roll)},
        UpperArmLeft={"rotation": arm("Left", 65 - 20 * side, 5)},
        UpperArmRight={"rotation": arm("Right", 65 + 20 * side, 5)},
    )


def crouch(depth):
    """Deeper knee bend and lower pelvis; depth 0..1."""
    return pose(
        Pelvis={"position": (0.0, 0.88 - 0.25 * depth, 0.0), "rotation": (0, 20, 0)},
        UpperLegLeft={"rotation": (-25 - 45 * depth, 0, -4)},
        LowerLegLeft={"rotation": (40 + 70 * depth, 0, 0)},
        UpperLegRight={"rotation": (-25 - 45 * depth, 0, 4)},
        LowerLegRight={"rotation": (40 + 70 * depth, 0, 0)},
        MiddleSpine={"position": (0.0, 1.18 - 0.25 * depth, 0.05 * depth), "rotation": (10 + 25 * depth, 20, 0)},
        UpperArmLeft={"rotation": arm("Left", 65 - 30 * depth, 5 + 25 * depth)},
        UpperArmRight={"rotation": arm("Right", 65 - 30 * depth, 5 + 25 * depth)},
    )


def clips():
    skate_bob = crouch(0.12)
    out = {
        "Skate": clip("Skate", 1.0, True, [(0.0, pose()), (0.5, skate_bob), (1.0, pose())]),
        "Skate_LeanLeft": clip("Skate_LeanLeft", 1.0, True, [(0.0, lean(-1)), (1.0, lean(-1))]),
        "Skate_LeanRight": clip("Skate_LeanRight", 1.0, True, [(0.0, lean(1)), (1.0, lean(1))]),
        "Push": clip("Push", 0.8, True, [
            (0.0, pose()),
            (0.3, pose(UpperLegRight={"rotation": (30, 0, 4)}, LowerLegRight={"rotation": (20, 0, 0)},
                       Pelvis={"position": (0.0, 0.8, 0.0), "rotation": (0, 20, 0)})),
            (0.55, pose(UpperLegRight={"rotation": (-10, 0, 4)}, LowerLegRight={"rotation": (10, 0, 0)})),
            (0.8, pose()),
        ]),
        "Jump": clip("Jump", 0.35, False, [(0.0, pose()), (0.12, crouch(0.6)), (0.35, crouch(0.0))]),
        "Air_Rise": clip("Air_Rise", 1.0, True, [(0.0, crouch(0.7)), (1.0, crouch(0.7))]),
        "Air_Fall": clip("Air_Fall", 1.0, True, [
            (0.0, pose(UpperArmLeft={"rotation": arm("Left", -30)}, UpperArmRight={"rotation": arm("Right", -30)})),
            (1.0, pose(UpperArmLeft={"rotation": arm("Left", -30)}, UpperArmRight={"rotation": arm("Right", -30)})),
        ]),
        "Land": clip("Land", 0.3, False, [(0.0, crouch(0.2)), (0.1, crouch(0.9)), (0.3, pose())]),
        "LandSoft": clip("LandSoft", 0.2, False, [(0.0, pose()), (0.08, crouch(0.4)), (0.2, pose())]),
        "Upper_None": clip("Upper_None", 1.0, True, []),
        "CoverFace": clip("CoverFace", 0.5, True, [
            (t, pose(UpperArmLeft={"rotation": arm("Left", -20, 70)}, LowerArmLeft={"rotation": arm("Left", -110)},
                     UpperArmRight={"rotation": arm("Right", -20, 70)}, LowerArmRight={"rotation": arm("Right", -110)},
                     Head={"rotation": (20, 0, 0)}))
            for t in (0.0, 0.5)
        ]),
    }
    return out


# Trick poses: (file name, keyed pose) for every trick of make_tricks; held
# tricks loop their pose, one-shot tricks play it once and go back.
def trick_pose(name):
    grabs = {
        "IndieGrab": pose(UpperArmRight={"rotation": arm("Right", 75, 20)}, LowerArmRight={"rotation": arm("Right", 0, 30)}),
        "MelonGrab": pose(UpperArmLeft={"rotation": arm("Left", 75, 20)}, LowerArmLeft={"rotation": arm("Left", 0, 30)}),
        "CrossboneGrab": pose(UpperArmLeft={"rotation": arm("Left", 70, 30)}, UpperArmRight={"rotation": arm("Right", 70, 30)},
                              UpperLegLeft={"rotation": (-60, 0, -10)}),
        # Hanging from the helicopter: both arms straight up.
        "Heligrab": pose(UpperArmLeft={"rotation": arm("Left", -80)}, UpperArmRight={"rotation": arm("Right", -80)},
                         LowerArmLeft={"rotation": arm("Left", 0)}, LowerArmRight={"rotation": arm("Right", 0)},
                         Pelvis={"position": (0.0, 1.1, 0.0), "rotation": (0, 0, 0)}),
        # Upside down, the arms along the body towards the deck.
        "Handstand": pose(Pelvis={"position": (0.0, 1.3, 0.0), "rotation": (180, 20, 0)},
                          UpperArmLeft={"rotation": arm("Left", -85)}, UpperArmRight={"rotation": arm("Right", -85)},
                          LowerArmLeft={"rotation": arm("Left", 0)}, LowerArmRight={"rotation": arm("Right", 0)}),
        "Airwalk": pose(UpperLegLeft={"rotation": (-50, 0, -4)}, UpperLegRight={"rotation": (30, 0, 4)}),
        "Cannonball": crouch(1.0),
        "SuperZuda": pose(UpperArmLeft={"rotation": arm("Left", -50)}, UpperArmRight={"rotation": arm("Right", -50)},
                          Head={"rotation": (-30, 0, 0)}),
        "Manual": pose(Pelvis={"position": (0.0, 0.86, -0.08), "rotation": (-8, 20, 0)}),
        "NoseManual": pose(Pelvis={"position": (0.0, 0.86, 0.08), "rotation": (8, 20, 0)}),
        "HangTen": pose(Pelvis={"position": (0.0, 0.9, 0.15), "rotation": (0, 0, 0)}),
        "FlatlandDance": pose(Pelvis={"position": (0.0, 0.9, 0.0), "rotation": (0, 110, 0)}),
        "HippyJump": crouch(0.3),
    }
    if name in grabs:
        return grabs[name]
    if name.startswith("Grind") or name == "Darkside":
        side = -1 if ("Left" in name) else 1
        return pose(Pelvis={"position": (0.02 * side, 0.84, 0.0), "rotation": (0, 20 + 60 * side, 5 * side)},
                    UpperArmLeft={"rotation": arm("Left", 10)}, UpperArmRight={"rotation": arm("Right", 10)})
    # Flip tricks: a hop with the arms out; the board's spin is its own.
    return crouch(0.5)


def trick_clips():
    from make_tricks import TRICKS
    out = {}
    for t in TRICKS:
        name, oneshot = t[1], t[8]
        length = max(0.3, t[4])
        p = trick_pose(name)
        out["Trick_" + name] = clip("Trick_" + name, length, not oneshot,
                                    [(0.0, pose()), (length * 0.3, p), (length * 0.7, p), (length, pose())]
                                    if oneshot else [(0.0, p), (length, p)])
    return out


def trick_layer(path, cond):
    """Full-body trick states: each enters when the allowed trick ("Trick")
    is its id and tells the trick component through its TrickState."""
    from make_tricks import TRICKS
    states = [{"name": "None", "clip": path("Upper_None"), "transitions": []}]
    for t in TRICKS:
        tid, name, oneshot = t[0], t[1], t[8]
        state = "Trick_" + name
        states[0]["transitions"].append({"to": state, "duration": 0.1, "conditions": [cond("Trick", "Equals", tid)]})
        leave = ({"to": "None", "hasExitTime": True, "exitTime": 1.0, "duration": 0.1} if oneshot else
                 {"to": "None", "duration": 0.15, "conditions": [cond("Trick", "NotEqual", tid)]})
        states.append({"name": state, "clip": path(state), "transitions": [leave],
                       "behaviours": [{"type": "TrickState", "stateName": state, "trickId": tid,
                                       "groupNames": [state], "isOneshot": oneshot, "setTrickOnEnter": True,
                                       "clearTrickTrigger": True, "clearTrickOnExit": False,
                                       "clearTrickOnEnter": False}]})
    return {"name": "Tricks", "weight": 1.0, "defaultState": "None", "states": states,
            "anyStateTransitions": [{"to": "None", "duration": 0.05, "conditions": [cond("Cancel")]}]}


def controller():
    path = lambda name: f"{ANIM}/Clips/Rider/{name}"
    cond = lambda p, mode="If", threshold=None: (
        {"parameter": p, "mode": mode} if threshold is None else {"parameter": p, "mode": mode, "threshold": threshold})
    params = [
        {"name": "Speed", "type": "float", "default": 1.0},
        {"name": "Lean", "type": "float"},
        {"name": "Air", "type": "float"},
        {"name": "Unground", "type": "int"},
        {"name": "CoverFace", "type": "bool"},
        {"name": "Jump", "type": "trigger"},
        {"name": "Land", "type": "trigger"},
        {"name": "LandSoft", "type": "trigger"},
        {"name": "Reset", "type": "trigger"},
        {"name": "Pinned", "type": "bool"},
        {"name": "Pushing", "type": "bool"},
        {"name": "Magnet", "type": "bool"},
        {"name": "Shrinking", "type": "bool"},
        {"name": "Trick", "type": "int"},
        {"name": "TrickTrigger", "type": "int"},
        {"name": "Cancel", "type": "trigger"},
    ]
    to_air = {"to": "Air", "duration": 0.15, "conditions": [cond("Unground", "NotEqual", 0)]}
    base = {
        "name": "Base",
        "defaultState": "Skate",
        "states": [
            {"name": "Skate", "speedParameter": "Speed",
             "blend": {"parameter": "Lean", "motions": [
                 {"clip": path("Skate_LeanLeft"), "threshold": -5},
                 {"clip": path("Skate"), "threshold": 0},
                 {"clip": path("Skate_LeanRight"), "threshold": 5}]},
             "transitions": [
                 {"to": "Jump", "duration": 0.05, "conditions": [cond("Jump")]},
                 {"to": "Push", "duration": 0.2, "conditions": [cond("Pushing")]},
                 to_air]},
            {"name": "Push", "clip": path("Push"), "speedParameter": "Speed",
             "transitions": [
                 {"to": "Jump", "duration": 0.05, "conditions": [cond("Jump")]},
                 {"to": "Skate", "duration": 0.2, "conditions": [cond("Pushing", "IfNot")]},
                 to_air]},
            {"name": "Jump", "clip": path("Jump"),
             "transitions": [{"to": "Air", "hasExitTime": True, "exitTime": 1.0, "duration": 0.1}]},
            {"name": "Air",
             "blend": {"parameter": "Air", "motions": [
                 {"clip": path("Air_Fall"), "threshold": -1},
                 {"clip": path("Air_Rise"), "threshold": 1}]},
             "transitions": [
                 {"to": "Land", "duration": 0.05, "conditions": [cond("Land")]},
                 {"to": "LandSoft", "duration": 0.05, "conditions": [cond("LandSoft")]},
                 {"to": "Skate", "duration": 0.2, "conditions": [cond("Unground", "Equals", 0)]}]},
            {"name": "Land", "clip": path("Land"),
             "transitions": [{"to": "Skate", "hasExitTime": True, "exitTime": 1.0, "duration": 0.1}]},
            {"name": "LandSoft", "clip": path("LandSoft"),
             "transitions": [{"to": "Skate", "hasExitTime": True, "exitTime": 1.0, "duration": 0.1}]},
        ],
        # Taken from Skate too, so the trigger never lingers to cut a later jump short.
        "anyStateTransitions": [
            {"to": "Skate", "duration": 0.0, "canTransitionToSelf": True, "conditions": [cond("Reset")]},
        ],
    }
    upper = {
        "name": "Upper",
        "weight": 1.0,
        "mask": UPPER_BODY,
        "defaultState": "None",
        "states": [
            {"name": "None", "clip": path("Upper_None"),
             "transitions": [{"to": "CoverFace", "duration": 0.15, "conditions": [cond("CoverFace")]}]},
            {"name": "CoverFace", "clip": path("CoverFace"),
             "transitions": [{"to": "None", "duration": 0.25, "conditions": [cond("CoverFace", "IfNot")]}]},
        ],
    }
    return {"name": "Rider", "parameters": params, "layers": [base, upper, trick_layer(path, cond)]}


# The home stage's idle of each character, standing on the board: a slow
# breath with a look around (Zuda) or a shrug with the arms (Minty).
def front_end_clips():
    look = pose(Head={"rotation": (-6, 25, 0)}, MiddleSpine={"rotation": (0, 8, 0)})
    shrug = pose(UpperArmLeft={"rotation": arm("Left", 55, 15)}, UpperArmRight={"rotation": arm("Right", 55, 15)},
                 Head={"rotation": (8, -10, 0)})
    return {
        "FrontEnd_Zuda": clip("FrontEnd_Zuda", 4.0, True, [
            (0.0, pose()), (1.0, crouch(0.12)), (2.0, look), (3.0, crouch(0.12)), (4.0, pose())]),
        "FrontEnd_Minty": clip("FrontEnd_Minty", 3.0, True, [
            (0.0, pose()), (0.8, shrug), (1.6, shrug), (2.4, crouch(0.1)), (3.0, pose())]),
    }


def front_end_controller(character):
    """The home stage's animation set of a character: its idle, looping."""
    clip_path = f"{ANIM}/Clips/Rider/FrontEnd_{character}"
    return {"name": character + "FrontEndBody", "parameters": [],
            "layers": [{"name": "Base", "defaultState": "Idle",
                        "states": [{"name": "Idle", "clip": clip_path, "transitions": []}]}]}


# The faces' animation sets (the character data set's "frontEndFaceController"
# and "costumePreviewFaceController"), played by an animator on the head: the
# eyelids "Face_Lids" (make_rider_models.py) blink now and then, and a
# passing expression comes between blinks (the head's face switcher, called
# by the clips' events). Each character has its own rhythm.
LIDS = "Face_Lids"
LIDS_AT = (0.0, 0.145, 0.1215)
LIDS_OPEN = (0.0, 0.145, 0.09)
LIDS_OPEN_SCALE = 0.05
FACE_RHYTHM = {
    # seconds open before each blink, and the expression after the last
    "Zuda": ([3.0, 2.2], "ExpressRelief"),
    "Minty": ([2.4, 1.6, 2.8], "ExpressShock"),
}


def lids(keys):
    """A clip track of the eyelids: keys of (time, closed share 0..1, in front)."""
    times, positions, scales = [], [], []
    for t, closed, front in keys:
        times.append(round(t, 4))
        positions.append(list(LIDS_AT if front else LIDS_OPEN))
        scales.append([1.0, round(LIDS_OPEN_SCALE + (1.0 - LIDS_OPEN_SCALE) * closed, 4), 1.0])
    return {"times": times, "position": positions, "scale": scales}


def face_clips(character):
    waits, expression = FACE_RHYTHM[character]
    out = {}
    for k, wait in enumerate(waits):
        name = f"Face_{character}_Open{k}"
        out[name] = {"name": name, "length": wait, "loop": False,
                     "bones": {LIDS: lids([(0.0, 0.0, False), (wait, 0.0, False)])}}
    blink = f"Face_{character}_Blink"
    out[blink] = {"name": blink, "length": 0.2, "loop": False, "bones": {LIDS: lids([
        (0.0, 0.0, False), (0.01, 0.0, True), (0.07, 1.0, True), (0.12, 1.0, True), (0.19, 0.0, True),
        (0.2, 0.0, False)])}}
    # A passing look: the expression shows, the lids half drop and lift.
    look = f"Face_{character}_Look"
    out[look] = {"name": look, "length": 1.4, "loop": False,
                 "bones": {LIDS: lids([(0.0, 0.0, True), (0.3, 0.45, True), (1.1, 0.45, True),
                                       (1.35, 0.0, True), (1.4, 0.0, False)])},
                 "events": [{"time": 0.0, "function": expression}]}
    return out


def face_controller(character, name):
    """Open, blink, open, blink, ..., a look, blink, and round again."""
    waits, _expression = FACE_RHYTHM[character]
    clip_path = f"{ANIM}/Clips/Face/Face_{character}_"
    after = lambda to: [{"to": to, "hasExitTime": True, "exitTime": 1.0, "duration": 0.0}]
    states = []
    for k in range(len(waits)):
        states.append({"name": f"Open{k}", "clip": clip_path + f"Open{k}", "transitions": after(f"Blink{k}")})
        states.append({"name": f"Blink{k}", "clip": clip_path + "Blink",
                       "transitions": after(f"Open{k + 1}" if k + 1 < len(waits) else "Look")})
    states.append({"name": "Look", "clip": clip_path + "Look", "transitions": after("Open0")})
    return {"name": character + name, "parameters": [],
            "layers": [{"name": "Base", "defaultState": "Open0", "states": states}]}


def rig():
    return {"name": "Humanoid", "bones": [
        {"name": n, "parent": p, "position": list(pos)} for n, p, pos in RIG]}


def curves():
    """Shared value curves over 0..1 (for tilts, blends and fades)."""
    return {
        "Linear": {"keys": [{"time": 0, "value": 0, "inTangent": 1, "outTangent": 1},
                            {"time": 1, "value": 1, "inTangent": 1, "outTangent": 1}]},
        "EaseInOut": {"keys": [{"time": 0, "value": 0, "inTangent": 0, "outTangent": 0},
                               {"time": 1, "value": 1, "inTangent": 0, "outTangent": 0}]},
        # Slow to start, then steep: small leans barely tilt, full leans tilt fully.
        "EaseIn": {"keys": [{"time": 0, "value": 0, "inTangent": 0, "outTangent": 0},
                            {"time": 1, "value": 1, "inTangent": 2, "outTangent": 2}]},
    }


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "content")
    out = os.path.join(content, ANIM)
    write(os.path.join(out, "Rigs", "Humanoid.json"), rig())
    for name, data in list(clips().items()) + list(trick_clips().items()) + list(front_end_clips().items()):
        write(os.path.join(out, "Clips", "Rider", name + ".json"), data)
    write(os.path.join(out, "Controllers", "Rider.json"), controller())
    # Each character's run animation set (the character data set's
    # "gameController"): the rider controller under the character's name.
    for character in CHARACTERS:
        data = controller()
        data["name"] = character + "GameController"
        write(os.path.join(content, ROOT, "Riders", character, "GameController.json"), data)
        # The character data set's "frontEndBodyController": the home stage's idle.
        write(os.path.join(content, ROOT, "Riders", character, "FrontEndBody.json"), front_end_controller(character))
        # The character data set's "costumePreviewBodyController": the costume
        # picker's preview rider idles as on the home stage.
        preview = front_end_controller(character)
        preview["name"] = character + "PreviewBody"
        write(os.path.join(content, ROOT, "Riders", character, "PreviewBody.json"), preview)
        # The face's sets on the home stage and in the costume picker.
        for name, data in face_clips(character).items():
            write(os.path.join(out, "Clips", "Face", name + ".json"), data)
        write(os.path.join(content, ROOT, "Riders", character, "FrontEndFace.json"),
              face_controller(character, "FrontEndFace"))
        write(os.path.join(content, ROOT, "Riders", character, "PreviewFace.json"),
              face_controller(character, "PreviewFace"))
    for name, data in curves().items():
        write(os.path.join(out, "Curves", name + ".json"), data)


if __name__ == "__main__":
    main()
