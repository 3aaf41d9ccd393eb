#!/usr/bin/python3
"""Reference values for tst_xafsspectrumC.cpp and tests/D/tst_xafsspectrumD.cpp, worked out apart
from the C++ code.

Every step of the two builds' normalisation is done again here, in exact rational arithmetic
(fractions.Fraction): the smoothing is a direct mean over each clipped window (no running sum),
the least-squares lines are the closed-form solution of the normal equations, the Victoreen fit
and the junction cubics are solved by exact Gaussian elimination. Only the input values (built
with the same float formula as the tests build them) and the square root of the residual are
floats. The program works in doubles with LU decompositions, so the tests compare with relative
tolerances.

Prints the rows of the tests' tables: the SorbentineC normalisation table, with the argument D
SorbentineD's, with J the coefficients of the hand-worked junction rows:

    /usr/bin/python3 tests/C/tst_xafsspectrumC_reference.py [D|J]
"""

import math
from fractions import Fraction as F

HC = F(12398.424360387684)


def spectrum(first, count, step, a0, a1, jump, e0, width, b1, noise, jump2=0.0, e2=0.0, width2=1.0, noise_post=1.0):
    """y = a0 + a1·E + t·(jump + b1·(E − e0)) + noise·sin(1.7·i)·(1 − t·(1 − noise_post)) + jump2·t2,
    with t = (1 + tanh((E − e0)/w))/2 and t2 likewise at e2, evaluated in floats in the order the
    tests evaluate it (noise_post 0: noise below the edge only)."""
    xs, ys = [], []
    for i in range(count):
        e = first + step * i
        t = 0.5 * (1.0 + math.tanh((e - e0) / width))
        t2 = 0.5 * (1.0 + math.tanh((e - e2) / width2))
        y = a0 + a1 * e + t * (jump + b1 * (e - e0)) + noise * math.sin(1.7 * i) * (1.0 - t * (1.0 - noise_post)) + jump2 * t2
        xs.append(e)
        ys.append(y)
    return xs, ys


def victoreen_spectrum(first, count, step, c0, c3, c4, jump, e0, width):
    """y = c0 + c3·λ³ + c4·λ⁴ + jump·t, λ = hc / E, in floats as the tests evaluate it."""
    hc = 12398.424360387684
    xs, ys = [], []
    for i in range(count):
        e = first + step * i
        lam = hc / e
        t = 0.5 * (1.0 + math.tanh((e - e0) / width))
        xs.append(e)
        ys.append(c0 + (c4 * lam + c3) * (lam * lam * lam) + jump * t)
    return xs, ys


def solve(A, b):
    """Exact Gaussian elimination; None when singular."""
    n = len(b)
    M = [[F(v) for v in row] + [F(bv)] for row, bv in zip(A, b)]
    for c in range(n):
        p = next((r for r in range(c, n) if M[r][c] != 0), None)
        if p is None:
            return None
        M[c], M[p] = M[p], M[c]
        for r in range(n):
            if r != c and M[r][c] != 0:
                f = M[r][c] / M[c][c]
                M[r] = [x - f * y for x, y in zip(M[r], M[c])]
    return [M[i][n] / M[i][i] for i in range(n)]


