#!/usr/bin/env python3
"""Makes the shop's packaged content: the item icons, the shop items'
icons and the packaged purchase packs.

- Korvan/UI/Items/<ID>.png: one 128 × 128 icon per costume, deck, trucks,
  graphic and special board, rendered from the same colours the models
  take (make_rider_models.py): a costume as its four parts stacked (head,
  torso, legs, feet), a board part as a deck seen from above with wheels.
- Korvan/UI/Shop/<id>.png: the shop rows' icons (coins, keys, doublers,
  ad removal) and "pack" for the purchase packs.
- Korvan/UI/CrashEffects/<Type>.png: the costume screen's crash-effect
  icons, one per crash effect type (HamsterBall, LowGravity, RocketPack,
  BombBoost).
- Korvan/UI/Powerups/<id>.png: the board screen's powerup icons (shield,
  shrink, repel, magnet), in the powerup's own colours.
- Korvan/Packs/<id>.json: the packaged packs (identifier, productsToUnlock,
  title "t9n:<key>", priceTier, priority 0 to 4, hideFromStore).

Usage: tools/content/make_shop_content.py [content folder]
"""
import hashlib
import json
import math
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from make_ui_sprites import write_png  # noqa: E402
from make_rider_models import colour  # noqa: E402
import make_item_datasets as items  # noqa: E402

SIZE = 128
BACKGROUND = (0, 0, 0, 0)
COIN = (255, 210, 63, 255)
KEY = (127, 178, 229, 255)
RED = (229, 72, 77, 255)
WHITE = (255, 255, 255, 255)

PACKS = [
    {"identifier": "kv.pack.starter", "productsToUnlock": ["m.punk", "f.punk", "deck.cruiser", "trucks.chrome"],
     "title": "t9n:pack.starter", "priceTier": 1, "priority": 3, "hideFromStore": False},
    {"identifier": "kv.pack.street", "productsToUnlock": ["m.hoodie", "f.hoodie", "graphic.flames", "sb.hover"],
     "title": "t9n:pack.street", "priceTier": 2, "priority": 2, "hideFromStore": False},
]


class Canvas:
    def __init__(self, size=SIZE):
        self.size = size
        self.px = [BACKGROUND] * (size * size)

    def shape(self, inside, rgba):
        """Fills every texel whose centre `inside(x, y)` accepts (x, y in 0..1, y down)."""
        n = self.size
        for j in range(n):
            for i in range(n):
                if inside((i + 0.5) / n, (j + 0.5) / n):
                    self.px[j * n + i] = rgba

    def bytes(self):
        return b''.join(bytes(p) for p in self.px)


