"""The layouts of the replay viewer and of photo mode, made with the shared
helpers of make_screen_layouts.py (which writes and checks them with the rest).
"""
from make_screen_layouts import (ACCENT, MARGIN, PANEL, WHITE, fill, image, label, node, rect, text)

DARK = '#24302A'


def button(name, key, r, colour=ACCENT, label_colour=DARK, active=True):
    return node(name, r, [image(colour), {'type': 'Button'}],
                [label('Label', key, label_colour, 30, fill(), fit=True)], active=active)


def replay():
    """Over a watched run: the replay note, skip, the photo button and the feedback line."""
    return node('Replay', fill(), [{'type': 'ReplayScreen'}], [
        label('Title', 'ghosts.replay', WHITE, 40, rect((0, 1), (0, 1), (MARGIN + 120, -(MARGIN + 32)), (240, 64))),
        button('Screenshot', 'replay.photo', rect((1, 1), (1, 1), (-(MARGIN + 100), -(MARGIN + 40)), (200, 80)),
               PANEL, WHITE),
        node('Buttons', rect((1, 0), (1, 0), (-(MARGIN + 120), MARGIN + 50), (240, 100)), [], [
            button('Skip', 'replay.skip', fill())]),
        node('Feedback', rect((0.5, 0), (0.5, 0), (0, MARGIN + 140), (800, 48)), [], [
            node('Text', fill(), [text(WHITE, 30)])], active=False),
    ], active=False)


def screenshot():
    """Photo mode: the live square preview (the photo camera draws into "Rect"), the picture taken, take / share / discard and back."""
    preview = node('Rect', rect((0.5, 0.5), (0.5, 0.5), (0, 40), (520, 520)), [], [
        node('Flash', fill(), [], [
            node('Picture', fill(), [{'type': 'RawImage', 'fields': {'raycastTarget': False}}])], active=False),
    ])
    buttons = node('Buttons', rect((0.5, 0), (0.5, 0), (0, MARGIN + 50), (560, 100)), [], [
        button('Camera', 'replay.photo', rect((0.5, 0.5), (0.5, 0.5), size=(260, 100))),
        button('Share', 'screenshot.share', rect((0, 0), (0.5, 1), size=(-12, 0)), active=False),
        button('Discard', 'screenshot.discard', rect((0.5, 0), (1, 1), size=(-12, 0)), PANEL, WHITE, active=False),
    ])
    # Held, the frozen run creeps forward in slow motion.
    slow = button('Slow', 'screenshot.slow', rect((1, 0), (1, 0), (-(MARGIN + 100), MARGIN + 50), (200, 100)),
                  PANEL, WHITE)
    slow['components'].append({'type': 'TimeControlButton', 'fields': {'direction': 0}})
    return node('Screenshot', fill(), [{'type': 'ScreenshotScreen', 'fields': {'followRate': 1}}], [
        preview,
        buttons,
        button('Back', 'screenshot.back', rect((0, 1), (0, 1), (MARGIN + 100, -(MARGIN + 40)), (200, 80)),
               PANEL, WHITE),
        slow,
    ], active=False)


LAYOUTS = (('Replay', replay), ('Screenshot', screenshot))
