"""The UI framework's small pieces placed in the screens' layouts.

make_screen_layouts.py builds each layout's tree and hands it to `decorate`,
which adds, without moving what is there:
- palette colours: every image or text drawn in a palette colour carries a
  UIPaletteGraphic naming that palette entry, so the palettes
  (Korvan/UIPalettes) colour the screens;
- safe-area margins: the HUD's corner widgets follow the device's insets
  (DeviceMarginElement on each widget, moved by the game canvas's DeviceMargin);
- the front screen's stats ticker strip, gift timer and present indicator;
- the maker's page's gamepad-scrolled list (ZindleScrollRect, ScrollToSelected),
  the Me tabs' grid (DynamicGridLayout), the front logo's wide-screen scale
  (AspectRatioScaler), the restore button's dimming (DimButtonHierarchy),
  the item pickers' carousels (DragInputZone; their rows' spacing tool,
  ObjectSpacer), the splash's blinking prompt (BlinkObject), the HUD's self-hiding notes
  (TimedDisableOnEnable), the powerup buttons' colour swing
  (ImageColourCycle), the screen recorder's marker (RecordingIndicator) and
  the HUD's developer readout (UIDebug, FPSCounter).
"""

FONT = 'Common/Fonts/DejaVuSans-Bold.ttf'
MARGIN = 24
WHITE = '#FFFFFF'
PANEL = '#24302A8C'

# Colours of the layouts and the palette entries they stand for.
PALETTE_KEYS = {
    '#24302A8C': 'Main.PanelShade',
    '#F2B279': 'Main.Accent',
    '#FFD23F': 'Main.Coin',
    '#7FB2E5': 'Main.Key',
}
# HUD widgets whose colour is the HUD palette's (path from the root: key).
HUD_KEYS = {
    'Coins/Value': 'HUD.Counter',
    'Keys/Value': 'HUD.Counter',
    'Distance': 'HUD.Counter',
    'Speed': 'HUD.Counter',
    'SpeedGauge/Fill': 'HUD.GaugeFill',
}

EDGES_ALL = 15  # DeviceMargin::Edge Left | Bottom | Right | Top


def _rect(anchor_min, anchor_max, pos=(0, 0), size=(0, 0), pivot=(0.5, 0.5)):
    return {'type': 'RectTransform', 'fields': {
        'anchorMin': list(anchor_min), 'anchorMax': list(anchor_max),
        'anchoredPosition': list(pos), 'sizeDelta': list(size), 'pivot': list(pivot)}}


def _node(name, rect, components=(), children=(), active=True):
    n = {'name': name, 'components': [rect] + list(components), 'children': list(children)}
    if not active:
        n['active'] = False
    return n


def _text(colour, size, align=4):
    return {'type': 'Text', 'fields': {'text': '', 'font': FONT, 'fontSize': size, 'alignment': align,
                                       'color': colour, 'raycastTarget': False}}


def _child(tree, path):
    n = tree
    for name in path.split('/'):
        n = next((c for c in n['children'] if c['name'] == name), None)
        if n is None:
            raise SystemExit(f'{tree["name"]}: no object {path} to decorate')
    return n


def _add(n, component):
    if not any(c['type'] == component['type'] for c in n['components']):
        n['components'].append(component)


def _palette(tree, keys_by_path):
    def walk(n, path):
        if n.pop('_own_colour', False):
            # Another component owns this colour (it would undo the palette's).
            for child in n['children']:
                walk(child, f'{path}/{child["name"]}' if path else child['name'])
            return
        key = keys_by_path.get(path)
        if key is None:
            for c in n['components']:
                if c['type'] in ('Image', 'Text'):
                    key = PALETTE_KEYS.get(str(c.get('fields', {}).get('color', '')).upper())
                    if key:
                        break
        if key:
            _add(n, {'type': 'UIPaletteGraphic', 'fields': {'key': key}})
        for child in n['children']:
            walk(child, f'{path}/{child["name"]}' if path else child['name'])

    walk(tree, '')


