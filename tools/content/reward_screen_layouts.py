"""The layouts of the present page and of the prize wheels, made with the shared
helpers of make_screen_layouts.py (which writes and checks them with the rest).
"""
import math

from make_screen_layouts import (ACCENT, COIN, KEY, MARGIN, PANEL, PANEL_WIDTH, WHITE, back_button, button, fill,
                                 image, label, node, rect, text, title)

DARK = '#24302A'
# What each wheel's segments give, counter-clockwise from the arm (at the top).
COSTUME_SEGMENTS = ('CostumeHead', 'CostumePart', 'CostumeTorso', 'CostumeSet',
                    'CostumeLegs', 'CostumePart', 'CostumeFeet', 'CostumeSet')
BOARD_SEGMENTS = ('BoardDeck', 'BoardTrucks', 'BoardGraphic', 'BoardCombo',
                  'BoardDeck', 'SpecialBoard', 'BoardGraphic', 'BoardCombo')
SEGMENT_LABELS = {'CostumeHead': 'Head', 'CostumeTorso': 'Torso', 'CostumeLegs': 'Legs', 'CostumeFeet': 'Feet',
                  'CostumeSet': 'Costume', 'CostumePart': 'Part', 'BoardDeck': 'Deck', 'BoardTrucks': 'Trucks',
                  'BoardGraphic': 'Graphic', 'BoardCombo': 'Combo', 'SpecialBoard': 'Special'}
SEGMENT_COLOURS = ('#F2B279', '#7FB2E5', '#FFD23F', '#19B86B')
# Each enhancement video swaps segments (by position) for better ones; a
# swapped-in segment follows the one it replaces, so it takes its place.
COSTUME_ENHANCEMENTS = (((0, 'CostumeSet'), (6, 'CostumeSet')), ((2, 'CostumeSet'), (4, 'CostumePart')))
BOARD_ENHANCEMENTS = (((0, 'SpecialBoard'), (1, 'BoardCombo')), ((2, 'SpecialBoard'), (4, 'BoardCombo')))
ENHANCED_COLOUR = '#E5484D'
PRIZE_IDS = ('CostumeHead', 'CostumeTorso', 'CostumeLegs', 'CostumeFeet', 'CostumeSet', 'CostumePart',
             'BoardDeck', 'BoardTrucks', 'BoardGraphic', 'BoardCombo', 'SpecialBoard')
WHEEL_SIZE = 300
ARM_ANGLE = 90


def prize_amounts():
    """Coins and keys won (a chest's), one cell each, sharing the picture's
    band: side by side on a landscape screen, one over the other on a
    portrait one, the shown cells stretched to fill it."""
    def cell(name, colour):
        # A lighter band than the popup under it.
        return node(name, rect((0, 1), (0, 1), size=(100, 100)), [image('#FFFFFF24', hit=False)], [
            node('Icon', rect((0.5, 0.5), (0.5, 0.5), (-60, 0), (56, 56)), [image(colour, hit=False)]),
            node('Amount', rect((0.5, 0.5), (0.5, 0.5), (40, 0), (140, 60)), [text(WHITE, 40)])], active=False)
    return node('Prizes', rect((0.5, 0.5), (0.5, 0.5), (0, 60), (PANEL_WIDTH - 40, 180)), [
        {'type': 'GridLayoutGroup', 'fields': {'spacing': [16, 16], 'childAlignment': 4, 'constraint': 2,
                                               'constraintCount': 1}},
        {'type': 'DynamicGridLayoutGroupLegacy', 'fields': {
            'forceExpandWidth': True, 'forceExpandHeight': True, 'equilateralize': False, 'orientationConstraint': 2}}],
        [cell('Coins', COIN), cell('Keys', KEY)], active=False)


def prize_popup():
    """The won item's popup: its name, Equip (result 1) and Close (result 0);
    a chest's coins and keys show in its prize cells."""
    return node('PrizeDisplay', rect((0.5, 0.5), (0.5, 0.5), size=(PANEL_WIDTH, 480)),
                [image('#24302AF0'), {'type': 'ItemPrizeDisplay'}], [
                    label('Title', 'prize.won', ACCENT, 40, rect((0.5, 1), (0.5, 1), (0, -50), (PANEL_WIDTH - 40, 60)),
                          fit=True),
                    node('Picture', rect((0.5, 0.5), (0.5, 0.5), (0, 60), (180, 180)),
                         [{'type': 'RawImage', 'fields': {'raycastTarget': False}}], active=False),
                    prize_amounts(),
                    node('Name', rect((0.5, 0.5), (0.5, 0.5), (0, -70), (PANEL_WIDTH - 40, 70)), [text(WHITE, 44)]),
                    button('Equip', 'prize.equip', rect((0.5, 0), (0.5, 0), (-130, 60), (220, 80)), colour=COIN),
                    button('Close', 'common.ok', rect((0.5, 0), (0.5, 0), (130, 60), (220, 80)), colour=PANEL,
                           text_colour=WHITE)], active=False)