class Line:
    def __init__(self):
        self.fit_ok = False
        self.vic = True
        self.c0 = self.C = self.D = self.slope = F(0)
        self.rms = 1.0
        self.n = 0
        self.a = self.b = F(0)
        self.junction = False
        self.after_end = True
        self.k = [F(0)] * 4

    def plain(self, e):
        e = F(e)
        if not self.vic:
            return self.c0 + self.slope * e
        lam = HC / e
        return self.c0 + self.C * lam ** 3 + self.D * lam ** 4

    def value(self, e):
        e = F(e)
        if self.junction and ((e > self.b) if self.after_end else (e < self.a)):
            a3, a2, a1, a0 = self.k
            return a3 * e ** 3 + a2 * e ** 2 + a1 * e + a0
        return self.plain(e)

    def fit(self, xs, ys, a, b, vic):
        a, b = F(a), F(b)
        self.vic, self.a, self.b = vic, a, b
        if len(xs) <= (3 if vic else 2):
            self.fit_ok = False
            return False
        sel = []
        for x, y in zip(xs, ys):
            if x >= b:
                break
            if x >= a:
                sel.append((x, y))
        ok = True
        if not vic:
            if len(sel) < 2:
                self.slope, self.c0, ok = F(0), sum((y for _, y in sel), F(0)), False
            else:
                n = len(sel)
                sx = sum(x for x, _ in sel)
                sy = sum(y for _, y in sel)
                sxx = sum(x * x for x, _ in sel)
                sxy = sum(x * y for x, y in sel)
                self.slope = (n * sxy - sx * sy) / (n * sxx - sx * sx)
                self.c0 = (sy - self.slope * sx) / n
            res = [y - self.plain(x) for x, y in zip(xs, ys) if a <= x < b]
        else:
            rows = [[F(1), (HC / x) ** 3, (HC / x) ** 4] for x, _ in sel]
            A = [[sum(r[i] * r[j] for r in rows) for j in range(3)] for i in range(3)]
            rhs = [sum(r[i] * y for r, (_, y) in zip(rows, sel)) for i in range(3)]
            sol = solve(A, rhs)
            if sol is None:
                ok = False
            else:
                self.c0, self.C, self.D = sol
            res = [y - self.plain(x) for x, y in zip(xs, ys) if a <= x <= b]
        self.n = len(res)
        self.rms = math.sqrt(float(sum(r * r for r in res) / len(res))) if res else 1.0
        self.fit_ok = ok
        return ok


def cubic(rows, rhs):
    return solve(rows, rhs)


def slope_row(x):
    return [3 * x * x, 2 * x, 1, 0]


def value_row(x):
    return [x ** 3, x ** 2, x, 1]


def junction_of_pre(P, Q, build):
    """The pre line's junction above its range (build 'C': blended far node; 'D': reflected)."""
    P.junction = False
    if P.vic or not Q.slope < P.slope:
        return
    x0, x1 = P.b, Q.b
    pre = lambda x: P.c0 + P.slope * x
    gap = Q.plain(x0) - pre(x0)
    c = x0 - gap / (Q.slope - P.slope)
    if x1 > c:
        if build == 'C':
            t = (c - x0) / (x1 - x0)
            xf, far, far_slope = x1, Q.plain(x1) - gap * t, Q.slope * (1 - t) + P.slope * t
        else:
            xf = 2 * x1 - x0
            far, far_slope = Q.plain(xf), Q.slope
    else:
        xf, far, far_slope = x1, (Q.plain(x1) - Q.plain(x0) + pre(x1) + pre(x0)) / 2, Q.slope
    k = cubic([slope_row(x0), slope_row(xf), value_row(x0), value_row(xf)], [P.slope, far_slope, pre(x0), far])
    if k is None:
        return
    P.k, P.junction, P.after_end = k, True, True


def junction_of_post(Q, P):
    """The post line's junction below its range (the same in both builds)."""
    Q.junction = False
    if Q.vic or not P.slope < Q.slope:
        return
    x0, x1 = Q.a, P.a
    post = lambda x: Q.c0 + Q.slope * x
    c = x0 - (post(x0) - P.plain(x0)) / (Q.slope - P.slope)
    if c > x1:
        xf = 2 * x1 - x0
        far = P.plain(xf)
    else:
        xf, far = x1, (P.plain(x1) + post(x1) + post(x0) - P.plain(x0)) / 2
    k = cubic([slope_row(xf), slope_row(x0), value_row(xf), value_row(x0)], [P.slope, Q.slope, far, post(x0)])
    if k is None:
        return
    Q.k, Q.junction, Q.after_end = k, True, False


def smooth(ys, k=2):
    n = len(ys)
    out = []
    for i in range(n):
        w = ys[max(0, i - k):min(n - 1, i + k) + 1]
        out.append(sum(w, F(0)) / len(w))
    return out