def _hud(tree):
    # (The game scene's canvas carries the DeviceMargin that moves them.)
    for name in ('Coins', 'Keys', 'Pause', 'CrashEffect', 'Powerups', 'SpeedGauge'):
        _add(_child(tree, name), {'type': 'DeviceMarginElement', 'fields': {'constraints': EDGES_ALL}})
    # The replay controller's notes hide themselves after a while.
    feedback = _child(tree, 'Feedback')
    feedback.pop('active', None)
    note = _child(tree, 'Feedback/Text')
    note['active'] = False
    _add(note, {'type': 'TimedDisableOnEnable', 'fields': {'delay': 3}})
    # The powerup buttons swing between their colour and white.
    for slot in _child(tree, 'Powerups')['children']:
        button = _child(slot, 'Activate')
        colour = next(c for c in button['components'] if c['type'] == 'Image')['fields']['color']
        _add(button, {'type': 'ImageColourCycle', 'fields': {'colorStart': colour, 'colorEnd': WHITE,
                                                             'duration': 0.5, 'applyAlpha': True}})
    # The screen recorder's marker, under the pause button: it hides itself
    # when the HUD is made; the HUD shows it while the recorder runs.
    tree['children'].append(_node('Recording', _rect((1, 1), (1, 1), (-(MARGIN + 60), -(MARGIN + 112)), (120, 36)),
                                  [{'type': 'Image', 'fields': {'color': PANEL, 'raycastTarget': False}},
                                   {'type': 'RecordingIndicator'},
                                   {'type': 'DeviceMarginElement', 'fields': {'constraints': EDGES_ALL}}], [
        _node('Dot', _rect((0, 0.5), (0, 0.5), (20, 0), (18, 18)),
              [{'type': 'Image', 'fields': {'color': '#E5484D', 'raycastTarget': False}}]),
        _node('Text', _rect((0, 0), (1, 1), (18, 0), (-36, 0)), [dict(_text(WHITE, 22), fields=dict(
            _text(WHITE, 22)['fields'], text='REC'))])]))
    # The developer's readout (debug builds show it).
    lines = [_node(n, _rect((0, 1), (1, 1), (0, -14 - 28 * i), (0, 28)), [_text(WHITE, 20, 3)])
             for i, n in enumerate(('Speed', 'Slope', 'Seed', 'Section', 'FPS'))]
    lines[-1]['components'].append({'type': 'FPSCounter', 'fields': {'updateInterval': 0.5}})
    tree['children'].append(_node('Debug', _rect((1, 0.5), (1, 0.5), (-(MARGIN + 140), -40), (280, 140)),
                                  [{'type': 'UIDebug', 'fields': {
                                      'speedFactor': 'Debug/Speed', 'slope': 'Debug/Slope', 'seed': 'Debug/Seed',
                                      'sectionName': 'Debug/Section'}},
                                   {'type': 'DeviceMarginElement', 'fields': {'constraints': EDGES_ALL}}], lines))


