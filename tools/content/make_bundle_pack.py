#!/usr/bin/env python3
"""Writes the bundle pack the game ships (content/Korvan/Bundles/android.pack):
the bytes of the bundle files the local server's sample list names
(tools/server/sample/bundles/files, in list order), one after the other with
no header. The bundle cache fills its folder from it before it downloads;
a slice whose MD5 is not its list item's is not taken.

    python3 tools/content/make_bundle_pack.py [content folder]
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# The sample list's items, in its order (tools/server/make_sample.sh).
FILES = ["hello.txt"]


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "content")
    source = os.path.join(HERE, "..", "server", "sample", "bundles", "files")
    out = os.path.join(content, "Korvan", "Bundles")
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "android.pack"), "wb") as pack:
        for name in FILES:
            with open(os.path.join(source, name), "rb") as f:
                pack.write(f.read())


if __name__ == "__main__":
    main()
