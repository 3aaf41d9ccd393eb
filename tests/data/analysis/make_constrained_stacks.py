#!/usr/bin/python3
"""Reference values for tst_constrainedfit's synthetic stacks: the non-negative and the
sum-to-one least-squares fits of every bin, worked out apart from the program by enumerating
every active set (every support of the weights) on the design matrix itself, each least
squares solved by numpy's lstsq on unit-norm columns, the feasible one with the least sum of
squares kept. The LCF non-negative fits are checked against scipy.optimize.nnls, the MLCF ones
(constant and linear term free) against scipy.optimize.lsq_linear (bvls).

The stacks are those the test builds: 61 energies E0 + 2·(i − 30) eV at E0 = 300, 7100 and
25000 eV, three references (four for the simplex, the fourth close to a blend of the first
two), 200 bins of amplitudes, a background (MLCF) and noise drawn from a 64-bit linear
congruential generator, so that the test makes the same numbers from the same formulas.

Run: /usr/bin/python3 make_constrained_stacks.py
Prints, for each case, the sums over the bins of every unknown and of the sum of squares.
"""
import math, itertools
import numpy as np
from scipy.optimize import nnls, lsq_linear

M64 = (1 << 64) - 1
class Lcg:
    def __init__(self, seed): self.s = seed & M64
    def next(self):
        self.s = (self.s * 6364136223846793005 + 1442695040888963407) & M64
        return (self.s >> 11) * 2.0**-53

def refs(u):
    r1 = 0.5 + math.atan(u / 3) / math.pi + 0.3 * math.exp(-((u - 5) / 4) ** 2)
    r2 = 0.5 + math.atan((u - 4) / 5) / math.pi
    r3 = 0.5 + math.atan((u + 3) / 2) / math.pi + 0.15 * math.exp(-((u - 12) / 6) ** 2)
    r4 = 0.6 * r1 + 0.4 * r2 + 0.02 * math.sin(u / 7)
    return [r1, r2, r3, r4]

N = 61
BINS = 200

def stack(E0, mlcf, nref, seed):
    g = Lcg(seed)
    u = [2.0 * (i - 30) for i in range(N)]
    E = [E0 + ui for ui in u]
    R = [refs(ui)[:nref] for ui in u]
    if mlcf:
        X = np.array([[1.0, E[i]] + R[i] for i in range(N)])
    else:
        X = np.array([R[i] for i in range(N)])
    scale = 0.2 if (mlcf and nref == 3) else 0.8
    ys = []
    for b in range(BINS):
        a = [scale * (g.next() - 0.2) for _ in range(nref)]
        off = 0.1 + 0.5 * g.next()
        slope = (g.next() - 0.5) * 2e-4
        y = []
        for i in range(N):
            v = off + slope * u[i] if mlcf else 0.0
            for k in range(nref):
                v += a[k] * R[i][k]
            v += 0.003 * (2 * g.next() - 1)
            y.append(v)
        ys.append(np.array(y))
    return X, ys

def lstsq(X, y):
    s = np.sqrt((X * X).sum(axis=0))
    c = np.linalg.lstsq(X / s, y, rcond=None)[0]
    return c / s

def nonneg(X, y, nfree):
    m = X.shape[1]
    best = None
    bounded = list(range(nfree, m))
    for r in range(len(bounded) + 1):
        for zero in itertools.combinations(bounded, r):
            keep = [j for j in range(m) if j not in zero]
            x = np.zeros(m)
            if keep:
                x[keep] = lstsq(X[:, keep], y)
            if any(x[j] < 0 for j in bounded if j in keep):
                continue
            rss = float(((y - X @ x) ** 2).sum())
            if best is None or rss < best[1]:
                best = (x, rss)
    return best

def simplex(X, y, nfree):
    m = X.shape[1]
    best = None
    bounded = list(range(nfree, m))
    for r in range(1, len(bounded) + 1):
        for sup in itertools.combinations(bounded, r):
            last = sup[-1]
            others = list(sup[:-1])
            cols = list(range(nfree)) + others
            Z = np.column_stack([X[:, j] if j < nfree else X[:, j] - X[:, last] for j in cols]) if cols else np.zeros((X.shape[0], 0))
            t = y - X[:, last]
            x = np.zeros(m)
            if cols:
                c = lstsq(Z, t)
                for j, v in zip(cols, c):
                    x[j] = v
            x[last] = 1 - sum(x[j] for j in others)
            if any(x[j] < 0 for j in sup):
                continue
            rss = float(((y - X @ x) ** 2).sum())
            if best is None or rss < best[1]:
                best = (x, rss)
    return best

cases = []
for mlcf in (False, True):
    for E0 in (300.0, 7100.0, 25000.0):
        for cons in ("nonneg", "simplex"):
            cases.append((mlcf, E0, cons))

for ci, (mlcf, E0, cons) in enumerate(cases):
    nref = 3 if cons == "nonneg" else 4
    X, ys = stack(E0, mlcf, nref, 1000 + ci)
    nfree = 2 if mlcf else 0
    sums = np.zeros(X.shape[1]); rsum = 0.0
    for b, y in enumerate(ys):
        x, rss = (nonneg if cons == "nonneg" else simplex)(X, y, nfree)
        if cons == "nonneg":
            if not mlcf:
                xn, rn = nnls(X, y)
                assert np.abs(xn - x).max() < 1e-9, (ci, b, xn, x)
            else:
                lo = np.array([-np.inf] * nfree + [0.0] * nref)
                s = np.sqrt((X * X).sum(axis=0))
                res = lsq_linear(X / s, y, bounds=(lo, np.inf), method='bvls', tol=1e-15)
                assert np.abs(res.x / s - x).max() < 1e-8 * max(1, np.abs(x).max()), (ci, b, res.x / s, x)
        sums += x; rsum += rss
    print('case %d mlcf=%d E0=%g %s: sums %s rss %r' % (ci, mlcf, E0, cons, ', '.join(repr(float(v)) for v in sums), rsum))