def present_screen():
    """The present page: the box (tap to open), the prize label, the doubler,
    and the player's coins (a coin present's coins fly into them)."""
    box = node('Box', rect((0.5, 0.5), (0.5, 0.5), (0, 40), (260, 260)),
               [image('#E5484D'), {'type': 'Button'}, {'type': 'PresentController'}, {'type': 'PresentSwapper'}], [
                   node('Lid', rect((0, 1), (1, 1), (0, -30), (30, 60)), [image('#B5333A', hit=False)]),
                   node('Ribbon', rect((0.5, 0), (0.5, 1), size=(40, 0)), [image(COIN, hit=False)]),
                   # Sparkles twinkle on a ring round the waiting box, each
                   # turned to face out from its middle, where a glow stays
                   # out of the ring's layout.
                   node('Sparkles', rect((0.5, 0.5), (0.5, 0.5), size=(340, 340)),
                        [{'type': 'RadialLayoutGroup', 'fields': {'arc': 360, 'offset': 0, 'alignToDirection': True}}],
                        [node('Glow', rect((0.5, 0.5), (0.5, 0.5), size=(120, 120)),
                              [image('#FFF2B333', hit=False), {'type': 'LayoutElement'}, {'type': 'IgnoreLayout'}])] +
                        [node(f'Sparkle{i}', rect((0.5, 0.5), (0.5, 0.5), size=(22, 22)), [image(WHITE, hit=False)])
                         for i in range(6)]),
                   node('Burst', fill(), [image('#FFF2B3', hit=False)], active=False),
                   node('Key', rect((0.5, 0.5), (0.5, 0.5), size=(80, 80)), [image(KEY, hit=False)], active=False),
                   label('Hint', 'present.tap', WHITE, 26, rect((0.5, 0), (0.5, 0), (0, -40), (PANEL_WIDTH, 50)),
                         fit=True)])
    prize = node('PrizeLabel', rect((0.5, 0.5), (0.5, 0.5), (0, -170), (320, 90)), [image(PANEL, hit=False)], [
        node('Coin', rect((0, 0.5), (0, 0.5), (50, 0), (56, 56)), [image(COIN, hit=False)], active=False),
        node('Key', rect((0, 0.5), (0, 0.5), (50, 0), (56, 56)), [image(KEY, hit=False)], active=False),
        node('Amount', rect((0, 0), (1, 1), (40, 0), (-100, 0)), [text(WHITE, 52)])], active=False)
    doubler = button('Doubler', 'present.double', rect((0.5, 0), (0.5, 0), (0, MARGIN + 60), (320, 88)), colour=KEY)
    doubler['active'] = False
    spacer = node('Spacer2', rect((0.5, 0), (0.5, 0), (0, MARGIN + 120), (10, 10)), [], active=False)
    coins = node('Coins', rect((1, 1), (1, 1), (-(MARGIN + 90), -(MARGIN + 40)), (180, 64)),
                 [image(PANEL, hit=False), {'type': 'UICoins', 'fields': {'UIText': 'Home/Present/Coins/Value'}}], [
        node('Icon', rect((0, 0.5), (0, 0.5), (30, 0), (36, 36)), [image(COIN, hit=False)]),
        node('Value', rect((0, 0), (1, 1), (24, 0), (-60, 0)), [text(WHITE, 30)])])
    return node('Present', fill(), [{'type': 'CanvasGroup'}, {'type': 'PresentScreen'}],
                [title('home.present'), back_button(), coins, box, prize, doubler, spacer, prize_popup()], active=False)


def segment(prize_id, colour, active=True):
    # Placed round the disc by the wheel's PrizeWheelHelper.
    return node(prize_id, rect((0.5, 0.5), (0.5, 0.5), size=(84, 44)),
                [image(colour, hit=False), {'type': 'PrizeWheelItem', 'fields': {'ID': prize_id}}], [
        node('SelectedGlow', rect((0, 0), (1, 1), size=(10, 10)), [image('#FFFFFFA0', hit=False)], active=False),
        node('Label', fill(), [text(DARK, 18, value=SEGMENT_LABELS[prize_id])])], active=active)


def wheel(name, segments, enhancements, x):
    names = []
    parts = []
    swaps = {}
    for step, pairs in enumerate(enhancements):
        for position, prize_id in pairs:
            swaps.setdefault(position, []).append((step, prize_id))
    steps = [{'add': [], 'remove': []} for _ in enhancements]
    for i, prize_id in enumerate(segments):
        base = prize_id + ('' if prize_id not in names else '_%d' % i)
        names.append(base)
        parts.append(segment(prize_id, SEGMENT_COLOURS[i % len(SEGMENT_COLOURS)]))
        parts[-1]['name'] = base
        shown = base
        for step, better in swaps.get(i, ()):
            swapped = '%s_e%d_%d' % (better, step + 1, i)
            parts.append(segment(better, ENHANCED_COLOUR, active=False))
            parts[-1]['name'] = swapped
            steps[step]['add'].append('Wheel/Canvas/' + swapped)
            steps[step]['remove'].append('Wheel/Canvas/' + shown)
            shown = swapped
    canvas = node('Canvas', fill(), [], parts)
    rod = node('Rod', rect((0.5, 0.5), (0.5, 0.5), size=(4, WHEEL_SIZE / 2 - 6), pivot=(0.5, 0)),
               [image(DARK, hit=False)])
    disc = node('Wheel', rect((0.5, 0.5), (0.5, 0.5), size=(WHEEL_SIZE, WHEEL_SIZE)),
                [image(PANEL), {'type': 'PrizeWheelHelper', 'fields': {'radius': round(WHEEL_SIZE * 0.34, 1)}}],
                [canvas, rod])
    arm = node('Arm', rect((0.5, 0.5), (0.5, 0.5), (0, WHEEL_SIZE / 2 + 20), (24, 60)), [image(WHITE, hit=False)])
    return node(name, rect((0.5, 0.5), (0.5, 0.5), (x, 30), (WHEEL_SIZE, WHEEL_SIZE)),
                [{'type': 'PrizeWheelEnhancementManager', 'fields': {'steps': steps}}], [disc, arm])