def rounded(x0, y0, x1, y1, r):
    def inside(x, y):
        cx, cy = min(max(x, x0 + r), x1 - r), min(max(y, y0 + r), y1 - r)
        return x0 <= x <= x1 and y0 <= y <= y1 and (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def tint(seed):
    digest = hashlib.md5(seed.encode()).digest()
    return tuple(70 + digest[i] % 170 for i in range(3)) + (255,)


def costume_icon(costume_id):
    c = Canvas()
    c.shape(disc(0.5, 0.2, 0.14), colour(costume_id, "Head"))
    c.shape(rounded(0.28, 0.36, 0.72, 0.62, 0.06), colour(costume_id, "Torso"))
    c.shape(rounded(0.32, 0.62, 0.68, 0.86, 0.04), colour(costume_id, "Legs"))
    c.shape(rounded(0.26, 0.86, 0.74, 0.96, 0.04), colour(costume_id, "Feet"))
    return c


def board_icon(item_id, wheels):
    c = Canvas()
    c.shape(rounded(0.36, 0.06, 0.64, 0.94, 0.13), tint(item_id))
    c.shape(rounded(0.44, 0.2, 0.56, 0.8, 0.05), tint(item_id + "/stripe"))
    for y in (0.24, 0.76):
        for x in (0.3, 0.7):
            c.shape(disc(x, y, 0.06), wheels)
    return c


def coin_icon(colour_rgba, count, mark=None):
    c = Canvas()
    for k in range(count):
        a = 2 * math.pi * k / max(count, 1)
        r = 0 if count == 1 else 0.16
        c.shape(disc(0.5 + r * math.cos(a), 0.5 + r * math.sin(a), 0.24 if count == 1 else 0.2), colour_rgba)
    if mark:
        c.shape(rounded(0.62, 0.62, 0.94, 0.94, 0.08), mark)
    return c


def key_icon(count):
    c = Canvas()
    for k in range(count):
        dx = (k - (count - 1) / 2) * 0.18
        c.shape(disc(0.5 + dx, 0.32, 0.14), KEY)
        c.shape(rounded(0.46 + dx, 0.38, 0.54 + dx, 0.86, 0.02), KEY)
        c.shape(rounded(0.54 + dx, 0.72, 0.64 + dx, 0.78, 0.01), KEY)
    return c


def shop_icons():
    icons = {
        "kv.coinpack.1": coin_icon(COIN, 1), "kv.coinpack.2": coin_icon(COIN, 3),
        "kv.coinpack.3": coin_icon(COIN, 5), "kv.coinpack.4": coin_icon(COIN, 7),
        "kv.keypack.1": key_icon(1), "kv.keypack.2": key_icon(2), "kv.keypack.3": key_icon(3),
        "kv.coindoubler.1": coin_icon(COIN, 2, WHITE), "kv.keydoubler.1": coin_icon(KEY, 2, WHITE),
    }
    ads = Canvas()
    ads.shape(disc(0.5, 0.5, 0.4), RED)
    ads.shape(disc(0.5, 0.5, 0.3), BACKGROUND)
    ads.shape(lambda x, y: abs((x - 0.5) - (y - 0.5)) < 0.06 and (x - 0.5) ** 2 + (y - 0.5) ** 2 < 0.16, RED)
    icons["korvan.removeads"] = ads
    pack = Canvas()
    pack.shape(rounded(0.14, 0.3, 0.86, 0.9, 0.06), (242, 178, 121, 255))
    pack.shape(rounded(0.44, 0.3, 0.56, 0.9, 0.01), COIN)
    pack.shape(rounded(0.1, 0.2, 0.9, 0.34, 0.04), (220, 150, 95, 255))
    icons["pack"] = pack
    return icons


CRASH_EFFECTS = ("HamsterBall", "LowGravity", "RocketPack", "BombBoost")
POWERUPS = {"shield": ((25, 184, 107, 255), (168, 240, 198, 255)), "shrink": ((122, 60, 255, 255), (217, 166, 255, 255)),
            "repel": ((255, 90, 54, 255), (255, 194, 71, 255)), "magnet": ((47, 123, 255, 255), (143, 211, 255, 255))}


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def crash_effect_icon(name):
    """A badge per crash effect: a ball, a feather-light arc, a rocket, a bomb."""
    c = Canvas()
    c.shape(disc(0.5, 0.5, 0.46), (36, 48, 42, 255))
    if name == "HamsterBall":
        c.shape(disc(0.5, 0.5, 0.34), (143, 211, 255, 255))
        c.shape(disc(0.5, 0.5, 0.26), (36, 48, 42, 255))
        c.shape(disc(0.5, 0.56, 0.12), COIN)
        c.shape(disc(0.4, 0.38, 0.05), WHITE)
    elif name == "LowGravity":
        for k, y in enumerate((0.3, 0.5, 0.7)):
            c.shape(lambda x, yy, y=y: abs(yy - y - 0.12 * math.sin((x - 0.2) * 9)) < 0.04 and 0.2 < x < 0.8, KEY)
        c.shape(disc(0.5, 0.2, 0.06), WHITE)
    elif name == "RocketPack":
        c.shape(rounded(0.4, 0.18, 0.6, 0.7, 0.09), (220, 220, 230, 255))
        c.shape(lambda x, y: 0.7 <= y <= 0.9 and abs(x - 0.5) < 0.1 * (0.9 - y) / 0.2 + 0.02, (255, 140, 40, 255))
        c.shape(rounded(0.3, 0.5, 0.4, 0.72, 0.03), RED)
        c.shape(rounded(0.6, 0.5, 0.7, 0.72, 0.03), RED)
    else:
        c.shape(disc(0.46, 0.58, 0.26), (20, 20, 26, 255))
        c.shape(rounded(0.56, 0.22, 0.66, 0.38, 0.02), (120, 120, 130, 255))
        c.shape(disc(0.7, 0.2, 0.07), (255, 170, 40, 255))
        c.shape(disc(0.38, 0.5, 0.06), (90, 90, 100, 255))
    return c


def powerup_icon(name):
    """A disc in the powerup's colours with its sign: a shield, a shrinking
    square, outward rays, a horseshoe magnet."""
    dark, light = POWERUPS[name]
    c = Canvas()
    c.shape(disc(0.5, 0.5, 0.46), dark)
    if name == "shield":
        c.shape(lambda x, y: 0.26 <= y <= 0.78 and abs(x - 0.5) <= 0.24 * min(1.0, (0.8 - y) / 0.3), light)
    elif name == "shrink":
        c.shape(rounded(0.22, 0.22, 0.78, 0.78, 0.04), light)
        c.shape(rounded(0.3, 0.3, 0.7, 0.7, 0.03), dark)
        c.shape(rounded(0.4, 0.4, 0.6, 0.6, 0.02), light)
    elif name == "repel":
        c.shape(disc(0.5, 0.5, 0.12), light)
        for k in range(8):
            a = 2 * math.pi * k / 8
            c.shape(disc(0.5 + 0.3 * math.cos(a), 0.5 + 0.3 * math.sin(a), 0.06), light)
    else:
        c.shape(lambda x, y: ring(0.5, 0.46, 0.12, 0.26)(x, y) and y <= 0.46, light)
        c.shape(rounded(0.24, 0.46, 0.38, 0.74, 0.01), light)
        c.shape(rounded(0.62, 0.46, 0.76, 0.74, 0.01), light)
        c.shape(rounded(0.24, 0.66, 0.38, 0.76, 0.01), WHITE)
        c.shape(rounded(0.62, 0.66, 0.76, 0.76, 0.01), WHITE)
    return c


def main():
    content = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2] / "content"
    root = content / "Korvan"
    item_dir, shop_dir, pack_dir = root / "UI" / "Items", root / "UI" / "Shop", root / "Packs"
    effect_dir, powerup_dir = root / "UI" / "CrashEffects", root / "UI" / "Powerups"
    for d in (item_dir, shop_dir, pack_dir, effect_dir, powerup_dir):
        d.mkdir(parents=True, exist_ok=True)
    for name in CRASH_EFFECTS:
        write_png(effect_dir / f"{name}.png", SIZE, SIZE, crash_effect_icon(name).bytes())
    for name in POWERUPS:
        write_png(powerup_dir / f"{name}.png", SIZE, SIZE, powerup_icon(name).bytes())

    for entry in items.costumes():
        write_png(item_dir / f"{entry['ID']}.png", SIZE, SIZE, costume_icon(entry["ID"]).bytes())
    for maker, wheels in ((items.decks, (40, 40, 46, 255)), (items.trucks, (200, 200, 210, 255)),
                          (items.graphics, (40, 40, 46, 255)), (items.special_boards, COIN)):
        for entry in maker():
            write_png(item_dir / f"{entry['ID']}.png", SIZE, SIZE, board_icon(entry["ID"], wheels).bytes())
    for name, canvas in shop_icons().items():
        write_png(shop_dir / f"{name}.png", SIZE, SIZE, canvas.bytes())

    known = {e["ID"] for maker in (items.costumes, items.decks, items.trucks, items.graphics, items.special_boards)
             for e in maker()}
    for pack in PACKS:
        missing = [i for i in pack["productsToUnlock"] if i not in known]
        if missing:
            raise SystemExit(f"{pack['identifier']}: no such items {missing}")
        (pack_dir / f"{pack['identifier']}.json").write_text(json.dumps(pack, indent=1) + "\n")


if __name__ == "__main__":
    main()
