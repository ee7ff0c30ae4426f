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
FILLED, FILL_VERTICAL, FILL_RADIAL360 = 2, 1, 4  # Image type Filled; its fill methods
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


def animator(controller):
    """A widget's animator (make_ui_animation.py), stepped by real time."""
    return {'type': 'Animator', 'fields': {'controller': f'Korvan/Animation/Controllers/{controller}', 'updateMode': 1}}


def fill():
    return rect((0, 0), (1, 1))


def counter(name, y, colour, component, under=''):
    """A corner counter: a shaded panel, an icon swatch and the number (`under`: its parent's path)."""
    panel = rect((0, 1), (0, 1), (MARGIN + 110, -(MARGIN + 32 + y)), (220, 64))
    return node(name, panel, [image(PANEL), {'type': component, 'fields': {'UIText': f'{under}{name}/Value'}}], [
        node('Icon', rect((0, 0.5), (0, 0.5), (32, 0), (40, 40)), [image(colour)]),
        node('Value', rect((0, 0), (1, 1), (30, 0), (-70, 0)), [text(WHITE, 36, MIDDLE_LEFT)]),
    ])


CRASH_ICONS = (('HamsterBall', ACCENT), ('LowGravity', KEY), ('RocketPack', '#E5484D'), ('BombBoost', COIN))
POWERUPS = (('magnet', '#2F7BFF'), ('shield', '#19B86B'), ('shrink', '#7A3CFF'), ('repel', '#FF5A36'))


def radial(colour, vertical=False):
    """An image drawn filled to a share: radially round its centre, or from the bottom up."""
    return {'type': 'Image', 'fields': {'color': colour, 'raycastTarget': False, 'type': FILLED,
                                        'fillMethod': FILL_VERTICAL if vertical else FILL_RADIAL360, 'fillAmount': 1}}


def powerups():
    """A row of powerup slots under the counters; a slot takes room only while its powerup runs."""
    slots = [node(n, rect((0, 1), (0, 1), size=(72, 72)), [image(PANEL, hit=False), {'type': 'LayoutElement'},
                                                          {'type': 'UIPowerupTimer', 'fields': {'radial': f'Powerups/{n}/Timer/Radial'}}], [
        node('Timer', fill(), [], [node('Radial', fill(), [radial(c)])], active=False),
        node('Activate', fill(), [image(c), {'type': 'Button'}], [
            label('Label', 'hud.activate', WHITE, 18, fill(), fit=True)], active=False)]) for n, c in POWERUPS]
    return node('Powerups', rect((0, 1), (0, 1), (MARGIN + 160, -(MARGIN + 196)), (320, 72)),
                [{'type': 'HorizontalLayoutGroup', 'fields': {'spacing': 8, 'childForceExpandWidth': False,
                                                                'childForceExpandHeight': False}}], slots)


