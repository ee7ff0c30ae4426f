#!/usr/bin/env python3
"""Writes the animation controllers of the front end's message widgets
(content/Korvan/Animation/Controllers/NotificationStub.json,
NotificationArea.json and Banner.json).

Every clip moves only the scale of one named child, so the widgets' layout
(their rectangles place them) is never overridden:
- a notification tab ("Root" of the tab): "Appear" pops it in; "Dismiss"
  shrinks it away and ends with the event "OnDismissAnimationEnd", which
  hides the tab and frees its slot;
- the notification area ("Root" holding the tabs): "ShowHint" nudges the tabs
  with a short pulse;
- a game-over banner ("OnAppear", the offer face): "Appear" pops the offer in
  as the banner takes its slot.

    python3 tools/content/make_ui_animation.py [content folder]
"""
import json
import os
import sys


def scale_clip(name, bone, times, scales, loop=False, events=()):
    clip = {
        "name": name,
        "length": times[-1],
        "loop": loop,
        "bones": {bone: {"times": list(times), "scale": [[s, s, 1.0] for s in scales]}},
    }
    if events:
        clip["events"] = list(events)
    return clip


def trigger(name, to):
    return {"to": to, "conditions": [{"parameter": name, "mode": "If"}], "duration": 0,
            "canTransitionToSelf": True}


def after(to):
    return {"to": to, "hasExitTime": True, "exitTime": 1.0, "duration": 0}


def notification_stub():
    bone = "Root"
    return {
        "name": "NotificationStub",
        "parameters": [{"name": "Appear", "type": "trigger"}, {"name": "Dismiss", "type": "trigger"}],
        "layers": [{
            "name": "Base",
            "defaultState": "Shown",
            "states": [
                {"name": "Shown", "clip": scale_clip("NotificationStub_Shown", bone, (0.0, 1.0), (1.0, 1.0), loop=True)},
                {"name": "Appear", "clip": scale_clip("NotificationStub_Appear", bone, (0.0, 0.15, 0.25),
                                                      (0.4, 1.08, 1.0)),
                 "transitions": [after("Shown")]},
                {"name": "Dismiss", "clip": scale_clip("NotificationStub_Dismiss", bone, (0.0, 0.2), (1.0, 0.1),
                                                       events=[{"time": 0.2, "function": "OnDismissAnimationEnd"}]),
                 "transitions": [after("Gone")]},
                {"name": "Gone", "clip": scale_clip("NotificationStub_Gone", bone, (0.0, 1.0), (0.1, 0.1), loop=True)},
            ],
            "anyStateTransitions": [trigger("Appear", "Appear"), trigger("Dismiss", "Dismiss")],
        }],
    }


def notification_area():
    bone = "Root"
    return {
        "name": "NotificationArea",
        "parameters": [{"name": "ShowHint", "type": "trigger"}],
        "layers": [{
            "name": "Base",
            "defaultState": "Idle",
            "states": [
                {"name": "Idle", "clip": scale_clip("NotificationArea_Idle", bone, (0.0, 1.0), (1.0, 1.0), loop=True)},
                {"name": "Hint", "clip": scale_clip("NotificationArea_Hint", bone, (0.0, 0.12, 0.24, 0.36, 0.5),
                                                    (1.0, 1.07, 0.98, 1.04, 1.0)),
                 "transitions": [after("Idle")]},
            ],
            "anyStateTransitions": [trigger("ShowHint", "Hint")],
        }],
    }


def banner():
    bone = "OnAppear"
    return {
        "name": "Banner",
        "parameters": [{"name": "Appear", "type": "trigger"}],
        "layers": [{
            "name": "Base",
            "defaultState": "Shown",
            "states": [
                {"name": "Shown", "clip": scale_clip("Banner_Shown", bone, (0.0, 1.0), (1.0, 1.0), loop=True)},
                {"name": "Appear", "clip": scale_clip("Banner_Appear", bone, (0.0, 0.18, 0.3), (0.3, 1.1, 1.0)),
                 "transitions": [after("Shown")]},
            ],
            "anyStateTransitions": [trigger("Appear", "Appear")],
        }],
    }


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "content")
    out = os.path.join(content, "Korvan", "Animation", "Controllers")
    os.makedirs(out, exist_ok=True)
    for name, data in (("NotificationStub", notification_stub()), ("NotificationArea", notification_area()),
                       ("Banner", banner())):
        with open(os.path.join(out, name + ".json"), "w") as f:
            json.dump(data, f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
