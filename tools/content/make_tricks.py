#!/usr/bin/env python3
"""Writes the trick assets: one JSON file per trick id under Korvan/Tricks/,
read by the trick component when it is created. Every id the board
controller (air tricks of the themes, grind tricks by rail type and side),
the trick volumes and the distance booster (the helicopter grab) can
request has an asset here.

    python3 tools/content/make_tricks.py [content folder]
"""

import json
import os
import sys

ROOT = "Korvan"

FLATLAND, AIR, GRIND = 1, 2, 3
HIGH, MEDIUM, LOW = 30, 20, 10

# (id, file name, title, type, duration, start coins, end coins, hold coins per s,
#  one-shot, track feet, priority, immediate, slow motion)
TRICKS = [
    (1, "IndieGrab", "Indie Grab", AIR, 0.9, 1, 2, 0.0, True, False, MEDIUM, False, False),
    (2, "SuperZuda", "Super Zuda", AIR, 1.2, 2, 3, 0.0, True, True, MEDIUM, False, True),
    (3, "Handstand", "Handstand", AIR, 1.1, 1, 3, 0.0, True, True, MEDIUM, False, False),
    (4, "Heligrab", "Heli Grab", AIR, 4.0, 0, 5, 2.0, False, True, HIGH, True, False),
    (5, "Ollie", "Ollie", AIR, 0.6, 1, 1, 0.0, True, False, MEDIUM, False, False),
    (6, "OllieImpossible", "Impossible", AIR, 0.9, 1, 2, 0.0, True, False, MEDIUM, False, False),
    (7, "HardFlip", "Hardflip", AIR, 0.9, 1, 2, 0.0, True, False, MEDIUM, False, False),
    (8, "Manual", "Manual", FLATLAND, 1.0, 0, 1, 2.0, False, True, LOW, False, False),
    (9, "HippyJump", "Hippy Jump", AIR, 1.0, 1, 2, 0.0, True, True, MEDIUM, False, False),
    (10, "Kickflip", "Kickflip", AIR, 0.8, 1, 2, 0.0, True, False, MEDIUM, False, False),
    (11, "NoseManual", "Nose Manual", AIR, 1.0, 1, 2, 0.0, True, True, MEDIUM, False, False),
    (12, "Cannonball", "Cannonball", AIR, 1.0, 1, 3, 0.0, True, True, MEDIUM, False, True),
    (13, "HangTen", "Hang Ten", AIR, 1.0, 1, 2, 0.0, True, True, MEDIUM, False, False),
    (14, "OllieFingerflip", "Fingerflip", AIR, 0.9, 1, 2, 0.0, True, False, MEDIUM, False, False),
    (15, "HalfFlip", "Half Flip", AIR, 0.8, 1, 2, 0.0, True, False, MEDIUM, False, False),
    (16, "MelonGrab", "Melon Grab", AIR, 0.9, 1, 2, 0.0, True, False, MEDIUM, False, False),
    (17, "CrossboneGrab", "Crossbone", AIR, 1.0, 1, 3, 0.0, True, False, MEDIUM, False, True),
    (18, "FlatlandDance", "Board Dance", AIR, 1.2, 1, 3, 0.0, True, True, MEDIUM, False, False),
    (19, "Airwalk", "Airwalk", AIR, 1.0, 1, 2, 0.0, True, True, MEDIUM, False, False),
    (20, "SemiFlip", "Semi Flip", AIR, 0.8, 1, 2, 0.0, True, False, MEDIUM, False, False),
    (1000, "GrindStraight", "50-50", GRIND, 1.0, 1, 1, 3.0, False, False, HIGH, True, False),
    (1001, "GrindRailLeft", "Boardslide", GRIND, 1.0, 1, 1, 3.0, False, False, HIGH, True, False),
    (1002, "GrindRailRight", "Lipslide", GRIND, 1.0, 1, 1, 3.0, False, False, HIGH, True, False),
    (1003, "GrindEdgeLeftFront", "Nosegrind", GRIND, 1.0, 1, 1, 3.0, False, False, HIGH, True, False),
    (1004, "GrindEdgeLeftRear", "5-0", GRIND, 1.0, 1, 1, 3.0, False, False, HIGH, True, False),
    (1005, "GrindEdgeRightFront", "Crooked", GRIND, 1.0, 1, 1, 3.0, False, False, HIGH, True, False),
    (1006, "GrindEdgeRightRear", "Smith", GRIND, 1.0, 1, 1, 3.0, False, False, HIGH, True, False),
    (1007, "Darkside", "Darkslide", GRIND, 1.2, 2, 2, 4.0, False, True, HIGH, True, True),
]


def asset(t):
    (tid, _name, title, kind, duration, start, end, hold, oneshot, feet, priority, immediate, slow) = t
    a = {
        "id": tid,
        "title": title,
        "type": kind,
        "duration": duration,
        "speed": 1.0,
        "isOneshot": oneshot,
        "trackFeet": feet,
        "priority": priority,
        "immediate": immediate,
        "startCoinReward": start,
        "endCoinReward": end,
        "holdCoinsPerSec": hold,
        "applyUpForce": False,
        "timeSlow": slow,
        "useCustomSlowMo": False,
    }
    if slow and tid == 1007:
        a["useCustomSlowMo"] = True
        a["customSlowMoScale"] = 0.5
        a["customSlowMoChangeDuration"] = 0.1
    return a


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "content")
    folder = os.path.join(content, ROOT, "Tricks")
    os.makedirs(folder, exist_ok=True)
    ids = set()
    for t in TRICKS:
        if t[0] in ids:
            raise SystemExit("trick id %d twice" % t[0])
        ids.add(t[0])
        with open(os.path.join(folder, t[1] + ".json"), "w", encoding="utf-8") as f:
            json.dump(asset(t), f, indent=2)
            f.write("\n")


if __name__ == "__main__":
    main()