def hud():
    icons = [node(n, rect((0.5, 0.5), (0.5, 0.5), size=(56, 56)), [image(c)], active=False) for n, c in CRASH_ICONS]
    # While the shield runs (its slot's timer shows) a green frame lines the screen.
    shield = dict(POWERUPS)['shield']
    frame = node('ShieldFrame', fill(), [], [
        node(n, r, [{'type': 'Image', 'fields': {'color': shield + '80', 'raycastTarget': False}}])
        for n, r in (('Top', rect((0, 1), (1, 1), (0, -6), (0, 12))), ('Bottom', rect((0, 0), (1, 0), (0, 6), (0, 12))),
                     ('Left', rect((0, 0), (0, 1), (6, 0), (12, 0))), ('Right', rect((1, 0), (1, 1), (-6, 0), (12, 0))))],
        active=False)
    match = {'type': 'MatchEnabledManager', 'fields': {'activeListeners': [
        {'name': 'shield', 'target': 'Powerups/shield/Timer', 'listeners': ['ShieldFrame']}]}}
    return node('HUD', fill(), [{'type': 'HUDScreen', 'fields': {'ghostMarkerYOfset': 50, 'blackbars': 'BlackBars'}},
                                match], [
        frame,
        # The cinematic bars of the opening shots (and of the first run until
        # its lesson starts): in at once, faded out.
        node('BlackBars', fill(), [
            {'type': 'CanvasGroup', 'fields': {'interactable': False, 'blocksRaycasts': False}},
            {'type': 'TweenGroupAlpha', 'fields': {'from': 0, 'to': 1, 'duration': 0.4, 'mode': 1,
                                                   'ignoreTimeScale': True}},
            {'type': 'TweenSet', 'fields': {'tweens': ['BlackBars'], 'disableOnHide': True}}], [
                node('Top', rect((0, 1), (1, 1), (0, -40), (0, 80)), [image('#000000', hit=False)]),
                node('Bottom', rect((0, 0), (1, 0), (0, 40), (0, 80)), [image('#000000', hit=False)])],
             active=False),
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
        # Over a raced ghost that is ahead: placed each frame at the ghost's
        # head as seen on the screen (relative to the middle), the distance
        # to it in its text, a tab pointing down at the head.
        node('GhostMarker', rect((0.5, 0.5), (0.5, 0.5), size=(120, 44), pivot=(0.5, 0)), [image(PANEL, hit=False)], [
            node('Pointer', rect((0.5, 0), (0.5, 0), (0, -6), (16, 12)), [image(ACCENT, hit=False)]),
            node('Text', fill(), [text(WHITE, 26)])], active=False),
        node('Feedback', rect((0.5, 0), (0.5, 0), (0, MARGIN + 140), (800, 48)), [], [
            node('Text', fill(), [text(WHITE, 30)])], active=False),
        powerups(),
        # The title logo of the first run's title shot: fades in and out.
        node('Logo', rect((0.5, 1), (0.5, 1), (0, -(MARGIN + 190)), (PANEL_WIDTH, 120)), [
            {'type': 'CanvasGroup', 'fields': {'interactable': False, 'blocksRaycasts': False}},
            {'type': 'TweenGroupAlpha', 'fields': {'from': 0, 'to': 1, 'duration': 0.4, 'mode': 1,
                                                   'ignoreTimeScale': True}},
            {'type': 'TweenSet', 'fields': {'tweens': ['Logo'], 'disableOnHide': True}}], [
                label('Text', 'front.title', ACCENT, 88, fill(), fit=True)], active=False),
        node('SpeedGauge', rect((0, 0.5), (0, 0.5), (MARGIN + 16, 0), (32, 240)),
             [image(PANEL), {'type': 'UISpeedGuage', 'fields': {'fill': 'SpeedGauge/Fill', 'speed': 'SpeedGauge/Marker'}}], [
                 node('Fill', fill(), [radial(ACCENT, vertical=True)]),
                 node('Marker', rect((0, 0), (0, 0), (16, 0), (44, 6), pivot=(0.5, 0.5)), [image(WHITE, hit=False)])]),
        node('CrashTimer', rect((0.5, 0.5), (0.5, 0.5), (0, 180), (120, 120)),
             [{'type': 'UICrashEffect'}, {'type': 'TweenScale', 'fields': {'from': [1, 1, 1], 'to': [1.3, 1.3, 1.3]}}], [
                 node('Timer', fill(), [], [
                     node('Radial', fill(), [radial(ACCENT)]),
                     node('Icons', rect((0.5, 0.5), (0.5, 0.5), size=(72, 72)), [],
                          [node(n, fill(), [image(c, hit=False)], active=False) for n, c in CRASH_ICONS])])],
             active=False),
        node('CrashMessage', rect((0.5, 0.5), (0.5, 0.5), (0, 60), (PANEL_WIDTH, 60)),
             [text(WHITE, 34), {'type': 'UICrashMessage'}]),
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
    # Share sits centred above the tab row.
    tabs['children'].append(button('ShareReplay', 'gameoverscreen.share', rect((0.5, 1), (0.5, 1), (0, 45), (240, 60)),
                                   colour=PANEL, text_colour=WHITE, size=26))
    main = node('Main', fill(), [], [
        panel('Distance', 130, 'gameoverscreen.distance', WHITE),
        panel('Coins', -40, 'gameoverscreen.coins', COIN),
        tabs,
        # The player's coin total, under the replay button: the coins the
        # results pay (videos, mission rewards) fly into it.
        counter('Wallet', 88, COIN, 'UICoins', under='Main/'),
        node('WatchReplay', rect((0, 1), (0, 1), (MARGIN + 120, -(MARGIN + 40)), (240, 72)),
             [image(PANEL), {'type': 'Button'}], [label('Label', 'gameoverscreen.watchreplay', WHITE, 26, fill())]),
        node('Leaderboard', rect((1, 1), (1, 1), (-(MARGIN + 120), -(MARGIN + 40)), (240, 72)),
             [image(PANEL), {'type': 'Button'}], [label('Label', 'gameoverscreen.leaderboard', WHITE, 26, fill())]),
        node('Missions', rect((1, 1), (1, 1), (-(MARGIN + 120), -(MARGIN + 124)), (240, 72)),
             [image(PANEL), {'type': 'Button'}], [label('Label', 'front.missions', WHITE, 26, fill(), fit=True)]),
        banner_system(),
        share_menu(),
        share_feedback(),
    ], active=False)
    return node('GameOver', fill(), [{'type': 'GameOverScreen'}], [main, yes_no_dialog()])


# The game over's banners: id, offer text, face colour, whether it has a result face.
BANNERS = (('EarnCoins', 'gameoverscreen.earncoins', COIN, True), ('EarnKeys', 'gameoverscreen.earnkeys', KEY, True),
           ('RemoveAds', 'gameoverscreen.removeads', ACCENT, True), ('PrizeWheel', 'gameoverscreen.winaprize', ACCENT, True),
           ('xPromo', 'gameoverscreen.otherGame', COIN, False), ('ShareMenu', 'gameoverscreen.sharerun', KEY, False), ('RaceGhost', 'gameoverscreen.raceghostbanner', ACCENT, False),
           ('WatchReplay', 'gameoverscreen.watchreplaybanner', ACCENT, False))


def banner_system():
    """Three slots stacked in the bottom-right corner above the tabs, clear of the panels on every shape."""
    # Slot 0 on top: gamepad moves go down the slots in order, to the tabs.
    slots = [node(f'Slot{i}', rect((1, 0), (1, 0), (-(MARGIN + 100), MARGIN + 152 + 72 * (2 - i)), (200, 64)), [], [])
             for i in range(3)]

    def banner(name, key, colour, consume):
        appear = [label('Text', key, '#24302A', 20, rect((0, 0), (1, 1), size=(-16, -8)), fit=True)]
        if name == 'xPromo':
            # The promoted game's icon, left of the offer.
            appear = [node('Button', rect((0, 0.5), (0, 0.5), (30, 0), (44, 44)), [image(WHITE, hit=False)]),
                      label('Text', key, '#24302A', 20, rect((0, 0), (1, 1), (24, 0), (-64, -8)), fit=True)]
        faces = [node('OnAppear', fill(), [], appear)]
        if consume:
            faces.append(node('OnConsume', fill(), [], [node('Text', rect((0, 0), (1, 1), size=(-16, -8)),
                                                             [text('#24302A', 20)])], active=False))
        return node(name, fill(), [image(colour), {'type': 'Button'}, animator('Banner')], faces, active=False)

    return node('BannerSystem', fill(), [{'type': 'BannerSystem'}], slots + [
        node('Banners', fill(), [], [banner(*b) for b in BANNERS]),
        node('Templates', fill(), [], [], active=False)])


def yes_no_dialog():
    """A message with up to two options; the screen writes its texts (options report 0 and 1)."""
    options = node('Options', rect((0, 0), (1, 0), (0, 60), (-40, 80)), [], [
        node(str(i), rect((i / 2, 0), ((i + 1) / 2, 1), size=(-16, 0)), [image(ACCENT if i == 0 else PANEL), {'type': 'Button'}],
             [node('Text', rect((0, 0), (1, 1), size=(-12, -8)), [text('#24302A' if i == 0 else WHITE, 28)])])
        for i in range(2)])
    dialog = node('Dialog', rect((0.5, 0.5), (0.5, 0.5), size=(PANEL_WIDTH, 320)), [image('#24302AF0')], [
        node('Content', rect((0, 0), (1, 1), (0, 40), (-40, -120)), [], [node('Text', fill(), [text(WHITE, 28)])]),
        options])
    return node('YesNoDialog', fill(), [{'type': 'PopupDialog', 'fields': {'dismissIdx': 1}}],
                [node('Shade', fill(), [image('#24302A99')]), dialog], active=False)


def share_menu():
    """The share menu: a link to the run, or the platform's recording (hidden where there is none)."""
    options = node('Options', rect((0, 0), (1, 1), (0, -30), (-40, -100)), [], [
        button('ShareReplay', 'sharemenu.link', rect((0.5, 1), (0.5, 1), (0, -50), (400, 80)), colour=COIN),
        button('ReplayKit', 'sharemenu.recording', rect((0.5, 1), (0.5, 1), (0, -145), (400, 80)), colour=KEY),
        button('Close', 'common.close', rect((0.5, 0), (0.5, 0), (0, 45), (260, 72)), colour=PANEL, text_colour=WHITE)])
    dialog = node('Dialog', rect((0.5, 0.5), (0.5, 0.5), size=(PANEL_WIDTH, 380)), [image('#24302AF0')], [
        label('Title', 'sharemenu.title', WHITE, 40, rect((0.5, 1), (0.5, 1), (0, -40), (PANEL_WIDTH - 40, 60)), fit=True),
        options])
    return node('ShareMenu', fill(), [{'type': 'PopupDialog'}], [node('Shade', fill(), [image('#24302A99')]), dialog],
                active=False)


def share_feedback():
    """The overlay that says how an upload is getting on; it takes every press while it shows."""
    return node('ShareFeedback', fill(), [image('#24302A99')], [
        node('Dialog', rect((0.5, 0.5), (0.5, 0.5), size=(PANEL_WIDTH, 140)), [image('#24302AF0')], [
            node('Text', rect((0, 0), (1, 1), size=(-40, -20)), [text(WHITE, 32)])])], active=False)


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


def button(name, key, r, colour=ACCENT, text_colour='#24302A', size=30):
    return node(name, r, [image(colour), {'type': 'Button'}],
                [label('Label', key, text_colour, size, rect((0, 0), (1, 1), size=(-16, -8)), fit=True)])


def back_button():
    return button('Back', 'common.back', rect((0, 1), (0, 1), (MARGIN + 90, -(MARGIN + 40)), (180, 72)),
                  colour=PANEL, text_colour=WHITE, size=28)


TITLE_HEIGHT = 72
# The title sits between the Back button (top left) and the right edge's
# buttons, so it is narrow enough for the 720-wide screen.
TITLE_WIDTH = 300


def title(key):
    return label('Title', key, WHITE, 52, rect((0.5, 1), (0.5, 1), (0, -(MARGIN + TITLE_HEIGHT / 2)),
                                                (TITLE_WIDTH, TITLE_HEIGHT)), fit=True)


def body_panel(name, components, children):
    """A panel filling the height under the title down to the bottom margin, PANEL_WIDTH wide."""
    top, bottom = MARGIN + TITLE_HEIGHT + 16, MARGIN
    return node(name, rect((0.5, 0), (0.5, 1), (0, (bottom - top) / 2), (PANEL_WIDTH, -(top + bottom))),
                components, children)


def simple_screen(name, title_key, back_path=(0, 1)):
    """A sub-screen whose content another screen draws into: its title and a way back."""
    return node(name, fill(), [{'type': 'SimpleScreen', 'fields': {'backPath': list(back_path)}}],
                [title(title_key), back_button()], active=False)


def front():
    row = [button(n, k, rect((i / 4, 0), ((i + 1) / 4, 0), (0, 50), (-12, 100)), size=26)
           for i, (n, k) in enumerate((('Missions', 'front.missions'), ('PrizeWheel', 'front.prizewheel'),
                                        ('Me', 'front.me'), ('Shop', 'front.shop')))]
    play = button('Play', 'front.play', rect((0.5, 1), (0.5, 1), (0, -60), (420, 120)), colour=COIN, size=48)
    tabs = node('Tabs', rect((0, 0), (1, 0), (0, MARGIN + 130), (-2 * MARGIN, 260)), [], [play] + row)
    settings = button('Settings', 'settings.title', rect((1, 1), (1, 1), (-(MARGIN + 100), -(MARGIN + 40)), (200, 72)),
                      colour=PANEL, text_colour=WHITE, size=26)
    logo = label('Logo', 'front.title', ACCENT, 96, rect((0.5, 1), (0.5, 1), (0, -(MARGIN + 80)), (PANEL_WIDTH, 130)),
                 fit=True)
    notes = notification_area()
    popup = notification_popup()
    return node('Front', fill(), [{'type': 'CanvasGroup'}, {'type': 'FrontScreen'}, {'type': 'SplashToFrontend'}],
                [logo, notes, settings, tabs, theme_selector(), popup], active=False)


def theme_selector():
    """The current theme's button, opening the list of the other themes (copies of List/Info)."""
    def entry(components, active=True):
        return node('Info', rect((0, 1), (1, 1), size=(0, 56)), components, [
            node('Selected', rect((0, 0), (0, 1), (6, 0), (8, -12)), [image(ACCENT, hit=False)]),
            node('Name', rect((0, 0), (1, 1), (8, 0), (-40, 0)), [text(WHITE, 26, MIDDLE_LEFT)]),
            node('Icon', rect((1, 0.5), (1, 0.5), (-28, 0), (40, 40)), [image(WHITE, hit=False)]),
        ], active=active)
    current = node('Current', fill(), [image(PANEL), {'type': 'Button'}], [entry([])])
    current['children'][0]['components'][0] = rect((0, 0), (1, 1))
    listed = node('List', rect((0, 0), (1, 0), (0, -4), (0, 190), pivot=(0.5, 1)),
                  [{'type': 'VerticalLayoutGroup', 'fields': {'spacing': 6, 'childForceExpandHeight': False}}],
                  [entry([image(PANEL), {'type': 'Button'}, {'type': 'LayoutElement', 'fields': {'preferredHeight': 56}},
                          {'type': 'ThemeButton'}], active=False)], active=False)
    return node('Themes', rect((1, 1), (1, 1), (-(MARGIN + 150), -(MARGIN + 230)), (280, 64)),
                [{'type': 'ThemeSelector'}], [current, listed])


def notification_area():
    """Three tabs stacked from the area's top edge, under the logo on the left; the messages fill them."""
    def slot(i):
        tab = node('Root', fill(), [image(PANEL), {'type': 'Button'}], [
            node('Image', rect((0, 0.5), (0, 0.5), (32, 0), (44, 44)), [image(WHITE, hit=False)]),
            node('SDFImage', rect((0, 0.5), (0, 0.5), (32, 0), (44, 44)), [
                {'type': 'SdfImage', 'fields': {'color': WHITE, 'raycastTarget': False}}]),
            node('Text', rect((0, 0.5), (1, 1), (24, 0), (-110, 0)), [text(WHITE, 22, MIDDLE_LEFT)]),
            node('TapText', rect((0, 0), (1, 0.5), (24, 0), (-110, 0)), [text(ACCENT, 18, MIDDLE_LEFT)]),
            node('Close', rect((1, 0.5), (1, 0.5), (-24, 0), (40, 40)), [image('#FFFFFF40'), {'type': 'Button'}], [
                node('X', fill(), [text(WHITE, 24, value='x')])]),
        ])
        return node(f'Stub{i}', rect((0, 1), (1, 1), (0, -32 - 64 * i), (0, 60)),
                    [{'type': 'NotificationStub'}, animator('NotificationStub')], [tab])
    return node('NotificationArea', rect((0, 1), (0, 1), (MARGIN + 140, -276), (280, 192)),
                [{'type': 'NotificationArea'}, animator('NotificationArea')],
                [node('Root', fill(), [], [slot(i) for i in range(3)])])


def notification_popup():
    """A server or coded popup: header, body, an optional picture and up to three buttons (written at run time)."""
    buttons = node('Buttons', rect((0, 0), (1, 0), (0, 55), (-40, 72)), [], [
        node(f'Button{i}', rect((i / 3, 0), ((i + 1) / 3, 1), size=(-12, 0)), [image(ACCENT if i == 0 else KEY), {'type': 'Button'}],
             [node('Text', rect((0, 0), (1, 1), size=(-12, -8)), [text('#24302A', 24)])]) for i in range(3)])
    body = node('Body', rect((0, 0), (1, 1), (0, 10), (-40, -200)), [], [
        node('Text', fill(), [text(WHITE, 26)]),
        node('Image', rect((0.5, 1), (0.5, 1), (0, -50), (96, 96)), [], [
            node('Image', fill(), [image(WHITE, hit=False)]),
            node('SDFImage', fill(), [{'type': 'SdfImage', 'fields': {'color': WHITE, 'raycastTarget': False}}])],
             active=False)])
    dialog = node('Dialog', rect((0.5, 0.5), (0.5, 0.5), size=(PANEL_WIDTH, 400)), [image('#24302AF0')], [
        node('Header', rect((0, 1), (1, 1), (0, -40), (-40, 60)), [], [node('HeaderText', fill(), [text(ACCENT, 34)])]),
        body, buttons])
    return node('NotificationDialog', fill(), [{'type': 'NotificationPopup'}],
                [node('Shade', fill(), [image('#24302A99')]), dialog], active=False)


def settings_screen():
    def row(name, y, children):
        return node(name, rect((0.5, 1), (0.5, 1), (0, y), (PANEL_WIDTH - 40, 80)), [], children)

    def toggle(name, key, r, path):
        return node(name, r, [image(PANEL), {'type': 'Toggle', 'fields': {'graphic': f'{path}/Check'}}], [
            node('Box', rect((0, 0.5), (0, 0.5), (44, 0), (48, 48)), [image(WHITE)]),
            node('Check', rect((0, 0.5), (0, 0.5), (44, 0), (30, 30)), [image(ACCENT)]),
            label('Label', key, WHITE, 30, rect((0, 0), (1, 1), (40, 0), (-100, 0)), MIDDLE_LEFT, fit=True),
        ])

    g = 'Home/Settings/Grid'
    grid = body_panel('Grid', [image(PANEL)], [
        node('Audio', rect((0.5, 1), (0.5, 1), (0, -100), (PANEL_WIDTH - 40, 160)), [], [
            toggle('Sound', 'settings.sound', rect((0, 1), (1, 1), (0, -40), (0, 72)), f'{g}/Audio/Sound'),
            toggle('Music', 'settings.music', rect((0, 0), (1, 0), (0, 40), (0, 72)), f'{g}/Audio/Music'),
        ]),
        row('Graphics', -230, [
            label('Label', 'settings.graphics', WHITE, 28, rect((0, 0.5), (0, 0.5), (90, 0), (180, 60)), MIDDLE_LEFT, fit=True),
            node('Slider', rect((0, 0.5), (1, 0.5), (100, 0), (-220, 40)),
                 [image(PANEL), {'type': 'Slider', 'fields': {'handleRect': f'{g}/Graphics/Slider/Handle',
                                                              'wholeNumbers': True, 'maxValue': 4}}], [
                     node('Handle', rect((0, 0), (0, 1), size=(40, 0)), [image(ACCENT)])]),
        ]),
        row('RestorePurchases', -320, []),
        row('Promo', -410, [
            button('MoreGames', 'settings.moregames', rect((0, 0), (0.5, 1), size=(-12, 0)), size=26),
            button('Credits', 'settings.credits', rect((0.5, 0), (1, 1), size=(-12, 0)), size=26),
        ]),
        row('Version', -495, [node('Text', fill(), [text(WHITE, 24)])]),
    ])
    restore = grid['children'][2]
    restore['components'] += [image(ACCENT), {'type': 'Button'}]
    restore['children'] = [label('Label', 'settings.restore', '#24302A', 28, rect((0, 0), (1, 1), size=(-16, -8)), fit=True),
                           node('Note', rect((0.5, 0), (0.5, 0), (0, -30), (PANEL_WIDTH - 40, 40)), [], [
                               label('Text', 'settings.restorepurchasesnote', WHITE, 22, fill(), fit=True)], active=False)]
    return node('Settings', fill(), [{'type': 'SettingsScreen'}], [title('settings.title'), back_button(), grid],
                active=False)


CREDITS = 'Created By\nZindle Games\n\nProducers\nAda Brenn\nTomas Keel\n\nGame Director\nMira Solberg\n\n' \
          'Technical Director\nJon Achterberg\n\nMusic\nThe Gravel Band'


def credits_screen():
    body = body_panel('Text (1)', [image(PANEL)], [
        node('Credits', rect((0, 0), (1, 1), size=(-40, -40)), [text(WHITE, 28, value=CREDITS)])])
    return node('Credits', fill(), [{'type': 'CreditsScreen'}], [title('credits.title'), back_button(), body],
                active=False)


def zindle_screen():
    content = node('Scroll View', rect((0.5, 0.5), (0.5, 0.5), (0, 0), (PANEL_WIDTH, 380)), [image(PANEL)], [
        node('Viewport', fill(), [], [node('Content', fill(), [], [])])])
    return node('Zindle', fill(), [{'type': 'ZindleScreen'}], [
        title('settings.moregames'), back_button(), content,
        button('Twitter', 'zindle.follow', rect((0.5, 0), (0.5, 0), (-140, MARGIN + 60), (260, 90)), size=26),
        button('Facebook', 'zindle.like', rect((0.5, 0), (0.5, 0), (140, MARGIN + 60), (260, 90)), size=26),
    ], active=False)


FILL_HORIZONTAL = 0


def bar(name, r, colour, with_text=True):
    """A progress bar: a shaded track, its coloured fill (cut from the left) and, on the fill, the figure."""
    fill_image = {'type': 'Image', 'fields': {'color': colour, 'raycastTarget': False, 'type': FILLED,
                                              'fillMethod': FILL_HORIZONTAL, 'fillAmount': 0}}
    text_node = [node('Text', fill(), [text(WHITE, 18)])] if with_text else []
    return node(name, r, [image('#00000066', hit=False)], [
        node('Color', fill(), [], [node('Fill', fill(), [fill_image], text_node)])])


def scroll_list(name, r, path, row):
    """A vertical list whose rows are copies of the inactive template `row` under Viewport/Content."""
    content = node('Content', rect((0, 1), (1, 1), size=(0, 0), pivot=(0.5, 1)), [
        {'type': 'VerticalLayoutGroup', 'fields': {'spacing': 6, 'childForceExpandWidth': True,
                                                   'childForceExpandHeight': False, 'childControlWidth': True,
                                                   'childControlHeight': False}},
        {'type': 'ContentSizeFitter', 'fields': {'verticalFit': 2}}], [row])
    viewport = node('Viewport', fill(), [image('#00000001', hit=True), {'type': 'RectMask'}], [content])
    return node(name, r, [{'type': 'ScrollRect', 'fields': {'content': f'{path}/Viewport/Content',
                                                            'viewport': f'{path}/Viewport', 'horizontal': False,
                                                            'vertical': True}}], [viewport])


def mission_row():
    """One mission: icon, name and description, the progress bar, the reward and the complete mark."""
    return node('Item', rect((0, 1), (1, 1), size=(0, 76)), [image(PANEL), {'type': 'LayoutElement',
                                                                            'fields': {'preferredHeight': 76}},
                                                          {'type': 'MissionStub'}], [
        node('Icon', rect((0, 0.5), (0, 0.5), (40, 0), (56, 56)), [image(WHITE, hit=False)]),
        node('Text', rect((0, 0), (1, 1), (10, 10), (-180, -20)), [], [
            node('Name', rect((0, 1), (1, 1), (0, -12), (0, 26)), [text(WHITE, 22, MIDDLE_LEFT)]),
            node('Description', rect((0, 1), (1, 1), (0, -36), (0, 22)), [text('#FFFFFFCC', 16, MIDDLE_LEFT)])]),
        bar('Progress', rect((0, 0), (1, 0), (10, 12), (-180, 16)), ACCENT),
        node('Reward', rect((1, 0.5), (1, 0.5), (-50, 0), (80, 40)), [image(COIN, hit=False)], [
            node('Text', fill(), [text('#24302A', 22)])]),
        node('Complete', rect((1, 1), (1, 1), (-14, -14), (24, 24)), [image('#19B86B', hit=False)], active=False),
    ], active=False)


def rank_row():
    return node('Stub', rect((0, 1), (1, 1), size=(0, 64)), [image(PANEL, hit=False), {'type': 'LayoutElement',
                                                                                    'fields': {'preferredHeight': 64}}], [
        node('Info', fill(), [], [
            node('Badge', rect((0, 0.5), (0, 0.5), (36, 0), (48, 48)), [image(WHITE, hit=False)]),
            node('Name', rect((0, 1), (1, 1), (40, -18), (-120, 28)), [text(WHITE, 22, MIDDLE_LEFT)]),
            node('Goal', rect((0, 0), (1, 0), (40, 16), (-120, 24)), [text('#FFFFFFCC', 18, MIDDLE_LEFT)])]),
        node('Rewards', rect((1, 0.5), (1, 0.5), (-90, 0), (160, 40)), [], [node('Text', fill(), [text(COIN, 18)])]),
        node('Earned', rect((0, 0), (0, 1), (3, 0), (6, 0)), [image(ACCENT, hit=False)], active=False)])


def mission_screen(path='Home/Missions/'):
    """The mission list: the rank with its bar and badge, the bonus on offer, the missions, the ranks' popup.

    `path` is the screen's path from its layout's root, with a trailing '/' ('' when it is the root)."""
    rank_info = node('RankInfo', rect((0.5, 1), (0.5, 1), (0, -(MARGIN + TITLE_HEIGHT + 56)), (PANEL_WIDTH, 80)),
                     [image(PANEL)], [
        node('Badge', rect((0, 0.5), (0, 0.5), (40, 0), (60, 60)), [image(ACCENT, hit=False)]),
        node('Title', rect((0, 1), (1, 1), (40, -20), (-100, 30)), [text(WHITE, 26, MIDDLE_LEFT)]),
        bar('ProgressBar', rect((0, 0), (1, 0), (40, 20), (-100, 22)), ACCENT),
    ])
    view_ranks = button('ViewRanks', 'missions.viewranks',
                        rect((1, 1), (1, 1), (-(MARGIN + 100), -(MARGIN + 40)), (200, 72)), colour=PANEL,
                        text_colour=WHITE, size=26)
    offer = node('Offer', rect((0.5, 1), (0.5, 1), (0, -(MARGIN + TITLE_HEIGHT + 114)), (PANEL_WIDTH, 28)),
                 [text(COIN, 20)], active=False)
    header = node('Header', fill(), [], [title('front.missions'), back_button(), rank_info, view_ranks, offer])
    top = MARGIN + TITLE_HEIGHT + 136
    items = scroll_list('Items', rect((0.5, 0), (0.5, 1), (0, (MARGIN - top) / 2), (PANEL_WIDTH, -(top + MARGIN))),
                        f'{path}Items', mission_row())
    ranks = node('RankPopup', fill(), [{'type': 'PopupDialog'}], [
        node('Shade', fill(), [image('#24302AB3')]),
        node('Dialog', rect((0.5, 0.5), (0.5, 0.5), size=(PANEL_WIDTH, 560)), [image('#24302AF0')], [
            label('Title', 'missions.ranks', WHITE, 40, rect((0.5, 1), (0.5, 1), (0, -40), (PANEL_WIDTH - 40, 56)),
                  fit=True),
            scroll_list('Items', rect((0, 0), (1, 1), (0, 10), (-40, -190)), f'{path}RankPopup/Dialog/Items',
                        rank_row()),
            button('Close', 'common.ok', rect((0.5, 0), (0.5, 0), (0, 50), (220, 64)))])], active=False)
    return node('Missions', fill(), [{'type': 'MissionScreen'}], [header, items, ranks], active=False)


def mission_updates():
    """The overlay after a run: one popup for a completed mission, one for a new rank, each with OK."""
    def popup(name, key, colour):
        return node(name, fill(), [{'type': 'PopupDialog'}], [
            node('Shade', fill(), [image('#24302AB3')]),
            node('Dialog', rect((0.5, 0.5), (0.5, 0.5), size=(PANEL_WIDTH, 380)), [image('#24302AF0')], [
                label('Title', key, colour, 44, rect((0.5, 1), (0.5, 1), (0, -50), (PANEL_WIDTH - 40, 64)), fit=True),
                node('Icon', rect((0.5, 0.5), (0.5, 0.5), (0, 40), (96, 96)), [image(WHITE, hit=False)]),
                node('Description', rect((0.5, 0.5), (0.5, 0.5), (0, -50), (PANEL_WIDTH - 40, 60)), [text(WHITE, 28)]),
                button('OK', 'common.ok', rect((0.5, 0), (0.5, 0), (0, 56), (220, 72)), colour=colour)])],
                    active=False)
    return node('MissionUpdates', fill(), [{'type': 'MissionUpdatesScreen'}], [
        popup('MissionCompletePopup', 'missions.complete', COIN),
        popup('RankUpPopup', 'missions.rankup', ACCENT)], active=False)


def home():
    from reward_screen_layouts import present_screen, prize_wheel_screen
    # The first visit's tap-to-start: a tap anywhere opens the front screen.
    splash = node('Splash', fill(), [{'type': 'SplashScreen'}], [
        node('Back', fill(), [image('#00000000')], [
            label('Label', 'home.taptostart', WHITE, 44, rect((0.5, 0), (0.5, 0), (0, MARGIN + 200), (PANEL_WIDTH, 80)),
                  fit=True)])], active=False)
    lockout = node('Lockout', fill(), [image('#24302AF0'), {'type': 'Button'}], [
        label('Label', 'home.lockout', WHITE, 40, rect((0.5, 0.5), (0.5, 0.5), size=(PANEL_WIDTH, 200)), fit=True)],
                   active=False)
    home_screen = node('Home', fill(), [{'type': 'HomeScreen'}], [
        splash, front(), mission_screen(), settings_screen(), credits_screen(),
        zindle_screen(), present_screen(), lockout], active=False)
    tabs = node('Tabs', rect((0, 0), (1, 0), (0, MARGIN + 50), (-2 * MARGIN, 100)), [], [
        node(n, rect((i / 3, 0), ((i + 1) / 3, 1), size=(-12, 0)), [image(PANEL), {'type': 'Button'}], [
            node('Selected', fill(), [image(ACCENT, hit=False)], active=False),
            label('Label', k, WHITE, 28, rect((0, 0), (1, 1), size=(-12, -8)), fit=True)])
        for i, (n, k) in enumerate((('Costumes', 'mescreen.costumes'), ('Boards', 'mescreen.boards'),
                                     ('Boosts', 'mescreen.boosts')))])
    # The item and shop screens (shop_screen_layouts.py); Back of the tab
    # screens belongs to the Me screen.
    import shop_screen_layouts as shop
    me = node('Me', fill(), [{'type': 'MeScreen'}], [
        shop.costume_screen(), shop.board_screen(), shop.boost_screen(), tabs, back_button()], active=False)
    return node('Main', fill(), [{'type': 'ScreenManagerMain', 'fields': {'defaultOpenTree': [0, 0]}}], [
        home_screen, me, prize_wheel_screen(), social_screen(),
        shop.shop_screen(), shop.pack_screen(), shop.insufficient_funds()])


def social_screen():
    """A shared replay: its details while it loads and once loaded, with Watch and Race."""
    def info_row(name, y):
        return node(name, rect((0, 1), (1, 1), (0, y), (-40, 56)), [], [
            node('Text', fill(), [text(WHITE, 34)])])
    loading = node('Loading', rect((0.5, 0.5), (0.5, 0.5), size=(PANEL_WIDTH, 160)), [], [
        node('Dialog', fill(), [image(PANEL)], [node('Text', rect((0, 0), (1, 1), size=(-40, -20)), [text(WHITE, 32)])])],
                   active=False)
    options = node('Options', rect((0, 0), (1, 0), (0, 70), (-40, 100)), [], [
        button('ViewReplay', 'social.watch', rect((0, 0), (0.5, 1), size=(-16, 0)), colour=COIN),
        button('Challenge', 'social.race', rect((0.5, 0), (1, 1), size=(-16, 0)), colour=KEY)])
    # The shared run's rider and board, drawn by the item preview renderer
    # (their packaged icons where nothing draws).
    previews = [node(name, rect((x, 1), (x, 1), (0, -320), (200, 200)),
                     [{'type': 'RawImage', 'fields': {'raycastTarget': False}}], active=False)
                for name, x in (('Costume', 0.28), ('Board', 0.72))]
    info = node('Info', rect((0.5, 0.5), (0.5, 0.5), (0, -20), (PANEL_WIDTH, 560)), [image(PANEL)], [
        info_row('Distance', -50), info_row('Theme', -115), info_row('Rider', -180)] + previews + [options])
    loaded = node('Loaded', fill(), [], [info], active=False)
    return node('Social', fill(), [{'type': 'SocialScreen'}],
                [title('home.social'), back_button(), loading, loaded, yes_no_dialog()], active=False)


def key_tally(path):
    """The player's keys: the key swatch and the count, at the top of a dialog."""
    return node('Keys', rect((0.5, 1), (0.5, 1), (0, -130), (200, 56)), [], [
        node('Icon', rect((0, 0.5), (0, 0.5), (28, 0), (40, 40)), [image(KEY, hit=False)]),
        node('Text', rect((0, 0), (1, 1), (30, 0), (-60, 0)), [text(WHITE, 36, MIDDLE_LEFT)])])


def revive():
    box = node('Dialog', rect((0.5, 0.5), (0.5, 0.5), size=(PANEL_WIDTH, 560)), [image(PANEL)], [
        label('Title', 'revive.title', WHITE, 48, rect((0.5, 1), (0.5, 1), (0, -56), (PANEL_WIDTH - 40, 70)), fit=True),
        key_tally('Dialog/Keys'),
        node('Countdown', rect((0.5, 0.5), (0.5, 0.5), (0, 40), (140, 140)), [radial(ACCENT)]),
        node('UseKey', rect((0.5, 0), (0.5, 0), (0, 190), (400, 88)), [image(COIN), {'type': 'Button'}], [
            label('Label', 'revive.usekey', '#24302A', 30, rect((0, 0), (1, 1), (-30, 0), (-90, -8)), fit=True),
            node('Price', rect((1, 0.5), (1, 0.5), (-40, 0), (60, 60)), [text('#24302A', 34)])]),
        button('WatchAd', 'revive.watchad', rect((0.5, 0), (0.5, 0), (0, 190), (400, 88)), colour=KEY, size=28),
        button('Skip', 'revive.skip', rect((0.5, 0), (0.5, 0), (0, 70), (300, 72)), colour=PANEL, text_colour=WHITE),
    ])
    return node('Revive', fill(), [{'type': 'ReviveScreen', 'fields': {
        'countdownFill': 'Dialog/Countdown', 'keyTallyTxt': 'Dialog/Keys/Text', 'keyPriceTxt': 'Dialog/UseKey/Price'}}],
                [node('Shade', fill(), [image('#24302A66')]), box], active=False)


def head_start():
    box = node('Dialog', rect((0.5, 0.5), (0.5, 0.5), size=(PANEL_WIDTH, 560)), [image(PANEL), {'type': 'PopupDialog'}], [
        label('Title', 'headstart.title', WHITE, 48, rect((0.5, 1), (0.5, 1), (0, -56), (PANEL_WIDTH - 40, 70)), fit=True),
        key_tally('Dialog/Keys'),
        node('Option', rect((0.5, 0.5), (0.5, 0.5), (0, 40), (PANEL_WIDTH - 40, 120)), [], [
            node('Icon', rect((0, 0.5), (0, 0.5), (70, 0), (96, 96)), [image(WHITE, hit=False)]),
            node('Text', rect((0, 0), (1, 1), (60, 0), (-160, 0)), [text(ACCENT, 40, MIDDLE_LEFT)])]),
        button('UseKey', 'headstart.usekey', rect((0.5, 0), (0.5, 0), (0, 190), (400, 88)), colour=COIN),
        button('WatchAd', 'headstart.watchad', rect((0.5, 0), (0.5, 0), (0, 190), (400, 88)), colour=KEY, size=28),
        button('NoThanks', 'common.nothanks', rect((0.5, 0), (0.5, 0), (0, 70), (300, 72)), colour=PANEL,
               text_colour=WHITE),
    ], active=False)
    return node('HeadStart', fill(), [{'type': 'CanvasGroup'}, {'type': 'HeadStartDialog', 'fields': {
        'keyTallyTxt': 'Dialog/Keys/Text', 'headStartTxt': 'Dialog/Option/Text', 'headStartIcon': 'Dialog/Option/Icon',
        'dialog': 'Dialog'}}], [node('Shade', fill(), [image('#24302A66')]), box], active=False)


def crash():
    return node('Crash', fill(), [{'type': 'CrashScreen'}], [
        node('Skip', fill(), [image('#00000000'), {'type': 'Button'}], [
            label('Label', 'crash.skip', WHITE, 34, rect((0.5, 0), (0.5, 0), (0, MARGIN + 60), (PANEL_WIDTH, 60)),
                  fit=True)])], active=False)


def age_entry():
    """The age gate's popup: the age in large digits over a slider, a note and Done (shown from 1 up).

    Its texts are written by the popup itself when it opens."""
    content = node('Content', rect((0.5, 0.5), (0.5, 0.5), (0, 10), (PANEL_WIDTH - 40, 250)), [], [
        node('Text', rect((0.5, 1), (0.5, 1), (0, -45), (220, 90)), [text(ACCENT, 72)]),
        node('Slider', rect((0, 0.5), (1, 0.5), (0, -10), (-60, 44)),
             [image('#FFFFFF40'), {'type': 'Slider', 'fields': {'handleRect': 'Dialog/Content/Slider/Handle',
                                                          'minValue': 0, 'maxValue': 100, 'wholeNumbers': False}}], [
                 node('Handle', rect((0, 0), (0, 1), size=(44, 0)), [image(ACCENT)])]),
        node('Text2', rect((0, 0), (1, 0), (0, 35), (0, 70)),
             [{'type': 'Text', 'fields': {'text': '', 'font': FONT, 'fontSize': 22, 'alignment': MIDDLE_CENTER,
                                          'color': WHITE, 'raycastTarget': False, 'resizeTextForBestFit': True,
                                          'resizeTextMinSize': 12, 'resizeTextMaxSize': 22}}]),
    ])
    done = node('0', rect((0.5, 0.5), (0.5, 0.5), size=(300, 84)), [image(COIN), {'type': 'Button'}], [
        node('Text', rect((0, 0), (1, 1), size=(-16, -8)), [text('#24302A', 34)])], active=False)
    dialog = node('Dialog', rect((0.5, 0.5), (0.5, 0.5), size=(PANEL_WIDTH, 520)), [image(PANEL)], [
        node('Header', rect((0, 1), (1, 1), (0, -55), (-40, 80)), [], [node('Text', fill(), [text(WHITE, 44)])]),
        content,
        node('Options', rect((0, 0), (1, 0), (0, 75), (-40, 100)), [], [done]),
    ])
    # Awake registers the popup and hides it; showing it shows the dimmer and the dialog.
    return node('AgeEntry', fill(), [{'type': 'AgeEntry'}, {'type': 'PopupDialog'}], [
        node('ScreenDimmer', fill(), [image('#24302AB3')]), dialog])


# The fields of each component type that name another object of the tree.
REFERENCES = {
    'UICoins': ('UIText',), 'UIKeys': ('UIText',), 'PauseScreen': ('countdownTxt',), 'UIDistance': ('text',),
    'UISpeed': ('text',), 'TweenSet': ('tweens',), 'HUDScreen': ('blackbars',), 'ReviveScreen': ('countdownFill', 'keyTallyTxt', 'keyPriceTxt'),
    'ScrollRect': ('content', 'viewport'),
    'HeadStartDialog': ('keyTallyTxt', 'headStartTxt', 'headStartIcon', 'dialog'), 'UISpeedGuage': ('fill', 'speed'), 'UIPowerupTimer': ('radial',), 'Toggle': ('graphic',), 'Slider': ('handleRect', 'fillRect'),
    'ScrollRect': ('content', 'viewport'),
}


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
            for field in REFERENCES.get(c['type'], ()):
                value = c.get('fields', {}).get(field)
                for target in value if isinstance(value, list) else [value]:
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
    from ui_framework_layouts import REFERENCES as FRAMEWORK_REFERENCES, decorate
    for kind, fields in FRAMEWORK_REFERENCES.items():
        REFERENCES[kind] = tuple(REFERENCES.get(kind, ())) + tuple(fields)
    for name, build in (('HUD', hud), ('GameOver', game_over), ('Pause', pause),
                        ('Home', home), ('Revive', revive), ('HeadStart', head_start), ('Crash', crash),
                        ('AgeEntry', age_entry), ('MissionUpdates', mission_updates),
                        ('Missions', lambda: mission_screen(''))) + REPLAY_LAYOUTS:
        tree = decorate(name, build())
        check(tree, keys, f'{name}: ')
        (folder / f'{name}.json').write_text(json.dumps(tree, indent=1) + '\n')


if __name__ == '__main__':
    main()
