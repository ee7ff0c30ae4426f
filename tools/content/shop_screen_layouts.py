"""The item and shop screens of the Home layout: the Me screen's costume,
board and boost tabs, the shop list, the pack screen and the not-enough-coins
popup. Used by make_screen_layouts.py (which writes and checks the layout).

The tab screens sit between the Me screen's Back button (top left) and its
tab row (bottom): a selection column on the left half and the preview with
the buy options on the right half, so the 720-wide screen fits both.
"""
from make_screen_layouts import (ACCENT, COIN, KEY, MARGIN, MIDDLE_LEFT, PANEL, PANEL_WIDTH, WHITE, button,
                                 back_button, fill, image, label, node, rect, text, title)

DARK = '#24302A'
TOP = MARGIN + 72 + 16       # under the title
BOTTOM = MARGIN + 100 + 16   # above the Me screen's tab row
ROW = 88  # a carousel: its rack row of 3D previews over the part's name (four fit a landscape screen)


def column(name, left, right, children, components=()):
    """A column between TOP and BOTTOM from `left` to `right` of the width."""
    return node(name, rect((left, 0), (right, 1), (0, (BOTTOM - TOP) / 2), (-2 * MARGIN, -(TOP + BOTTOM))),
                list(components), children)


def carousel(name, y):
    """One part's carousel: a drag (or a tap on its outer thirds) steps it, a step button each
    way, the item's name under the rack's row (a tap focuses) and its markers."""
    zone = {'type': 'DragInputZone', 'fields': {'cycleAxis': 0, 'incrementSize': 60, 'reverseInput': False}}
    return node(name, rect((0, 1), (1, 1), (0, y), (-16, ROW - 8)), [image(PANEL), zone], [
        button('Prev', '', rect((0, 0.5), (0, 0.5), (30, 0), (52, 52)), colour=ACCENT),
        node('Label', rect((0.5, 0), (0.5, 0), (0, 13), (200, 26)), [image('#00000000'), {'type': 'Button'},
                                                                      text(WHITE, 18)]),
        button('Next', '', rect((1, 0.5), (1, 0.5), (-30, 0), (52, 52)), colour=ACCENT),
        node('Locked', rect((1, 1), (1, 1), (-100, -10), (84, 22)), [image('#E5484D', hit=False)], [
            label('Text', 'mescreen.locked', WHITE, 16, fill())]),
        node('New', rect((0, 1), (0, 1), (90, -10), (60, 22)), [image(COIN, hit=False)], [
            label('Text', 'mescreen.new', DARK, 16, fill())], active=False),
    ])


def arrows(tree):
    """The step buttons' glyphs (plain text, no translation)."""
    for c in tree['children']:
        if c['name'] in ('Prev', 'Next'):
            c['children'] = [node('Label', fill(), [text(DARK, 30, value='<' if c['name'] == 'Prev' else '>')])]
    return tree


def selection(parts, extra=()):
    rows = [arrows(carousel(n, -(ROW / 2 + 4) - i * ROW)) for i, n in enumerate(parts)]
    y = -(len(parts) * ROW + 40)
    sets = [button('LastSet', 'mescreen.lastset', rect((0, 1), (1 / 3, 1), (0, y), (-12, 56)), size=22),
            button('NextSet', 'mescreen.nextset', rect((1 / 3, 1), (2 / 3, 1), (0, y), (-12, 56)), size=22),
            button('Randomize', 'mescreen.randomize', rect((2 / 3, 1), (1, 1), (0, y), (-12, 56)), size=22)]
    # The rack's picture over the carousels (it takes no touches: they reach the carousels).
    rack = node('Rack', rect((0, 1), (1, 1), (0, -(4 + len(parts) * ROW / 2)), (-16, len(parts) * ROW)),
                [{'type': 'RawImage', 'fields': {'raycastTarget': False}}])
    return column('Selection', 0, 0.5, [node('Controls', fill(), [], rows), rack] + sets + list(extra),
                  [image(PANEL)])


def price_button(name, colour, key=None):
    children = [node('BG', fill(), [], [node('Text', fill(), [text(DARK, 28)])])]
    if key:
        children = [label('Label', key, DARK, 26, fill(), fit=True)]
    return name, colour, children


def options(y=66):
    buttons = []
    for i, (name, colour, children) in enumerate((price_button('CoinBuy', COIN), price_button('CashBuy', KEY),
                                                   price_button('Use', ACCENT, 'mescreen.use'))):
        left, right = (0, 0.5) if i == 0 else (0.5, 1)
        if name == 'Use':
            left, right = 0, 1
        buttons.append(node(name, rect((left, 0), (right, 0), (0, 0), (-12, 64)), [image(colour), {'type': 'Button'}],
                            children))
    return node('Options', rect((0, 0), (1, 0), (0, y), (-24, 64)), [], buttons)


