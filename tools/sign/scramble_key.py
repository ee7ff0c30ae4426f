#!/usr/bin/env python3
"""Prints the stored form of an RSA public key for src/online/ZindleKey.cpp.

The game keeps its signature-checking key as a one-byte public exponent and a
512-byte table: a random 256-byte mask followed by the 2048-bit modulus XOR
that mask, so the modulus never appears whole in the binary.

    scramble_key.py public.pem > table.txt

The key must be 2048-bit RSA with a public exponent below 256 (make one with
`korvan_sign --generate-key private.pem public.pem`).
"""
import os
import re
import subprocess
import sys


def read_key(path):
    out = subprocess.run(
        ["openssl", "rsa", "-pubin", "-in", path, "-noout", "-text"],
        check=True, capture_output=True, text=True).stdout
    mod = re.search(r"Modulus:\s*((?:[0-9a-f]{2}:?\s*)+)", out, re.S)
    exp = re.search(r"Exponent:\s*(\d+)", out)
    if not mod or not exp:
        sys.exit("not an RSA public key: " + path)
    modulus = bytes.fromhex(re.sub(r"[^0-9a-f]", "", mod.group(1)))
    if len(modulus) == 257 and modulus[0] == 0:
        modulus = modulus[1:]
    exponent = int(exp.group(1))
    if len(modulus) != 256:
        sys.exit("the key must be 2048-bit RSA")
    if not 1 < exponent < 256:
        sys.exit("the public exponent must fit in one byte")
    return exponent, modulus


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    exponent, modulus = read_key(sys.argv[1])
    mask = os.urandom(256)
    table = mask + bytes(m ^ k for m, k in zip(modulus, mask))
    print("const uint8_t ZindleKey::E = 0x%02X;" % exponent)
    print("const std::array<uint8_t, 512> ZindleKey::N = {")
    for i in range(0, len(table), 16):
        print("    " + ", ".join("0x%02X" % b for b in table[i:i + 16]) + ",")
    print("};")


if __name__ == "__main__":
    main()