def _home(tree):
    home = _child(tree, 'Home')
    front = _child(home, 'Front')
    # The player's lifetime statistics scroll under the logo.
    ticker = _node('StatsTicker', _rect((0, 1), (1, 1), (0, -(MARGIN + 172)), (-2 * MARGIN, 40)),
                   [{'type': 'Image', 'fields': {'color': PANEL, 'raycastTarget': False}},
                    {'type': 'RectMask'},
                    {'type': 'StatsTicker', 'fields': {'spacing': 40, 'speed': 80}}], [
        # Each text is as wide as what it says, so the next one follows it.
        _node('NameText', _rect((0, 0.5), (0, 0.5), (0, 0), (240, 40), pivot=(0, 0.5)),
              [dict(_text('#F2B279', 24, 3), fields=dict(_text('#F2B279', 24, 3)['fields'],
                                                        horizontalOverflow=1)),
               {'type': 'ContentSizeFitter', 'fields': {'horizontalFit': 2}}]),
        _node('ValueText', _rect((0, 0.5), (0, 0.5), (0, 0), (240, 40), pivot=(0, 0.5)),
              [dict(_text(WHITE, 24, 3), fields=dict(_text(WHITE, 24, 3)['fields'], horizontalOverflow=1)),
               {'type': 'ContentSizeFitter', 'fields': {'horizontalFit': 2}}]),
    ])
    # The next timed present: its count-down, and the indicator once one waits.
    gift = _node('GiftTimer', _rect((0, 1), (0, 1), (MARGIN + 110, -(MARGIN + 226)), (220, 44)),
                 [{'type': 'UIGiftTimer', 'fields': {'text': 'Home/Front/GiftTimer/Offset/Text',
                                                     'data': 'Home/Front/GiftTimer/Offset'}}], [
        _node('Offset', _rect((0, 0), (1, 1)), [{'type': 'Image', 'fields': {'color': PANEL, 'raycastTarget': False}}],
              [_node('Text', _rect((0, 0), (1, 1)), [_text(WHITE, 26)])], active=False)])
    present = _node('PresentIndicator', _rect((0, 1), (0, 1), (MARGIN + 110, -(MARGIN + 226)), (220, 44)),
                    [{'type': 'Image', 'fields': {'color': '#FFD23F', 'raycastTarget': True}}, {'type': 'Button'}], [
        _node('Label', _rect((0, 0), (1, 1)), [_text('#24302A', 24),
                                               {'type': 'TranslationText', 'fields': {'key': 'home.present'}}])],
                    active=False)
    front['children'] += [ticker, gift, present]
    next(c for c in home['components'] if c['type'] == 'HomeScreen').setdefault('fields', {})['present'] = \
        'Home/Front/PresentIndicator'
    _add(_child(front, 'Logo'), {'type': 'AspectRatioScaler', 'fields': {'minimumScale': 1, 'maximumScale': 1.15}})
    # The splash's prompt blinks.
    _add(_child(home, 'Splash/Back'), {'type': 'BlinkObject', 'fields': {
        'objectToBlink': 'Home/Splash/Back/Label', 'rate': 0.6}})
    # The maker's page scrolls its list by touch, stick and pad, and keeps
    # the selected entry in view.
    view = _child(home, 'Zindle/Scroll View')
    # The maker's other games, one entry each (named by the screen's game codes).
    content = _child(view, 'Viewport/Content')
    content['components'][0] = _rect((0, 1), (1, 1), (0, 0), (0, 3 * 150), pivot=(0.5, 1))
    content['children'] = [
        _node(code, _rect((0, 1), (1, 1), (0, -75 - 150 * i), (-40, 130)),
              [{'type': 'Image', 'fields': {'color': '#F2B279', 'raycastTarget': True}}, {'type': 'Button'}], [
            _node('Label', _rect((0, 0), (1, 1)), [_text('#24302A', 34),
                                                   {'type': 'TranslationText', 'fields': {'key': f'zindle.game.{code.lower()}'}}])])
        for i, code in enumerate(('ZR', 'SK', 'PB'))]
    _add(view, {'type': 'ZindleScrollRect', 'fields': {
        'content': 'Home/Zindle/Scroll View/Viewport/Content', 'viewport': 'Home/Zindle/Scroll View/Viewport',
        'horizontal': False, 'vertical': True}})
    _add(view, {'type': 'ScrollToSelected', 'fields': {'scrollSpeed': 10}})
    _add(_child(view, 'Viewport'), {'type': 'RectMask'})
    # The restore button darkens while a restore runs.
    restore = _child(home, 'Settings/Grid/RestorePurchases')
    restore['_own_colour'] = True
    _child(restore, 'Label')['_own_colour'] = True
    _add(restore, {'type': 'DimButtonHierarchy', 'fields': {
        'images': ['Home/Settings/Grid/RestorePurchases', 'Home/Settings/Grid/RestorePurchases/Label']}})
    # Each picker's carousels step by a drag along their row (about 120
    # pixels a step) and by taps on the row's outer thirds; a tap on its
    # middle third focuses the part (the name is no button of its own).
    for screen in ('Costumes', 'Boards'):
        controls = _child(tree, f'Me/{screen}/Selection/Controls')
        # The rows stand one under the other, a row's height apart: the
        # editing tool that spaces them switches itself off in the game.
        _add(controls, {'type': 'ObjectSpacer', 'fields': {'spacing': 64, 'direction': 5, 'useWorldUp': False}})
        for row in controls['children']:
            next(c for c in row['components'] if c['type'] == 'Image')['fields']['raycastTarget'] = True
            name = _child(row, 'Label')
            name['components'] = [c for c in name['components'] if c['type'] not in ('Image', 'Button')]
            _add(row, {'type': 'DragInputZone', 'fields': {
                'cycleAxis': 0, 'incrementSize': 60, 'velocityDampTime': 0.15, 'incrementSettleTime': 0.12,
                'tapNavigation': True, 'reverseInput': False}})
    # The Me tabs share their row as a grid of three.
    _add(_child(tree, 'Me/Tabs'), {'type': 'DynamicGridLayout', 'fields': {
        'constraint': 0, 'constraintCount': 3, 'spacing': [12, 0]}})


