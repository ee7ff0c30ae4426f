#!/usr/bin/env python3
"""Writes the animation controllers of the splash, the front end's camera and
the present box (content/Korvan/Animation/Controllers/Splash.json,
FrontEndCamera.json and Present.json).

The splash: an idle state until the trigger "StartIntro", then a one-second
rise of the logo, with a woosh as it starts ("PlaySound"), whose end event
"LoadNextScene" lets the front end in.
The present box: at rest until the trigger "Open", then the lid pops off
(with its sound, "PlaySound"), the sparkles go ("DisableObject") and the
burst swells; at its fullest a coin present's coins fly out ("BlingCoins");
the clip's end gives the box its open look ("CallEvent") and tells the
present screen ("Send"). "Reset" brings the next box back to rest.
The front-end camera: held until the trigger "Move", then a glide from the
splash's high, far view down to the front screen's view (the camera's
resting place).
The start animatic (Animatic.json): three seconds in which the rider rides
across in front of the home stage while the camera, low beside the rider at
first, pulls back and up to the splash's high view, and the title pops in."""
import json
import os
import sys


def splash():
    intro = {
        "name": "Splash_Intro",
        "length": 1.0,
        "loop": False,
        "bones": {
            "Logo": {
                "times": [0.0, 0.6, 1.0],
                "position": [[0.0, -0.6, 0.0], [0.0, 0.08, 0.0], [0.0, 0.0, 0.0]],
                "scale": [[0.2, 0.2, 0.2], [1.1, 1.1, 1.1], [1.0, 1.0, 1.0]],
            }
        },
        "events": [{"time": 0.0, "function": "PlaySound"}, {"time": 1.0, "function": "LoadNextScene"}],
    }
    return {
        "name": "Splash",
        "parameters": [{"name": "StartIntro", "type": "trigger"}],
        "layers": [{
            "name": "Base",
            "defaultState": "Idle",
            "states": [
                {"name": "Idle", "transitions": [
                    {"to": "Intro", "conditions": [{"parameter": "StartIntro", "mode": "If"}], "duration": 0}]},
                {"name": "Intro", "clip": intro},
            ],
        }],
    }


# The opening's length (PresentController::OPEN_TIME).
PRESENT_OPEN_TIME = 0.8


def present():
    t = PRESENT_OPEN_TIME
    rest = {"name": "Present_Idle", "length": 1.0, "loop": True, "bones": {
        "Lid": {"times": [0.0, 1.0], "scale": [[1.0, 1.0, 1.0], [1.0, 1.0, 1.0]]},
        "Burst": {"times": [0.0, 1.0], "scale": [[1.0, 1.0, 1.0], [1.0, 1.0, 1.0]]}}}
    opening = {
        "name": "Present_Open",
        "length": t,
        "loop": False,
        "bones": {
            "Lid": {"times": [0.0, 0.25 * t, 0.5 * t], "scale": [[1.0, 1.0, 1.0], [1.25, 1.6, 1.0], [0.0, 0.0, 1.0]]},
            "Burst": {"times": [0.0, 0.5 * t, t], "scale": [[0.2, 0.2, 1.0], [1.2, 1.2, 1.0], [1.0, 1.0, 1.0]]},
        },
        "events": [{"time": 0.0, "function": "PlaySound"}, {"time": 0.25 * t, "function": "DisableObject"},
                   {"time": 0.5 * t, "function": "BlingCoins"},
                   {"time": t, "function": "CallEvent"}, {"time": t, "function": "Send"}],
    }
    return {
        "name": "Present",
        "parameters": [{"name": "Open", "type": "trigger"}, {"name": "Reset", "type": "trigger"}],
        "layers": [{
            "name": "Base",
            "defaultState": "Idle",
            "states": [
                {"name": "Idle", "clip": rest, "transitions": [
                    {"to": "Open", "conditions": [{"parameter": "Open", "mode": "If"}], "duration": 0}]},
                {"name": "Open", "clip": opening, "transitions": [
                    {"to": "Idle", "conditions": [{"parameter": "Reset", "mode": "If"}], "duration": 0}]},
            ],
        }],
    }


def frontend_camera():
    move = {
        "name": "FrontEndCamera_Move",
        "length": 1.2,
        "loop": False,
        "bones": {
            "Main Camera": {
                "times": [0.0, 1.2],
                "position": [[0.0, 7.0, -17.0], [0.0, 4.0, -11.0]],
            }
        },
    }
    return {
        "name": "FrontEndCamera",
        "parameters": [{"name": "Move", "type": "trigger"}],
        "layers": [{
            "name": "Base",
            "defaultState": "Splash",
            "states": [
                {"name": "Splash", "clip": {"name": "FrontEndCamera_Splash", "length": 1.0, "loop": True,
                                            "bones": {"Main Camera": {"times": [0.0, 1.0],
                                                                      "position": [[0.0, 7.0, -17.0],
                                                                                   [0.0, 7.0, -17.0]]}}},
                 "transitions": [{"to": "Move", "conditions": [{"parameter": "Move", "mode": "If"}],
                                  "duration": 0}]},
                {"name": "Move", "clip": move},
            ],
        }],
    }


# The animatic's length (AnimaticSequence::ANIMATIC_DURATION).
ANIMATIC_TIME = 3.0


def animatic():
    t = ANIMATIC_TIME
    fly = {
        "name": "Animatic_Fly",
        "length": t,
        "loop": False,
        "bones": {
            # Under the stage's turning camera rig: from beside the rider's
            # start up to the splash's view (FrontEndCamera's "Splash").
            "Main Camera": {
                "times": [0.0, 0.45 * t, t],
                "position": [[-3.0, 0.9, -6.5], [-0.5, 2.6, -10.0], [0.0, 7.0, -17.0]],
            },
            # The rider rolls across the front of the stage's blocks.
            "RiderDolly": {
                "times": [0.0, t],
                "position": [[-6.5, 0.0, -1.2], [6.5, 0.0, -1.2]],
            },
            "Title": {
                "times": [0.0, 0.45 * t, 0.62 * t, 0.72 * t, t],
                "scale": [[0.0, 0.0, 1.0], [0.0, 0.0, 1.0], [1.15, 1.15, 1.0], [1.0, 1.0, 1.0], [1.0, 1.0, 1.0]],
            },
        },
    }
    return {
        "name": "Animatic",
        "parameters": [],
        "layers": [{"name": "Base", "defaultState": "Fly", "states": [{"name": "Fly", "clip": fly}]}],
    }


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "content")
    out = os.path.join(content, "Korvan", "Animation", "Controllers")
    os.makedirs(out, exist_ok=True)
    for name, data in (("Splash", splash()), ("FrontEndCamera", frontend_camera()), ("Present", present()),
                       ("Animatic", animatic())):
        with open(os.path.join(out, name + ".json"), "w") as f:
            json.dump(data, f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
