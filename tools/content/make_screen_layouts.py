#!/usr/bin/env python3
"""Makes the game screens' layouts as object-tree templates (Korvan/UI/<Screen>.json).

Every widget is anchored to the edge or corner it belongs to, inset by the
safe-area margin, so the same layout fits 16:9, 4:3 and tall phone screens.
Colours come from the screens' palettes (make_screen_palettes.py); visible
words are translation keys (TranslationText), numbers are written by the
screens' own components. The script also checks what it writes: every
component reference names an object of the tree, and every translation key
is in the shipped English table.

Usage: tools/content/make_screen_layouts.py [content folder]
"""
import json
import pathlib
import sys

MARGIN = 24          # safe-area inset in canvas pixels
FONT = 'Common/Fonts/DejaVuSans-Bold.ttf'
PANEL = '#24302A8C'  # Main.PanelShade
ACCENT = '#F2B279'   # Main.Accent
COIN = '#FFD23F'     # Main.Coin
KEY = '#7FB2E5'      # Main.Key
WHITE = '#FFFFFF'
MIDDLE_CENTER, MIDDLE_LEFT = 4, 3
PANEL_WIDTH = 560     # fits the narrowest shape (720 wide) inside the margins


def rect(anchor_min, anchor_max, pos=(0, 0), size=(0, 0), pivot=(0.5, 0.5)):
    return {'type': 'RectTransform', 'fields': {
        'anchorMin': list(anchor_min), 'anchorMax': list(anchor_max),
        'anchoredPosition': list(pos), 'sizeDelta': list(size), 'pivot': list(pivot)}}


def node(name, rect_component, components=(), children=(), active=True):
    n = {'name': name, 'components': [rect_component] + list(components), 'children': list(children)}
    if not active:
        n['active'] = False
    return n


def image(colour, hit=True):
    return {'type': 'Image', 'fields': {'color': colour, 'raycastTarget': hit}}


def text(colour, size, align=MIDDLE_CENTER, value=''):
    return {'type': 'Text', 'fields': {'text': value, 'font': FONT, 'fontSize': size, 'alignment': align,
                                       'color': colour, 'raycastTarget': False}}


def label(name, key, colour, size, r, align=MIDDLE_CENTER, fit=False):
    t = text(colour, size, align)
    if fit:
        # Narrow screens shrink a long word rather than cut it.
        t['fields'].update({'resizeTextForBestFit': True, 'resizeTextMinSize': 12, 'resizeTextMaxSize': size})
    return node(name, r, [t, {'type': 'TranslationText', 'fields': {'key': key}}])


def fill():
    return rect((0, 0), (1, 1))


def counter(name, y, colour, component):
    """A corner counter: a shaded panel, an icon swatch and the number."""
    panel = rect((0, 1), (0, 1), (MARGIN + 110, -(MARGIN + 32 + y)), (220, 64))
    return node(name, panel, [image(PANEL), {'type': component, 'fields': {'UIText': f'{name}/Value'}}], [
        node('Icon', rect((0, 0.5), (0, 0.5), (32, 0), (40, 40)), [image(colour)]),
        node('Value', rect((0, 0), (1, 1), (30, 0), (-70, 0)), [text(WHITE, 36, MIDDLE_LEFT)]),
    ])


def hud():
    icons = [node(n, rect((0.5, 0.5), (0.5, 0.5), size=(56, 56)), [image(c)], active=False)
             for n, c in (('HamsterBall', ACCENT), ('LowGravity', KEY), ('RocketPack', '#E5484D'),
                          ('BombBoost', COIN))]
    return node('HUD', fill(), [{'type': 'HUDScreen', 'fields': {'ghostMarkerYOfset': 50}}], [
        counter('Coins', 0, COIN, 'UICoins'),
        counter('Keys', 76, KEY, 'UIKeys'),
        node('Distance', rect((0.5, 1), (0.5, 1), (0, -(MARGIN + 32)), (320, 64)),
             [text(WHITE, 44), {'type': 'UIDistance', 'fields': {'text': 'Distance'}}]),
        node('Speed', rect((0.5, 1), (0.5, 1), (0, -(MARGIN + 84)), (240, 40)),
             [text(WHITE, 26), {'type': 'UISpeed', 'fields': {'text': 'Speed'}}]),
        node('Pause', rect((1, 1), (1, 1), (-(MARGIN + 40), -(MARGIN + 40)), (80, 80)),
             [image(PANEL), {'type': 'Button'}], [
                 node('BarL', rect((0.5, 0.5), (0.5, 0.5), (-12, 0), (14, 40)), [image(WHITE)]),
                 node('BarR', rect((0.5, 0.5), (0.5, 0.5), (12, 0), (14, 40)), [image(WHITE)]),
             ]),
        node('CrashEffect', rect((1, 1), (1, 1), (-(MARGIN + 40), -(MARGIN + 130)), (80, 80)), [], [
            node('Icons', fill(), [], icons)]),
        node('GhostMarker', rect((0, 0), (0, 0), size=(120, 44)), [image(PANEL)], [
            node('Text', fill(), [text(WHITE, 26)])], active=False),
        node('Feedback', rect((0.5, 0), (0.5, 0), (0, MARGIN + 140), (800, 48)), [], [
            node('Text', fill(), [text(WHITE, 30)])], active=False),
        node('Tutorial', rect((0.5, 0), (0.5, 0), (0, MARGIN + 80), (800, 96)), [], [
            node('TextBG', fill(), [image(PANEL)], [node('Text', fill(), [text(WHITE, 34)])], active=False)],
             active=False),
    ])


