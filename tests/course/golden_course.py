#!/usr/bin/env python3
"""Reference course of the course builder over the shipped course rules.

An independent model of the builder's draw order on the course generator:
the axiom's production when the builder is made, one Next() as the start
section's seed, then per added section the expansion's draws up to the next
terminal and one Next() as that section's seed. Parses content/Korvan/rules.txt
itself and reuses the generator and expansion model of golden_expansion.py.
Prints C++ rows {name, reversed, mode, seed} for the cases below.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import golden_expansion as g  # noqa: E402

RULES_PATH = os.path.join(os.path.dirname(__file__), "..", "..", "content", "Korvan", "rules.txt")


def parse(path):
    rules, states, modes = {}, {}, {}
    current = None

    def bit(table, label):
        if label not in table:
            table[label] = 1 << (len(table) % 32)
        return table[label]

    for raw in open(path, encoding="utf-8"):
        line = raw.rstrip("\r\n")
        if current is None:
            if not line.strip() or line.startswith("#"):
                continue
            tokens = line.split(" ")
            name = tokens[0]
            mode = 0
            if len(tokens) > 1:
                for t in " ".join(tokens[1:]).strip("[]").split(" "):
                    if t:
                        mode |= bit(modes, t)
            current = dict(mode=mode, weights=[], conds=None, prods=[])
            rules[name] = current
            continue
        if not line.strip():
            current = None
            continue
        tokens = line.strip().split(" ")
        i = 0
        if tokens[0].startswith("%"):
            current["weights"].append(float(tokens[0][1:]))
            i = 1
        elif tokens[0].startswith("("):
            req = exc = 0
            while True:
                t = tokens[i].strip("()")
                if t.startswith("!"):
                    exc |= bit(states, t[1:])
                elif t:
                    req |= bit(states, t)
                if tokens[i].endswith(")"):
                    break
                i += 1
            i += 1
            if current["conds"] is None:
                current["conds"] = []
            current["conds"].append((req, exc))
        elif current["conds"] is None:
            current["weights"].append(1.0)
        prod = []
        for t in tokens[i:]:
            sym, _, rep = t.partition(":")
            lo, hi = 1, 1
            if rep:
                a, _, b = rep.partition("-")
                lo, hi = int(a), int(b or a)
            prod.append((lo, hi, sym))
        current["prods"].append(prod)
    for r in rules.values():
        if r["conds"] is not None:
            r["weights"] = None
    return rules, states, modes


def course(seed, axiom, state_labels, count):
    rules, states, _ = parse(RULES_PATH)
    g.RULES = rules
    state = 0
    for label in state_labels:
        state |= states.get(label, 0)
    rng = g.SubtractiveRandom(seed)
    stack = []
    r = rules[axiom]
    stack.append(g.Context(g.production(r, g.f32(rng.next_double()), state), r["mode"]))
    rng.sample()  # the start section's seed
    out = []
    while len(out) < count and stack:
        top = stack[-1]
        sym, tail = top.next(rng)
        if tail:
            stack.pop()
        if sym is None:
            continue
        if sym in rules:
            r = rules[sym]
            stack.append(g.Context(g.production(r, g.f32(rng.next_double()), state), top.mode | r["mode"]))
            continue
        if sym == "":
            continue
        seed_of_section = rng.sample()
        out.append((sym.lstrip("-"), sym.startswith("-"), top.mode, seed_of_section))
    return out


if __name__ == "__main__":
    for seed, axiom, labels in ((1234, "Level", ["hills", "tram", "sunny"]), (99, "Level_Easy", ["snow", "taxis"])):
        print(f"// seed {seed}, axiom {axiom}, states {labels}")
        for name, rev, mode, s in course(seed, axiom, labels, 24):
            print(f'{{"{name}", {"true" if rev else "false"}, {mode}, {s}}},')
