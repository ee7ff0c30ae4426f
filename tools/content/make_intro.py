#!/usr/bin/env python3
"""Writes the intro cut-scene's template (content/Korvan/introRoot.json):
the intro object (inactive) with its sequence of takes, each a camera with
the actors it films - the street from above, the equipped board standing on
its wheels, the rider standing on it. The intro street (a section template)
and the actors' dressing are added when the game builds the intro from it."""
import json
import math
import os
import sys

STREET_ORIGIN = (-400.0, 0.0, 0.0)


def look_euler(eye, look):
    """Euler degrees (x pitch down, y yaw) of a camera at `eye` facing `look`."""
    d = [look[i] - eye[i] for i in range(3)]
    yaw = math.degrees(math.atan2(d[0], d[2]))
    pitch = -math.degrees(math.atan2(d[1], math.hypot(d[0], d[2])))
    return [round(pitch, 4), round(yaw, 4), 0.0]


def node(name, components=(), children=(), position=(0.0, 0.0, 0.0), rotation=None, active=True):
    t = {'position': list(position)}
    if rotation is not None:
        t['rotation'] = rotation
    n = {'name': name, 'transform': t, 'components': list(components), 'children': list(children)}
    if not active:
        n['active'] = False
    return n


def take(name, eye, look, fov, actors=()):
    target = [STREET_ORIGIN[i] + look[i] for i in range(3)]
    camera = node('Camera', [{'type': 'Camera', 'fields': {
        # Drawn over the run's cameras while the take is shown.
        'depth': 10.0, 'fieldOfView': fov, 'farClipPlane': 400.0, 'clearFlags': 2,
        'backgroundColor': [0.56, 0.74, 0.92, 1.0]}}], position=eye, rotation=look_euler(eye, target))
    return node(name, [], [camera] + list(actors), active=False)


def shot(at, with_rider, flip_board):
    children = [node('Board', [{'type': 'IntroBoard', 'fields': {'flipBoard': flip_board}}])]
    if with_rider:
        children.append(node('Rider', [{'type': 'IntroRider', 'fields': {'delay': 0.1}}]))
    pos = [STREET_ORIGIN[i] + at[i] for i in range(3)]
    return node('Shot', [{'type': 'IntroShot'}], children, position=pos)


def intro_root():
    takes = [
        take('Take_Street', (-392.0, 9.0, -6.0), (0.0, 0.0, 18.0), 50.0),
        take('Take_Board', (-398.6, 0.6, 4.4), (0.0, 0.1, 6.0), 35.0, [shot((0.0, 0.0, 6.0), False, True)]),
        take('Take_Rider', (-397.0, 1.6, 11.0), (0.0, 1.2, 8.0), 40.0, [shot((0.0, 0.0, 8.0), True, False)]),
    ]
    # No take turns the main light: the course's sections are baked against
    # that light while the intro plays.
    sequence = {'type': 'IntroSequence', 'fields': {'startDelay': 1.0, 'takes': [
        {'takeParent': 'Take_Street', 'duration': 1.5, 'flipMainLight': False},
        {'takeParent': 'Take_Board', 'duration': 1.0, 'flipMainLight': False},
        {'takeParent': 'Take_Rider', 'duration': 1.5, 'flipMainLight': False},
    ]}}
    return node('introRoot', [sequence], takes, active=False)


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..', 'content')
    with open(os.path.join(content, 'Korvan', 'introRoot.json'), 'w') as f:
        json.dump(intro_root(), f, indent=1)
        f.write('\n')


if __name__ == '__main__':
    main()
