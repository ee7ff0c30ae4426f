#!/usr/bin/env python3
"""Writes the packaged item catalogues: the costume, deck, trucks, graphic,
special-board and character data sets under Korvan/Datasets/, and the shop
catalogue Korvan/ShopItemDataSet.

The entry order of a set is its index order, which the player's save keeps
ownership by: entries may be appended or switched inactive, never removed
or reordered. The player data's bitsets bound the sets (48 costumes, 32
decks, 32 trucks, 64 graphics, 24 special boards); the script refuses to
write more. Costume 0 (rider 0) and costume 20 (rider 1) are the default
costumes, and "m.xmas1" is the Christmas costume of rider 0.

    python3 tools/content/make_item_datasets.py [content folder]
"""

import json
import os
import sys

ROOT = "Korvan"

CAPACITY = {"Costumes": 48, "Decks": 32, "Trucks": 32, "Graphics": 64, "SpecialBoards": 24}

# --- costumes ----------------------------------------------------------------
# (id, label, file name, winnable, crash effect, active)
ZUDA_COSTUMES = [
    ("m.default", "Street", "Default", True, None, True),
    ("m.hoodie", "Hoodie", "Hoodie", True, None, True),
    ("m.punk", "Punk", "Punk", True, None, True),
    ("m.surfer", "Surfer", "Surfer", True, None, True),
    ("m.astronaut", "Astronaut", "Astronaut", True, "LowGravity", True),
    ("m.hamster", "Hamster", "Hamster", True, "HamsterBall", True),
    ("m.rocket", "Rocket Jockey", "Rocket", False, "RocketPack", True),
    ("m.demolition", "Demolition", "Demolition", False, "BombBoost", True),
    ("m.chef", "Chef", "Chef", True, None, True),
    ("m.cowboy", "Cowboy", "Cowboy", True, None, True),
    ("m.knight", "Knight", "Knight", True, None, True),
    ("m.pirate", "Pirate", "Pirate", True, None, True),
    ("m.robot", "Robot", "Robot", True, None, True),
    ("m.ninja", "Ninja", "Ninja", True, None, True),
    ("m.zombie", "Zombie", "Zombie", True, None, True),
    ("m.tuxedo", "Tuxedo", "Tuxedo", True, None, True),
    ("m.retro", "Retro", "Retro", True, None, True),
    ("m.diver", "Diver", "Diver", True, None, True),
    ("m.beta", "Beta Tester", "Beta", False, None, False),
    ("m.xmas1", "Christmas", "Xmas1", False, None, True),
]
MINTY_COSTUMES = [
    ("f.default", "Street", "Default", True, None, True),
    ("f.hoodie", "Hoodie", "Hoodie", True, None, True),
    ("f.punk", "Punk", "Punk", True, None, True),
    ("f.surfer", "Surfer", "Surfer", True, None, True),
    ("f.astronaut", "Astronaut", "Astronaut", True, "LowGravity", True),
    ("f.hamster", "Hamster", "Hamster", True, "HamsterBall", True),
    ("f.rocket", "Rocket Jockey", "Rocket", False, "RocketPack", True),
    ("f.demolition", "Demolition", "Demolition", False, "BombBoost", True),
    ("f.chef", "Chef", "Chef", True, None, True),
    ("f.cowgirl", "Cowgirl", "Cowgirl", True, None, True),
    ("f.knight", "Knight", "Knight", True, None, True),
    ("f.pirate", "Pirate", "Pirate", True, None, True),
    ("f.robot", "Robot", "Robot", True, None, True),
    ("f.ninja", "Ninja", "Ninja", True, None, True),
    ("f.zombie", "Zombie", "Zombie", True, None, True),
    ("f.xmas1", "Christmas", "Xmas1", False, None, True),
]


def costumes():
    values = []
    for character, table in (("Zuda", ZUDA_COSTUMES), ("Minty", MINTY_COSTUMES)):
        for cid, label, file_name, winnable, crash, active in table:
            entry = {"ID": cid, "active": active, "label": label, "fileName": file_name,
                     "character": character, "winnable": winnable}
            if crash:
                entry["crashEffect"] = crash
            values.append(entry)
    return values


