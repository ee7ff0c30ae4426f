#!/usr/bin/env python3
"""Makes the game camera's rig: the template object the run builds its camera from.

    python3 tools/content/make_camera_rig.py [content folder]

Writes <content>/Korvan/Rider/GameCamera.json:

  GameCamera                      the rig root (component GameCamera with its tuning and curves);
                                  it eases after the rider's camera target and turns with the travel
    Float                         turned to face back along the travel, so the offset node's
                                  +z distance puts the camera behind the rider
      Offset                      height and distance from the speed blend
        Camera                    the rendering camera ("MainCamera") and the audio listener
          Pivot                   the speed streaks' pivot
    IntroShotA                    the opening's held close-up of the rider's front
    IntroShotB                    the wide shot from high behind that blends into the follow view

The rig root stands on the camera target (the rider's chest) facing the way
the rider faces, so the shot poses are given in that frame: +z ahead of the
rider, +y up, +x to its right.

Python standard library only; the output is deterministic.
"""

import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "content")
PATH = os.path.join(CONTENT, "Korvan", "Rider", "GameCamera.json")

# Where the camera target sits on the rider at rest (metres above its feet);
# the rider's face is this much above it.
FACE_ABOVE_TARGET = 0.42


def look_at(eye, at):
    """Euler degrees [x, y, z] of a node at `eye` looking at `at` (x pitches down, y turns right)."""
    d = [at[i] - eye[i] for i in range(3)]
    length = math.sqrt(sum(c * c for c in d))
    yaw = math.degrees(math.atan2(d[0], d[2])) % 360.0
    pitch = -math.degrees(math.asin(d[1] / length))
    return [round(pitch, 3), round(yaw, 3), 0.0]


def node(name, position=(0.0, 0.0, 0.0), rotation=None, components=(), children=(), tag=None):
    n = {"name": name}
    if tag:
        n["tag"] = tag
    t = {"position": [float(c) for c in position]}
    if rotation is not None:
        t["rotation"] = [float(c) for c in rotation]
    n["transform"] = t
    if components:
        n["components"] = list(components)
    if children:
        n["children"] = list(children)
    return n


def curve(*keys):
    """Keys as (time, value, inTangent, outTangent)."""
    return {"keys": [[float(k) for k in key] for key in keys]}


# Shot A: a close-up of the rider's face (the rider hides it) from just
# ahead and a little to its right, narrowing slowly while it holds. Shot B:
# a wide crane shot from high behind the rider's left shoulder, the street
# ahead in view, that comes down into the follow view as the rider rolls off.
SHOT_A_EYE = (0.42, 0.36, 2.05)
SHOT_B_EYE = (-2.8, 3.9, -6.8)

TUNING = {
    "introShotAXForm": "IntroShotA",
    "introShotBXForm": "IntroShotB",
    "introShotA_HoldDuration": 1.5,
    "introShotB_BlendDuration": 3.0,
    "unblockFaceTime": 3.0,
    # Both opening phases ease in and out.
    "introBlendCurve": curve((0, 0, 0, 0), (1, 1, 0, 0)),
    "shotAFOV": 34.0,
    "shotAFOVEnd": 26.0,
    "shotBFOV": 62.0,
    # The speed blend follows the board's speed factor within about a second.
    "speedShiftSpeed": 0.8,
    # Centred behind the rider; lower and closer at speed (with a wider view)
    # so that speed is felt.
    "xOffset": 0.0,
    "minYOffset": 1.55,
    "maxYOffset": 1.2,
    "targetXOffset": 0.0,
    "minTargetYOffset": 1.2,
    "maxTargetYOffset": 1.05,
    "minZDistance": 4.3,
    "maxZDistance": 5.4,
    # At rest the rig keeps its distance exactly; at full speed it lags a
    # little, pulling the view back as the rider surges away.
    "minDistanceSmooth": 0.0,
    "maxDistanceSmooth": 0.06,
    # The rig's heading follows the travel within about two thirds of a
    # second on the ground and lazily in the air; in the air the view also
    # looks partly along the travel, toward where the rider will land.
    "lookAtGroundedRate": 1.5,
    "lookAtAirRate": 0.6,
    "lookAtStateChangeRate": 3.0,
    # Pan smoothing (x sideways, y up) with the rider at the view's centre
    # (Min) and at its edge (Max): tight on the ground, a lazy lift on a jump
    # so the rider rises in the frame, quick to follow a fall.
    "groundPanSmoothingMin": [0.14, 0.12],
    "groundPanSmoothingMax": [0.05, 0.05],
    "jumpPanSmoothingMin": [0.2, 0.4],
    "jumpPanSmoothingMax": [0.08, 0.18],
    "fallPanSmoothingMin": [0.14, 0.1],
    "fallPanSmoothingMax": [0.05, 0.04],
    # Cruising speed (a speed factor near 0.55) widens the view a little;
    # the overspeed above it widens it fast.
    "fovCurve": curve((0, 0, 0, 0.3), (0.55, 0.3, 1.1, 1.1), (1, 1, 2.2, 0)),
    "minFov": 58.0,
    "maxFov": 74.0,
    "leanTilt": 4.0,
    "leanSmooth": 0.1,
    # The landing dip: a quick drop and a slower recovery, back at rest at
    # the end. A flat-ground ollie lands at about 7 m/s (barely a dip);
    # drops off ramps and roofs land at 10 to 16 m/s.
    "groundImpactCurve": curve((0, 0, 0, 9), (0.15, 1, 0, 0), (1, 0, 0, 0)),
    "minGroundImpactForce": 6.0,
    "maxGroundImpactForce": 16.0,
    "maxGroundImpactDistance": 0.45,
    "groundImpactDuration": 0.5,
}


def rig():
    camera = node("Camera", tag="MainCamera", components=[
        {"type": "Camera", "fields": {"fieldOfView": 60.0, "nearClipPlane": 0.1, "farClipPlane": 400.0}},
        {"type": "AudioListener"},
    ], children=[node("Pivot")])
    face = (0.0, FACE_ABOVE_TARGET, 0.0)
    return node("GameCamera", components=[{"type": "GameCamera", "fields": TUNING}], children=[
        node("Float", rotation=(0.0, 180.0, 0.0), children=[node("Offset", children=[camera])]),
        node("IntroShotA", position=SHOT_A_EYE, rotation=look_at(SHOT_A_EYE, face)),
        node("IntroShotB", position=SHOT_B_EYE, rotation=look_at(SHOT_B_EYE, (0.0, 0.3, 1.5))),
    ])


def main():
    os.makedirs(os.path.dirname(PATH), exist_ok=True)
    with open(PATH, "w", encoding="utf-8") as f:
        json.dump(rig(), f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
