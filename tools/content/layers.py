"""The game's physics layer numbers, read from the one table the code ships
(src/core/Layers.h), so the templates and the code never disagree.

    from layers import LAYERS
    LAYERS["KORVAN"]  # 20
"""

import os
import re

HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "core", "Layers.h")


def read_layers(path=HEADER):
    table = {}
    with open(path, encoding="utf-8") as fh:
        for line in fh:
            m = re.match(r"\s*static constexpr int ([A-Z_]+) = (\d+);", line)
            if m:
                table[m.group(1)] = int(m.group(2))
    if not table:
        raise SystemExit("no layer numbers in " + path)
    return table


LAYERS = read_layers()