# --- board parts -------------------------------------------------------------
# (id, label, file name, tier, front foot, rear foot, front truck, rear truck, height)
DECKS = [
    ("deck.classic", "Classic", "Classic", 1, 0.22, 0.22, 0.28, 0.28, 0.09),
    ("deck.popsicle", "Popsicle", "Popsicle", 1, 0.23, 0.21, 0.29, 0.27, 0.09),
    ("deck.cruiser", "Cruiser", "Cruiser", 1, 0.20, 0.20, 0.25, 0.25, 0.10),
    ("deck.fishtail", "Fishtail", "Fishtail", 2, 0.24, 0.20, 0.30, 0.26, 0.09),
    ("deck.pintail", "Pintail", "Pintail", 2, 0.26, 0.22, 0.33, 0.29, 0.10),
    ("deck.drop", "Drop Through", "Drop", 2, 0.25, 0.25, 0.32, 0.32, 0.07),
    ("deck.mini", "Mini", "Mini", 2, 0.18, 0.18, 0.22, 0.22, 0.09),
    ("deck.wide", "Wide Boy", "Wide", 3, 0.23, 0.23, 0.29, 0.29, 0.10),
    ("deck.carbon", "Carbon", "Carbon", 3, 0.22, 0.22, 0.28, 0.28, 0.08),
    ("deck.bamboo", "Bamboo", "Bamboo", 3, 0.24, 0.22, 0.30, 0.28, 0.09),
    ("deck.retro", "Retro", "Retro", 3, 0.21, 0.21, 0.26, 0.26, 0.10),
    ("deck.slalom", "Slalom", "Slalom", 3, 0.22, 0.20, 0.27, 0.25, 0.08),
]
# (id, label, file name, tier, height)
TRUCKS = [
    ("trucks.standard", "Standard", "Standard", 1, 0.11),
    ("trucks.low", "Low", "Low", 1, 0.09),
    ("trucks.high", "High", "High", 1, 0.13),
    ("trucks.chrome", "Chrome", "Chrome", 2, 0.11),
    ("trucks.gold", "Gold", "Gold", 2, 0.11),
    ("trucks.neon", "Neon", "Neon", 2, 0.12),
    ("trucks.monster", "Monster", "Monster", 3, 0.16),
    ("trucks.skeleton", "Skeleton", "Skeleton", 3, 0.11),
]
GRAPHICS = [
    ("graphic.plain", "Plain", 1), ("graphic.flames", "Flames", 1), ("graphic.stripes", "Stripes", 1),
    ("graphic.checker", "Checker", 1), ("graphic.stars", "Stars", 1), ("graphic.camo", "Camo", 1),
    ("graphic.wood", "Wood", 1), ("graphic.sunset", "Sunset", 2), ("graphic.waves", "Waves", 2),
    ("graphic.lightning", "Lightning", 2), ("graphic.skull", "Skull", 2), ("graphic.tiger", "Tiger", 2),
    ("graphic.galaxy", "Galaxy", 2), ("graphic.graffiti", "Graffiti", 2), ("graphic.circuit", "Circuit", 3),
    ("graphic.dragon", "Dragon", 3), ("graphic.pizza", "Pizza", 3), ("graphic.rainbow", "Rainbow", 3),
    ("graphic.marble", "Marble", 3), ("graphic.city", "City Lights", 3),
]
# (id, label, file name, tier, powerup, overrides (deck, trucks, graphic), deck height, truck height, winnable)
SPECIAL_BOARDS = [
    ("sb.hover", "Hoverboard", "Hover", 3, "shield", None, 0.12, 0.18, True),
    ("sb.magnet", "Magnet Board", "Magnet", 3, "magnet", None, 0.10, 0.12, True),
    ("sb.shrinker", "Shrink Ray", "Shrinker", 3, "shrink", None, 0.09, 0.11, True),
    ("sb.bumper", "Bumper Car", "Bumper", 3, "repel", None, 0.14, 0.12, True),
    ("sb.log", "Log Rider", "Log", 2, "none", None, 0.16, 0.10, True),
    ("sb.gold", "Golden Classic", "Gold", 2, "none",
     ("deck.classic", "trucks.gold", "graphic.stars"), 0.0, 0.0, True),
    ("sb.tank", "Tank Treads", "Tank", 3, "shield", (None, "trucks.monster", None), 0.12, 0.0, False),
    ("sb.surf", "Surfboard", "Surf", 2, "none", ("deck.pintail", None, "graphic.waves"), 0.0, 0.12, True),
]


def decks():
    return [{"ID": i, "active": True, "label": l, "fileName": f, "tier": t,
             "frontFootOffset": ff, "rearFootOffset": rf, "frontTruckOffset": ft, "rearTruckOffset": rt,
             "height": h, "winnable": True}
            for i, l, f, t, ff, rf, ft, rt, h in DECKS]