def preview(extra):
    return column('Preview', 0.5, 1, [
        node('Render', rect((0.5, 1), (0.5, 1), (0, -150), (260, 260)), [{'type': 'RawImage'}]),
        node('PackInfo', rect((0, 0), (1, 0), (0, 112), (-24, 44)), [image(ACCENT), {'type': 'Button'}], [
            node('Text', fill(), [text(DARK, 20)])], active=False),
        options()] + list(extra), [image(PANEL)])


def feedback():
    return node('PurchaseFeedback', rect((0.5, 0), (0.5, 0), (0, BOTTOM + 30), (PANEL_WIDTH, 48)), [image(DARK)], [
        node('Text', fill(), [text(WHITE, 26)])], active=False)


CRASH_EFFECTS = ('HamsterBall', 'LowGravity', 'RocketPack', 'BombBoost')
POWERUPS = ('shield', 'shrink', 'repel', 'magnet')


def icon_row(folder, names):
    """One icon per kind, in the kinds' order, all at the panel's left end (the screen shows one)."""
    return node('Icons', fill(), [], [
        node(n, rect((0, 0.5), (0, 0.5), (22, 0), (40, 40)), [
            {'type': 'RawImage', 'fields': {'texture': f'Korvan/UI/{folder}/{n}', 'raycastTarget': False}}],
             active=False) for n in names])


def costume_screen():
    extra = [
        node('CrashEffects', rect((0, 0), (1, 0), (0, 160), (-24, 40)), [], [
            icon_row('CrashEffects', CRASH_EFFECTS),
            node('Text', rect((0, 0), (1, 1), (22, 0), (-44, 0)), [text(COIN, 20)])], active=False),
        node('CharacterToggle', rect((0, 1), (0, 1), (70, -40), (120, 48)), [image(ACCENT), {'type': 'Button'}], [
            node('Text', fill(), [text(DARK, 22)])]),
    ]
    return node('Costumes', fill(), [{'type': 'CostumeScreen'}], [
        title('mescreen.costumes'), selection(('Head', 'Torso', 'Legs', 'Feet')), preview(extra), feedback()],
                active=False)


def board_screen():
    extra = [
        node('BoardPowerups', rect((0, 0), (1, 0), (0, 160), (-24, 40)), [], [
            icon_row('Powerups', POWERUPS),
            node('Text', rect((0, 0), (1, 1), (22, 0), (-44, 0)), [text(COIN, 22)])], active=False),
        button('Workshop', 'mescreen.workshop', rect((0, 1), (0, 1), (80, -40), (140, 48)), size=22),
        button('Import', 'mescreen.import', rect((0, 1), (0, 1), (80, -40), (140, 48)), size=22),
    ]
    return node('Boards', fill(), [{'type': 'BoardScreen'}], [
        title('mescreen.boards'), selection(('Deck', 'Trucks', 'Graphic', 'SpecialBoard')), preview(extra),
        feedback()], active=False)


def boost_screen():
    stub = node('Stub', rect((0, 1), (1, 1), (0, -40), (-16, 72)), [image(PANEL), {'type': 'Button'}], [
        node('Icon', rect((0, 0.5), (0, 0.5), (40, 0), (48, 48)), [image(ACCENT, hit=False)], [
            node('Image', fill(), [])]),
        node('Info', rect((0, 0), (1, 1), (40, 0), (-100, 0)), [], [
            node('Name', rect((0, 0.5), (1, 1), (0, 0), (0, 0)), [text(WHITE, 24, MIDDLE_LEFT)]),
            node('Level', rect((0, 0), (1, 0.5), (0, 0), (0, 0)), [text(COIN, 20, MIDDLE_LEFT)])])])
    pips = [label('Label', 'mescreen.levels', WHITE, 20, rect((0, 0.5), (0, 0.5), (40, 0), (80, 30)))] + [
        node(f'Pip{i}', rect((0, 0.5), (0, 0.5), (84 + 36 * i, 0), (28, 24)), [image('#FFFFFF33', hit=False)], [
            node('Full', fill(), [image(COIN, hit=False)], active=False)]) for i in range(1, 6)]
    focus = column('Focus', 0.5, 1, [
        node('Info', fill(), [], [
            node('Description', rect((0, 1), (1, 1), (0, -90), (-32, 150)), [text(WHITE, 22)]),
            node('Levels', rect((0, 1), (1, 1), (0, -200), (-32, 40)), [], pips)]),
        node('Upgrade', rect((0.5, 0), (0.5, 0), (0, 60), (260, 72)), [image(COIN), {'type': 'Button'}], [
            label('Label', 'mescreen.upgrade', DARK, 22, rect((0, 1), (1, 1), (0, -16), (0, 28))),
            node('BG', fill(), [], [node('Content', fill(), [], [
                node('Text', rect((0, 0), (1, 0.6), (0, 0), (0, 0)), [text(DARK, 30)])])])]),
        node('Maxed', rect((0.5, 0), (0.5, 0), (0, 60), (260, 72)), [image(PANEL, hit=False)], [
            label('Label', 'mescreen.maxed', COIN, 30, fill())], active=False),
    ], [image(PANEL)])
    items = column('Selection', 0, 0.5, [node('Items', fill(), [], [stub])], [image(PANEL)])
    return node('Boosts', fill(), [{'type': 'BoostScreen'}], [title('mescreen.boosts'), items, focus], active=False)


