#!/usr/bin/env python3
"""Keeps the published course and prop rules for the replays recorded with them.

A replay stores the MD5 rules hash of the course and prop rules it was played
with; the game finds an older text by that hash among the text files of the
resource root's "Rules" folder. Run this before changing a published "rules"
or "prop_rules": it copies each current text there as <name>_<hash>.txt unless
a file with the same hash is already kept.

Usage: tools/content/archive_rules.py [content folder]
"""
import hashlib
import pathlib
import sys


def text_hash(data: bytes) -> str:
    if data.startswith(b'\xef\xbb\xbf'):
        data = data[3:]
    return hashlib.md5(data).hexdigest()


def main() -> int:
    repo = pathlib.Path(__file__).resolve().parents[2]
    content = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else repo / 'content'
    root = (content / 'ResourceRoot.txt').read_text(encoding='utf-8-sig').strip()
    game = content / root
    archive = game / 'Rules'
    archive.mkdir(exist_ok=True)
    kept = {text_hash(p.read_bytes()) for p in archive.iterdir() if p.is_file()}
    for name in ('rules', 'prop_rules'):
        source = game / f'{name}.txt'
        data = source.read_bytes()
        digest = text_hash(data)
        if digest in kept:
            print(f'{name}: {digest} already kept')
            continue
        target = archive / f'{name}_{digest}.txt'
        target.write_bytes(data)
        kept.add(digest)
        print(f'{name}: kept as {target.relative_to(content)}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