def prize_tab(prize_id):
    """What the segment passing the arm gives: a picture of such a prize and its name."""
    return node(prize_id, fill(), [], [
        node('Picture', rect((0, 0.5), (0, 0.5), (40, 0), (64, 64)),
             [{'type': 'RawImage', 'fields': {'raycastTarget': False}}]),
        node('Label', rect((0, 0), (1, 1), (36, 0), (-80, 0)), [text(WHITE, 28, value=SEGMENT_LABELS[prize_id])])],
        active=False)


def spin_button(name, key, x):
    return node(name, rect((0.5, 0), (0.5, 0), (x, MARGIN + 60), (260, 100)), [], [
        node('Button', fill(), [image(ACCENT), {'type': 'Button'}], [
            label('Label', key, DARK, 26, rect((0, 0.5), (1, 1), size=(-12, -4)), fit=True),
            node('BG', rect((0, 0), (1, 0.5)), [], [node('Content', fill(), [], [
                node('Text', fill(), [text(WHITE, 30)])])])])])


def daily_chest():
    """The daily chest above the spin buttons: its count-down, or a tap to open it once it is ready."""
    return node('DailyChest', rect((0.5, 0), (0.5, 0), (0, MARGIN + 175), (300, 60)), [image('#8A5A2B'), {'type': 'Button'}], [
        label('Label', 'chest.daily', WHITE, 22, rect((0, 0), (0.55, 1), size=(-8, -8)), fit=True),
        node('Text', rect((0.55, 0), (1, 1), size=(-8, -8)), [text(COIN, 24)])])


def prize_wheel_screen():
    """Both wheels; Normal chooses one, Prespin spins it, Spinning shows the prize passing the arm."""
    normal = node('Normal', fill(), [], [
        spin_button('SpinCostume', 'prizewheel.costume', -140), spin_button('SpinBoard', 'prizewheel.board', 140),
        back_button(), daily_chest()])
    prespin = node('Prespin', fill(), [], [
        button('Spin', 'prizewheel.spin', rect((0.5, 0), (0.5, 0), (-140, MARGIN + 60), (240, 96)), colour=COIN),
        button('Cancel', 'common.buyoutads.cancel', rect((0.5, 0), (0.5, 0), (140, MARGIN + 60), (240, 96)),
               colour=PANEL, text_colour=WHITE),
        button('Enhance', 'prizewheel.enhance', rect((0.5, 0), (0.5, 0), (0, MARGIN + 170), (300, 80)),
               colour=KEY)], active=False)
    spinning = node('Spinning', fill(), [], [
        node('PrizePreviewTab', rect((0.5, 0), (0.5, 0), (0, MARGIN + 60), (320, 80)), [image(PANEL, hit=False)],
             [prize_tab(p) for p in PRIZE_IDS])], active=False)
    wheels = node('Wheels', fill(), [], [wheel('CostumeWheel', COSTUME_SEGMENTS, COSTUME_ENHANCEMENTS, -160),
                                         wheel('BoardWheel', BOARD_SEGMENTS, BOARD_ENHANCEMENTS, 160)])
    coins = node('Coins', rect((1, 1), (1, 1), (-(MARGIN + 90), -(MARGIN + 40)), (180, 64)), [image(PANEL, hit=False)], [
        node('Icon', rect((0, 0.5), (0, 0.5), (30, 0), (36, 36)), [image(COIN, hit=False)]),
        node('Value', rect((0, 0), (1, 1), (24, 0), (-60, 0)), [text(WHITE, 30)])])
    short = node('NotEnough', rect((0.5, 0.5), (0.5, 0.5), size=(PANEL_WIDTH, 260)), [image('#24302AF0')], [
        label('Text', 'prizewheel.notenough', WHITE, 34, rect((0.5, 1), (0.5, 1), (0, -70), (PANEL_WIDTH - 40, 90)),
              fit=True),
        button('OK', 'common.ok', rect((0.5, 0), (0.5, 0), (0, 60), (220, 80)))], active=False)
    return node('PrizeWheel', fill(), [{'type': 'CanvasGroup'}, {'type': 'PrizeWheelScreen'}],
                [title('front.prizewheel'), wheels, coins, normal, prespin, spinning, short, prize_popup()],
                active=False)