def interpolate(xs, vs, e):
    n = len(xs)
    if n == 1:
        return vs[0]
    def lerp(i, j):
        return vs[i] + (vs[j] - vs[i]) / (xs[j] - xs[i]) * (e - xs[i])
    if e <= xs[0]:
        return lerp(0, 1)
    if e >= xs[-1]:
        return lerp(n - 2, n - 1)
    j = next(j for j in range(1, n) if e < xs[j])
    return lerp(j - 1, j)


def normalize(xs0, ys0, build, vic, hint=-1.0, lo=-10.0, hi=10.0, shift=0.0):
    """Returns a dict of the results; xs0 are the stored energies."""
    xs0 = [F(x) for x in xs0]
    ys = [F(y) for y in ys0]
    sh = F(shift)
    xs = [x - sh for x in xs0]  # effective energies
    n = len(xs)
    hint = F(hint)
    use = hint > 0
    if build == 'C':
        pre_start, pre_end = F(-1000), (F(lo) if use else F(-10))
        post_start, post_end = (F(hi) if use else F(10)), F(1000)
    else:
        pre_start, pre_end, post_start, post_end = F(-1000), F(-10), F(100), F(1000)
    s = smooth(ys)
    # first guess
    start, end, index = 0, n - 1, 0
    search = True
    if use:
        wlo, whi = hint + pre_end + sh, hint + post_start + sh
        mid = lambda i: (xs0[i] + xs0[i + 1]) / 2
        if n == 1:
            search = False
        else:
            start = next((i for i in range(0, n - 1) if mid(i) > wlo), n - 1)
            if mid(0) > whi:
                search = False
            end = next((i for i in range(1, n - 1) if mid(i) > whi), n - 1)
    if search:
        best = F(0)
        for i in range(start, end):
            d = s[i + 1] - s[i]
            if d > best:
                best, index = d, i
    guess = xs[index]
    P, Q = Line(), Line()
    if build == 'C':
        P.fit(xs, ys, xs[0], guess + pre_end, vic)
        Q.fit(xs, ys, guess + post_start, xs[-1], vic)
    else:
        P.fit(xs, ys, guess + pre_start, guess + pre_end, vic)
        Q.fit(xs, ys, guess + post_start, guess + post_end, vic)
    junction_of_pre(P, Q, build)
    junction_of_post(Q, P)
    # refinement
    if n <= 2:
        edge = xs[0]
    else:
        best, bi = F(0), 0
        for i in range(1, n - 1):
            g = (P.value(xs[i]) + Q.value(xs[i])) / 2
            if build == 'C':
                sm, sp = interpolate(xs, s, xs0[i - 1]), interpolate(xs, s, xs0[i + 1])
            else:
                sm, sp = s[i - 1], s[i + 1]
            if sm < g < sp and sp - sm > best:
                best, bi = sp - sm, i
        edge = xs[bi]
    dmut = Q.value(edge) - P.value(edge)
    built_dmut = dmut
    reset = False
    if build == 'C' and use:
        if edge < hint + pre_end or edge > hint + post_start or (P.rms > dmut and Q.rms > dmut):
            edge, dmut, reset = hint, F(0), True
    return dict(guess=guess, edge=edge, dmut=dmut, built=built_dmut, reset=reset, pre=P, post=Q, xs=xs, ys=ys)


def g(v):
    return repr(float(v))


def line_row(L):
    probes = []
    return "{%s, %s, %s, %s, %s, %s, %d, %s}" % (
        "true" if L.fit_ok else "false", g(L.c0), g(L.slope), g(L.C), g(L.D), repr(L.rms), L.n,
        "true" if L.junction else "false")


def norm_rows(r, idx):
    out = []
    for i in idx:
        x, y = r['xs'][i], r['ys'][i]
        pv, qv = r['pre'].value(x), r['post'].value(x)
        out.append("{%d, %s, %s}" % (i, g((y - qv) / r['built'] + 1), g((y - pv) / (qv - pv))))
    return "{" + ", ".join(out) + "}"


