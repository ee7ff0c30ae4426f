#!/usr/bin/env python3
"""Reference expansion of the small grammar used by the golden tests.

An independent model of the subtractive generator (class-library form) and of
the expansion order: one NextDouble per rule entered, one Next(min, max + 1)
per element reached, the tail element popping its context before it is used.
Prints the first terminals with their mode bits for each case, as C++ rows.
"""
import struct

MBIG = 2147483647
MSEED = 161803398


def wrap32(v):
    return ((v + 2**31) % 2**32) - 2**31


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


class SubtractiveRandom:
    def __init__(self, seed):
        sa = [0] * 56
        subtraction = MBIG if seed == -2**31 else abs(seed)
        mj = wrap32(MSEED - subtraction)
        sa[55] = mj
        mk = 1
        for i in range(1, 55):
            ii = (21 * i) % 55
            sa[ii] = mk
            mk = wrap32(mj - mk)
            if mk < 0:
                mk += MBIG
            mj = sa[ii]
        for _ in range(1, 5):
            for i in range(1, 56):
                sa[i] = wrap32(sa[i] - sa[1 + (i + 30) % 55])
                if sa[i] < 0:
                    sa[i] += MBIG
        self.sa, self.inext, self.inextp = sa, 0, 21
        self.draws = 0

    def sample(self):
        self.draws += 1
        self.inext = 1 if self.inext + 1 >= 56 else self.inext + 1
        self.inextp = 1 if self.inextp + 1 >= 56 else self.inextp + 1
        ret = self.sa[self.inext] - self.sa[self.inextp]
        if ret == MBIG:
            ret -= 1
        if ret < 0:
            ret += MBIG
        self.sa[self.inext] = ret
        return ret

    def next_double(self):
        return self.sample() * (1.0 / MBIG)

    def next_range(self, a, b):
        return int(self.next_double() * (b - a)) + a


# The grammar of the golden tests (GOLDEN_GRAMMAR in SequenceProducerTest.cpp), by hand.
# Mode labels: run = 1, side = 2. Logic states: s1 = 1, s2 = 2.
RULES = {
    'L': dict(mode=1, weights=[1.0], conds=None, prods=[[(1, 1, 'A'), (0, 2, 'B'), (1, 1, 'C'), (1, 1, 'L')]]),
    'B': dict(mode=0, weights=[1.0, 2.0, 1.0], conds=None, prods=[[(1, 1, 'b1')], [(1, 1, 'b2')], [(1, 1, 'S')]]),
    'S': dict(mode=2, weights=[1.0], conds=None, prods=[[(1, 1, 'x'), (0, 2, 'y')]]),
    'C': dict(mode=0, weights=None, conds=[(1, 0), (2, 1)], prods=[[(1, 1, 'c1')], [(1, 1, 'c2')], [(1, 1, 'c0')]]),
}


def production(rule, value, state):
    if rule['conds'] is not None:
        for i, (req, exc) in enumerate(rule['conds']):
            if (req & ~state) == 0 and (state & exc) == 0:
                return rule['prods'][i]
        i = len(rule['conds'])
        return rule['prods'][i] if i < len(rule['prods']) else []
    w = rule['weights']
    total = 0.0
    for x in w:
        total = f32(total + x)
    a = f32(total * value)
    i = 0
    while i < len(w) - 1 and a > w[i]:
        a = f32(a - w[i])
        i += 1
    return rule['prods'][i]


class Context:
    def __init__(self, prod, mode):
        self.prod, self.mode = prod, mode
        self.cur, self.to, self.done = 0, 0, 0

    def next(self, rng):
        while self.cur < len(self.prod):
            mn, mx, sym = self.prod[self.cur]
            if self.done == 0:
                self.to = rng.next_range(mn, mx + 1)
            if self.done < self.to:
                self.done += 1
                return sym, (self.done >= self.to and self.cur == len(self.prod) - 1)
            self.done = 0
            self.cur += 1
        return None, True


def expand(seed, axiom, state, count):
    rng = SubtractiveRandom(seed)
    stack = []
    if axiom in RULES:
        r = RULES[axiom]
        stack.append(Context(production(r, f32(rng.next_double()), state), r['mode']))
    out = []
    while len(out) < count and stack:
        top = stack[-1]
        sym, tail = top.next(rng)
        if tail:
            stack.pop()
        if sym is None:
            continue
        if sym not in RULES:
            out.append((sym, top.mode))
            continue
        r = RULES[sym]
        stack.append(Context(production(r, f32(rng.next_double()), state), top.mode | r['mode']))
    return out, rng.draws


if __name__ == '__main__':
    for seed, state in ((7, 0), (20240611, 2)):
        seq, draws = expand(seed, 'L', state, 30)
        print(f'// seed {seed}, state {state}: {draws} draws')
        print(',\n'.join(f'{{"{s}", {m}}}' for s, m in seq))