def status(name='TransactionStatus'):
    return node(name, rect((0.5, 0), (0.5, 0), (0, MARGIN + 40), (PANEL_WIDTH, 52)), [image(DARK)], [
        node('Text', fill(), [text(WHITE, 26)])], active=False)


def shop_screen():
    row = node('Row', rect((0, 1), (1, 1), (0, -40), (-16, 72)), [image(PANEL)], [
        node('Icon', rect((0, 0.5), (0, 0.5), (44, 0), (56, 56)), [{'type': 'RawImage'}]),
        node('Text', rect((0, 0), (1, 1), (20, 0), (-320, 0)), [], [
            node('Name', rect((0, 0.5), (1, 1), (0, 0), (0, 0)), [text(WHITE, 24, MIDDLE_LEFT)]),
            node('Description', rect((0, 0), (1, 0.5), (0, 0), (0, 0)), [text('#FFFFFFB3', 16, MIDDLE_LEFT)])]),
        node('Buy', rect((1, 0.5), (1, 0.5), (-80, 0), (140, 56)), [image(COIN), {'type': 'Button'}], [
            node('BG', fill(), [], [node('Text', fill(), [text(DARK, 24)])])]),
    ])
    top, bottom = TOP, MARGIN + 100
    scroll = node('Scroll View', rect((0.5, 0), (0.5, 1), (0, (bottom - top) / 2), (PANEL_WIDTH + 100, -(top + bottom))),
                  [image(PANEL), {'type': 'ScrollRect', 'fields': {
                      'content': 'Shop/Scroll View/Viewport/Content', 'viewport': 'Shop/Scroll View/Viewport',
                      'horizontal': False, 'vertical': True}}], [
                      node('Viewport', fill(), [{'type': 'RectMask'}], [
                          node('Content', rect((0, 1), (1, 1), (0, 0), (0, 0), pivot=(0.5, 1)), [], [row])]),
                      label('Loading', 'shop.loading', WHITE, 28, fill())])
    header = node('Header', fill(), [], [back_button()])
    return node('Shop', fill(), [{'type': 'CanvasGroup'}, {'type': 'ShopScreen'}],
                [title('front.shop'), header, scroll, status()], active=False)


def pack_screen():
    tile = node('Tile', rect((0, 0.5), (0, 0.5), (100, 0), (180, 230)), [image(PANEL), {'type': 'Button'}], [
        node('ItemRender', rect((0.5, 1), (0.5, 1), (0, -85), (160, 160)), [{'type': 'RawImage'}]),
        node('Icon', rect((1, 1), (1, 1), (-20, -20), (28, 28)), [image(ACCENT, hit=False)]),
        node('Name', rect((0, 0), (1, 0), (0, 30), (-12, 56)), [text(WHITE, 18)])])
    return node('PackScreen', fill(), [{'type': 'CanvasGroup'}, {'type': 'PackScreen'}], [
        node('Header', rect((0.5, 1), (0.5, 1), (0, -(MARGIN + 36)), (PANEL_WIDTH - 200, 72)), [], [
            node('Text', fill(), [text(WHITE, 44)])]),
        back_button(),
        node('Tiles', rect((0, 0.5), (1, 0.5), (0, 30), (-2 * MARGIN, 240)), [], [tile]),
        node('Buy', rect((0.5, 0), (0.5, 0), (0, MARGIN + 120), (300, 80)), [image(COIN), {'type': 'Button'}], [
            node('Text', fill(), [text(DARK, 34)])], active=False),
        status(),
    ], active=False)


def insufficient_funds():
    dialog = node('Dialog', rect((0.5, 0.5), (0.5, 0.5), size=(PANEL_WIDTH, 400)), [image(PANEL)], [
        label('Title', 'insufficient.title', WHITE, 40, rect((0.5, 1), (0.5, 1), (0, -50), (PANEL_WIDTH - 40, 60)),
              fit=True),
        label('Text', 'insufficient.desc', WHITE, 24, rect((0.5, 1), (0.5, 1), (0, -130), (PANEL_WIDTH - 60, 90)),
              fit=True),
        node('Offers', rect((0, 0), (1, 0), (0, 150), (-40, 80)), [], [
            button('Ad', 'insufficient.watch', rect((0, 0), (0.5, 1), size=(-12, 0)), colour=KEY, size=24),
            button('Shop', 'insufficient.shop', rect((0.5, 0), (1, 1), size=(-12, 0)), colour=COIN, size=28)]),
        button('Close', 'common.close', rect((0.5, 0), (0.5, 0), (0, 50), (220, 64)), colour=PANEL,
               text_colour=WHITE, size=26),
    ])
    popup = node('Popup', fill(), [image('#24302AB3'), {'type': 'PopupDialog'}], [dialog], active=False)
    return node('InsufficientFunds', fill(), [{'type': 'InsufficientFundsDialog'}], [popup])
