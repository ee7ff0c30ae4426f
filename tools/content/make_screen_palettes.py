#!/usr/bin/env python3
"""Makes the game screens' colour palettes (Korvan/UIPalettes/<name>.json).

The screens' colours follow the course: warm sunset oranges of the first
theme for accents, the pale sky for panels, a deep asphalt for text and
shadows. Each palette is {"colors": [{"ID": ..., "color": [r, g, b, a]}]};
a graphic names an entry as "<palette>.<ID>".

Usage: tools/content/make_screen_palettes.py [content folder]
"""
import json
import pathlib
import sys


def hex_rgba(code: str, alpha: float = 1.0):
    code = code.lstrip('#')
    return [round(int(code[i:i + 2], 16) / 255.0, 4) for i in (0, 2, 4)] + [alpha]


PALETTES = {
    'Main': [
        ('Accent', hex_rgba('#F2B279')),
        ('AccentDark', hex_rgba('#D9733F')),
        ('Panel', hex_rgba('#FFF4E0', 0.92)),
        ('PanelShade', hex_rgba('#24302A', 0.55)),
        ('Text', hex_rgba('#24302A')),
        ('TextLight', hex_rgba('#FFFFFF')),
        ('Coin', hex_rgba('#FFD23F')),
        ('Key', hex_rgba('#7FB2E5')),
        ('Warning', hex_rgba('#E5484D')),
    ],
    'HUD': [
        ('Counter', hex_rgba('#FFFFFF')),
        ('CounterShadow', hex_rgba('#24302A', 0.6)),
        ('Combo', hex_rgba('#FFD23F')),
        ('MaxCombo', hex_rgba('#E5484D')),
        ('GaugeFill', hex_rgba('#F2B279')),
        ('GaugeBack', hex_rgba('#24302A', 0.4)),
    ],
}


def main() -> None:
    content = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2] / 'content'
    folder = content / 'Korvan' / 'UIPalettes'
    folder.mkdir(parents=True, exist_ok=True)
    for name, colours in PALETTES.items():
        doc = {'colors': [{'ID': cid, 'color': rgba} for cid, rgba in colours]}
        (folder / f'{name}.json').write_text(json.dumps(doc, indent=2) + '\n')


if __name__ == '__main__':
    main()