def panel(name, y, title_key, value_colour):
    return node(name, rect((0.5, 0.5), (0.5, 0.5), (0, y), (PANEL_WIDTH, 150)), [image(PANEL)], [
        label('Title', title_key, ACCENT, 30, rect((0, 1), (1, 1), (0, -28), (-40, 44))),
        node('BG', rect((0, 0.5), (1, 0.5), (0, -6), (-40, 64)), [], [
            node('Value', fill(), [text(value_colour, 52)])]),
        node('Note', rect((0, 0), (1, 0), (0, 22), (-40, 36)), [text(WHITE, 24)]),
        node('Anim', rect((1, 1), (1, 1), (-60, -30), (100, 50)), [image(COIN)], [
            node('Coin', fill(), [], [node('Text', fill(), [text('#24302A', 30)])])], active=False),
    ])


def tab(name, key, index, count=4):
    """One of `count` buttons sharing a row in equal parts, whatever its width."""
    left, right = index / count, (index + 1) / count
    return node(name, rect((left, 0), (right, 1), size=(-12, 0)), [image(ACCENT), {'type': 'Button'}], [
        label('Label', key, '#24302A', 28, rect((0, 0), (1, 1), size=(-12, -8)), fit=True)])


def game_over():
    tabs = node('Tabs', rect((0, 0), (1, 0), (0, MARGIN + 50), (-2 * MARGIN, 100)), [], [
        tab('Restart', 'common.restart', 0),
        tab('RaceGhost', 'gameoverscreen.raceghost', 1),
        tab('Home', 'gameoverscreen.home', 2),
        tab('Me', 'gameoverscreen.me', 3),
    ])
    main = node('Main', fill(), [], [
        panel('Distance', 130, 'gameoverscreen.distance', WHITE),
        panel('Coins', -40, 'gameoverscreen.coins', COIN),
        tabs,
        node('WatchReplay', rect((0, 1), (0, 1), (MARGIN + 120, -(MARGIN + 40)), (240, 72)),
             [image(PANEL), {'type': 'Button'}], [label('Label', 'gameoverscreen.watchreplay', WHITE, 26, fill())]),
        node('Leaderboard', rect((1, 1), (1, 1), (-(MARGIN + 120), -(MARGIN + 40)), (240, 72)),
             [image(PANEL), {'type': 'Button'}], [label('Label', 'gameoverscreen.leaderboard', WHITE, 26, fill())]),
    ], active=False)
    return node('GameOver', fill(), [{'type': 'GameOverScreen'}], [main])


def pause():
    buttons = node('Buttons', rect((0.5, 0.5), (0.5, 0.5), size=(420, 320)), [image(PANEL)], [
        node(n, rect((0.5, 0.5), (0.5, 0.5), (0, y), (340, 80)), [image(ACCENT), {'type': 'Button'}],
             [label('Label', k, '#24302A', 32, fill())])
        for n, k, y in (('Resume', 'pause.resume', 100), ('Restart', 'common.restart', 0), ('Home', 'pause.home', -100))])
    return node('Pause', fill(), [{'type': 'PauseScreen', 'fields': {'countdownTxt': 'Countdown'}}], [
        node('Shade', fill(), [image('#24302A66', hit=False)]),
        label('Title', 'pause.title', WHITE, 56, rect((0.5, 1), (0.5, 1), (0, -(MARGIN + 60)), (600, 90))),
        buttons,
        node('Countdown', rect((0.5, 0.5), (0.5, 0.5), size=(240, 240)), [text(WHITE, 160)], active=False),
    ], active=False)


def check(tree, keys, where=''):
    """Component references (paths from the root) must name objects of the tree; keys must exist."""
    names = set()

    def walk(n, path):
        names.add(path)
        for c in n['components']:
            if c['type'] == 'TranslationText' and c['fields']['key'] not in keys:
                raise SystemExit(f'{where}{path}: translation key {c["fields"]["key"]} is not in the English table')
        for child in n['children']:
            walk(child, f'{path}/{child["name"]}' if path else child['name'])

    walk(tree, '')

    def refs(n, path):
        for c in n['components']:
            if c['type'] in ('UICoins', 'UIKeys', 'PauseScreen', 'UIDistance', 'UISpeed'):
                for field in ('UIText', 'countdownTxt', 'text'):
                    target = c.get('fields', {}).get(field)
                    if target and target not in names:
                        raise SystemExit(f'{where}{path}: {field} names {target}, which the layout lacks')
        for child in n['children']:
            refs(child, f'{path}/{child["name"]}' if path else child['name'])

    refs(tree, '')


def main() -> None:
    content = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2] / 'content'
    keys = json.loads((content / 'Korvan' / 'Translation' / 'en.json').read_text(encoding='utf-8'))
    folder = content / 'Korvan' / 'UI'
    folder.mkdir(parents=True, exist_ok=True)
    from replay_screen_layouts import LAYOUTS as REPLAY_LAYOUTS
    for name, build in (('HUD', hud), ('GameOver', game_over), ('Pause', pause)) + REPLAY_LAYOUTS:
        tree = build()
        check(tree, keys, f'{name}: ')
        (folder / f'{name}.json').write_text(json.dumps(tree, indent=1) + '\n')


if __name__ == '__main__':
    main()