def _pack_tiles(tree):
    """The pack screen's tiles share its row as square cells."""
    _add(_child(tree, 'PackScreen/Tiles'), {'type': 'DynamicGridLayoutGroup', 'fields': {
        'constraint': 2, 'constraintCount': 1, 'spacing': [16, 0], 'childAlignment': 4,
        'forceExpandWidth': True, 'forceExpandHeight': True, 'equilateralize': True, 'orientationConstraint': 0}})


def _previews(tree):
    """The pickers' previews widen with the screen (up to 1.4 times as wide
    as tall) and show their square picture undistorted."""
    for screen in ('Costumes', 'Boards'):
        render = _child(tree, f'Me/{screen}/Preview/Render')
        _add(render, {'type': 'AspectRatioFitter', 'fields': {'aspectMode': 2, 'aspectRatio': 1}})
        _add(render, {'type': 'AspectRatioFitterScaler', 'fields': {'minimumScale': 1, 'maximumScale': 1.4}})
        _add(render, {'type': 'RawImagePreserveAspect'})


def _present_box(tree):
    """The present box opens with its animation: the lid pops off with a
    sound, the sparkles go, a coin present's coins fly out of the open box
    into the coin counter (the screen sets how many), and the clip's end
    gives the box its open look and tells the present screen."""
    box = _child(tree, 'Home/Present/Box')
    at = next(i for i, c in enumerate(box['components']) if c['type'] == 'PresentController')
    box['components'][at:at] = [
        # In real time, as the box's opening always ran.
        {'type': 'Animator', 'fields': {'controller': 'Korvan/Animation/Controllers/Present', 'updateMode': 1}},
        {'type': 'AE_PlaySound', 'fields': {'sound': 7}},  # UI_WooshOut
        {'type': 'AE_DisableObject', 'fields': {'theObject': 'Home/Present/Box/Sparkles', 'self': False}},
        {'type': 'AE_CallEvent'},
        {'type': 'AE_CoinBling', 'fields': {'blingPos': 'Home/Present/Box', 'reward': 0}},
        {'type': 'AE_SendMessage', 'fields': {'reciever': 'Home/Present', 'message': 'OnClicked'}},
    ]


def _home_screens(tree):
    _home(tree)
    _pack_tiles(tree)
    _previews(tree)
    _present_box(tree)


DECORATIONS = {'HUD': _hud, 'Home': _home_screens}

# Reference fields the decorations add (checked like the layouts' own).
REFERENCES = {
    'UIDebug': ('speedFactor', 'slope', 'seed', 'sectionName'),
    'UIGiftTimer': ('text', 'data'),
    'HomeScreen': ('present',),
    'BlinkObject': ('objectToBlink',),
    'ZindleScrollRect': ('content', 'viewport'),
    'DimButtonHierarchy': ('images',),
    'AE_DisableObject': ('theObject',),
    'AE_CoinBling': ('blingPos',),
    'AE_SendMessage': ('reciever',),
}


def decorate(name, tree):
    if name in DECORATIONS:
        DECORATIONS[name](tree)
    _palette(tree, HUD_KEYS if name == 'HUD' else {})
    return tree