def probe_rows(L, es):
    return "{" + ", ".join("{%s, %s}" % (g(e), g(L.value(F(e)))) for e in es) + "}"


# The cases: (name, build, generator arguments, normalisation arguments, probe energies, curve indices).
CASES_C = [
    ("straight, no suggestion, pre steeper", 'C',
     ('s', 8950.0, 100, 1.0, 0.1, 0.002, 1.0, 9000.0, 2.0, -0.003, 0.0), dict(vic=False), [8995.0, 9003.0], [0, 49, 50, 99]),
    ("straight, no suggestion, post steeper", 'C',
     ('s', 8950.0, 100, 1.0, 0.1, -0.003, 1.0, 9000.0, 2.0, 0.004, 0.0), dict(vic=False), [8985.0, 8995.0], [0, 49, 50, 99]),
    ("victoreen, no suggestion", 'C',
     ('v', 8900.0, 150, 1.0, 0.2, 0.05, -0.01, 1.0, 8990.0, 2.0), dict(vic=True), [8950.0, 9050.0], [0, 89, 90, 149]),
    ("suggestion inside, lo -7 hi +12", 'C',
     ('s', 8950.0, 100, 1.0, 0.1, 0.002, 1.0, 9000.0, 2.0, -0.003, 0.0), dict(vic=False, hint=8998.0, lo=-7.0, hi=12.0),
     [8995.0, 9010.0], [0, 50, 99]),
    ("two edges, no suggestion", 'C',
     ('s', 8950.0, 100, 1.0, 0.1, 0.0, 0.3, 8975.0, 1.5, 0.0, 0.0, 1.0, 9020.0, 1.5), dict(vic=False), [9000.0], [0, 99]),
    ("two edges, suggestion at the smaller", 'C',
     ('s', 8950.0, 100, 1.0, 0.1, 0.0, 0.3, 8975.0, 1.5, 0.0, 0.0, 1.0, 9020.0, 1.5), dict(vic=False, hint=8976.0),
     [9000.0], [0, 99]),
    ("jump below both rms", 'C',
     ('s', 8950.0, 100, 1.0, 0.1, 0.0, 0.02, 9000.0, 2.0, 0.0, 0.2), dict(vic=False, hint=9000.0), [9000.0], [0, 99]),
    ("jump below the pre-edge rms only", 'C',
     ('s', 8950.0, 100, 1.0, 0.1, 0.0, 0.3, 9000.0, 2.0, 0.0, 0.5, 0.0, 0.0, 1.0, 0.0), dict(vic=False, hint=9000.0),
     [9000.0], [0, 99]),
    ("shifted with suggestion", 'C',
     ('s', 8950.0, 100, 1.0, 0.1, 0.002, 1.0, 9000.0, 2.0, -0.003, 0.0), dict(vic=False, hint=8997.0, shift=3.5),
     [8990.0, 9000.0], [0, 50, 99]),
]


def gen(args):
    if args[0] == 's':
        return spectrum(*args[1:])
    _, first, count, step, c0, c3, c4, jump, e0, w = args
    return victoreen_spectrum(first, count, step, c0, c3, c4, jump, e0, w)


def emit(cases):
    for name, build, args, kw, probes, idx in cases:
        xs, ys = gen(args)
        r = normalize(xs, ys, build, **kw)
        gen_row = "{%s, %s, %d, %s, {%s}}" % ("true" if args[0] == 'v' else "false", g(args[1]), args[2], g(args[3]),
                                            ", ".join(g(v) for v in args[4:]))
        cond_row = "{%s, %s, %s, %s, %s}" % ("true" if kw.get('vic') else "false", g(kw.get('hint', -1.0)),
                                           g(kw.get('lo', -10.0)), g(kw.get('hi', 10.0)), g(kw.get('shift', 0.0)))
        res_row = "{%s, %s, %s, %s, %s}" % (g(r['guess']), g(r['edge']), g(r['dmut']), g(r['built']),
                                        "true" if r['reset'] else "false")
        print('    row("%s", %s, %s, %s,\n        %s,\n        %s,\n        %s, %s,\n        %s);' % (
            name, gen_row, cond_row, res_row, line_row(r['pre']), line_row(r['post']),
            probe_rows(r['pre'], probes), probe_rows(r['post'], probes), norm_rows(r, idx)))


