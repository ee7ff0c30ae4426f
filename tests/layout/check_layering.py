#!/usr/bin/env python3
"""One-way includes between the game's folders under src/.

Each folder may include itself and the folders listed for it here; anything
else is a layering fault. core sits below every subsystem, flow above them all
(only the executable includes it)."""
import pathlib
import re
import sys

ALLOWED = {
    "engine": set(),
    "platform": {"engine"},
    "core": {"engine", "platform"},
    "course": {"core", "engine", "platform"},
    "rider": {"core", "course", "engine", "platform"},
    "ui": {"core", "course", "engine", "platform"},
    "world": {"core", "course", "engine", "platform", "rider", "ui"},
    "shop": {"core", "course", "engine", "platform", "rider", "ui"},
    "missions": {"core", "engine", "platform", "ui"},
    "online": {"core", "engine", "platform", "ui"},
    "replay": {"core", "course", "engine", "platform", "rider", "world"},
    "screens": {"core", "course", "engine", "platform", "rider", "ui", "world",
                "shop", "missions", "online", "replay"},
    "script": set(),
    "flow": {"core", "course", "engine", "platform", "rider", "ui", "world",
             "shop", "missions", "online", "replay", "screens", "script"},
    "app": {"core", "engine", "platform", "flow"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/')


def main(src: pathlib.Path) -> int:
    faults = []
    folders = sorted(p.name for p in src.iterdir() if p.is_dir())
    for folder in folders:
        if folder not in ALLOWED:
            faults.append(f"src/{folder}: a folder the layering check does not know (add it to ALLOWED)")
            continue
        for path in sorted((src / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp", ".inc"):
                continue
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = match.group(1)
                if target == folder or target not in folders:
                    continue
                if target not in ALLOWED[folder]:
                    faults.append(f"{path.relative_to(src.parent)}:{number}: {folder} may not include {target}")
    for fault in faults:
        print(fault)
    print(f"layering: {len(folders)} folders checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
