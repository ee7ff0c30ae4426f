#!/usr/bin/env python3
"""The script benchmark's loop-and-call program in Python, for comparison.

Runs the same work as the script module of ScriptBench.cpp (a function that sums
i * 3 over a counting loop of 120 passes, called from a loop of 100 passes) and
prints the best time of one run over several rounds, and the program's result:

    ns_per_run <nanoseconds>
    total <value>

The loops are written as the script writes them (a compare, the body and an
increment per pass), not with range(), so that both do the same operations.
"""

import sys
import time


def work(n):
    s = 0
    i = 0
    while i < n:
        s = s + i * 3
        i = i + 1
    return s


def module():
    total = 0
    k = 0
    while k < 100:
        w = work(120)
        total = total + w
        k = k + 1
    return total


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 100
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    total = module()
    best = None
    for _ in range(rounds):
        start = time.perf_counter_ns()
        for _ in range(runs):
            module()
        elapsed = (time.perf_counter_ns() - start) / runs
        best = elapsed if best is None else min(best, elapsed)
    print("ns_per_run", int(best))
    print("total", total)


if __name__ == "__main__":
    main()