def trucks():
    return [{"ID": i, "active": True, "label": l, "fileName": f, "tier": t, "height": h, "winnable": True}
            for i, l, f, t, h in TRUCKS]


def graphics():
    return [{"ID": i, "active": True, "label": l, "tier": t, "winnable": True,
             "texture": "Boards/Graphics/" + i.split(".", 1)[1], "scaling": [2, 1]}
            for i, l, t in GRAPHICS]


def special_boards():
    known = {"deck": {d[0] for d in DECKS}, "trucks": {t[0] for t in TRUCKS}, "graphic": {g[0] for g in GRAPHICS}}
    values = []
    for i, l, f, t, powerup, overrides, deck_h, truck_h, winnable in SPECIAL_BOARDS:
        entry = {"ID": i, "active": True, "label": l, "fileName": f, "tier": t, "winnable": winnable,
                 "powerup": powerup, "frontFootOffset": 0.3, "rearFootOffset": 0.3,
                 "frontTruckOffset": 0.32, "rearTruckOffset": 0.32,
                 "deckHeight": deck_h, "truckHeight": truck_h,
                 "graphicTexture": "Boards/Special/" + f + "/Graphic"}
        for kind, key, value in zip(("deck", "trucks", "graphic"),
                                    ("deckOverrideID", "truckOverrideID", "graphicOverrideID"),
                                    overrides or (None, None, None)):
            if value:
                if value not in known[kind]:
                    raise SystemExit(f"{i}: {key} names no {kind} {value!r}")
                entry[key] = value
        values.append(entry)
    return values


def characters():
    def rider(name):
        return {"name": name, "sfxOverrides": [],
                "gameController": f"Riders/{name}/GameController",
                "frontEndBodyController": f"Riders/{name}/FrontEndBody",
                "frontEndFaceController": f"Riders/{name}/FrontEndFace",
                "costumePreviewBodyController": f"Riders/{name}/PreviewBody",
                "costumePreviewFaceController": f"Riders/{name}/PreviewFace",
                "face": f"Riders/{name}/Face",
                "icon": f"UI/Characters/{name}"}
    return {"data": [rider("Zuda"), rider("Minty")]}


# --- shop catalogue ----------------------------------------------------------
SHOP_ITEMS = [
    ("kv.coinpack.1", True, 1000, 0),
    ("kv.coinpack.2", True, 5000, 0),
    ("kv.coinpack.3", True, 12000, 5),
    ("kv.coinpack.4", True, 30000, 15),
    ("kv.keypack.1", True, 0, 5),
    ("kv.keypack.2", True, 0, 25),
    ("kv.keypack.3", True, 500, 60),
    ("kv.coindoubler.1", False, 0, 0),
    ("kv.keydoubler.1", False, 0, 0),
    ("korvan.removeads", False, 0, 0),
]


def shop_items():
    return {"data": [{"id": i, "consumable": c, "icon": "UI/Shop/" + i, "coins": coins, "keys": keys}
                     for i, c, coins, keys in SHOP_ITEMS]}


def check_sets(sets):
    for name, values in sets.items():
        limit = CAPACITY[name]
        if len(values) > limit:
            raise SystemExit(f"{name}: {len(values)} entries, at most {limit}")
        ids = [v["ID"] for v in values]
        if len(ids) != len(set(ids)):
            raise SystemExit(f"{name}: repeated ID")
    costume = sets["Costumes"]
    if costume[0]["character"] != "Zuda" or costume[20]["character"] != "Minty":
        raise SystemExit("Costumes: 0 must be rider 0's default and 20 rider 1's")
    if not any(c["ID"] == "m.xmas1" and c["character"] == "Zuda" for c in costume):
        raise SystemExit("Costumes: the Christmas costume m.xmas1 of rider 0 is missing")


def write(path, document):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("{\n")
        key, = document.keys()
        f.write(f'  "{key}": [\n')
        rows = [json.dumps(v, ensure_ascii=False) for v in document[key]]
        f.write(",\n".join("    " + r for r in rows))
        f.write("\n  ]\n}\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "content")
    sets = {"Costumes": costumes(), "Decks": decks(), "Trucks": trucks(), "Graphics": graphics(),
            "SpecialBoards": special_boards()}
    check_sets(sets)
    datasets = os.path.join(content, ROOT, "Datasets")
    for name, values in sets.items():
        write(os.path.join(datasets, name + ".json"), {"values": values})
    write(os.path.join(datasets, "Characters.json"), characters())
    write(os.path.join(content, ROOT, "ShopItemDataSet.json"), shop_items())


if __name__ == "__main__":
    main()