def emit_junctions():
    """Hand-sized records for the junction table (values also worked by hand in the test)."""
    def straight(c0, slope, a, b):
        L = Line()
        L.vic, L.c0, L.slope, L.a, L.b = False, F(c0), F(slope), F(a), F(b)
        return L
    cases = [
        ("pre, crossing before x1", straight(0, 1, 0, 10), straight(8, 0.5, 20, 30)),
        ("pre, crossing beyond x1", straight(0, 1, 0, 10), straight(8, 0.5, 12, 14)),
    ]
    for name, P, Q in cases:
        for build in ('C', 'D'):
            junction_of_pre(P, Q, build)
            print('    // %s %s: %s' % (build, name, ", ".join(g(v) for v in P.k)))
    P, Q = straight(20, 0.5, 10, 20), straight(0, 2, 30, 40)
    junction_of_post(Q, P)
    print('    // post, crossing beyond x1: %s' % ", ".join(g(v) for v in Q.k))
    P, Q = straight(20, 0.5, 25, 29), straight(0, 2, 30, 40)
    junction_of_post(Q, P)
    print('    // post, crossing before x1: %s' % ", ".join(g(v) for v in Q.k))


CASES_D = [
    ("straight, no hint, pre steeper", 'D',
     ('s', 8800.0, 400, 1.0, 0.1, 0.002, 1.0, 9000.0, 2.0, -0.003, 0.0), dict(vic=False), [8995.0, 9050.0], [0, 199, 200, 399]),
    ("straight, no hint, post steeper", 'D',
     ('s', 8800.0, 400, 1.0, 0.1, -0.003, 1.0, 9000.0, 2.0, 0.004, 0.0), dict(vic=False), [8985.0, 9050.0], [0, 199, 200, 399]),
    ("victoreen, hint", 'D',
     ('v', 8800.0, 400, 1.0, 0.2, 0.05, -0.01, 1.0, 9000.0, 2.0), dict(vic=True, hint=8995.0), [8950.0, 9150.0], [0, 199, 200, 399]),
    ("hint window reaches 100 eV up", 'D',
     ('s', 8800.0, 400, 1.0, 0.1, 0.0, 0.3, 8975.0, 1.5, 0.0, 0.0), dict(vic=False, hint=8890.0), [9000.0], [0, 399]),
    ("edge far from hint stands", 'D',
     ('s', 8800.0, 400, 1.0, 0.1, 0.002, 1.0, 9000.0, 2.0, -0.003, 0.0), dict(vic=False, hint=8850.0), [9000.0], [0, 399]),
    ("negative jump stands", 'D',
     ('s', 8800.0, 400, 1.0, -2.0, 0.0, -1.0, 9000.0, 2.0, 0.0, 0.0), dict(vic=False), [9000.0], [0, 399]),
    ("jump below both rms stands", 'D',
     ('s', 8800.0, 400, 1.0, 0.1, 0.0, 0.02, 9000.0, 2.0, 0.0, 0.2), dict(vic=False, hint=9000.0), [9000.0], [0, 399]),
    ("shifted, no hint", 'D',
     ('s', 8800.0, 400, 1.0, 0.1, 0.002, 1.0, 9000.0, 2.0, -0.003, 0.0), dict(vic=False, shift=3.5), [8990.0, 9100.0],
     [0, 200, 399]),
]

if __name__ == '__main__':
    import sys
    if len(sys.argv) > 1 and sys.argv[1] == 'D':
        emit(CASES_D)
    elif len(sys.argv) > 1 and sys.argv[1] == 'J':
        emit_junctions()
    else:
        emit(CASES_C)
