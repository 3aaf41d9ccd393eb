#!/usr/bin/python3
"""Reference values for tst_analyzeproc: least-squares fits of the synthetic step-edge stack,
worked out with numpy from the curve shapes alone (not from the program).

The references are steps from 0 to 1 on a 1 eV grid whose base lines come out exactly 0 and 1,
so their double-normalised curves are their own values y and their post-base curves y - 1. The
sample is 2 * (0.25 * R1 + 0.75 * R2): base lines 0 and 2, edge jump 2.

Run: /usr/bin/python3 make_lcf_values.py > lcf_values.txt
"""
import numpy as np

E = np.arange(8950.0, 9031.0)  # 81 points


def r1(e):
    return np.clip((e - 8984.0) / 8.0, 0.0, 1.0)


def r2(e):
    table = {8984: 0.5, 8985: 1.0, 8986: 1.5, 8987: 1.5, 8988: 1.25}
    return np.array([0.0 if x <= 8983 else table.get(int(x), 1.0) for x in e])


y1, y2 = r1(E), r2(E)
sample = 0.5 * y1 + 1.5 * y2
D = sample / 2.0  # the sample's (y - pre) / (post - pre)
N = len(E)


def residual(F, lo, hi):
    """Mean over the inner points of D in [lo, hi] of ((F - d) / d)^2 (1 where d = 0), over N."""
    terms = []
    for j in range(1, N - 1):
        if lo <= E[j] <= hi:
            d = D[j]
            terms.append(1.0 if d == 0 else ((F[j] - d) / d) ** 2)
    return np.mean(terms) / N, len(terms)


# LCF of the sample against R1 alone, whole range: c = sum(d*y1) / sum(y1^2).
c1 = np.dot(D, y1) / np.dot(y1, y1)
z1, count1 = residual(c1 * y1, 8950.0, 9030.0)
print("lcf_r1_only_coef %.17g" % c1)
print("lcf_r1_only_amount %.17g" % (2.0 * c1))
print("lcf_r1_only_Z %.17g" % z1)
print("lcf_r1_only_terms %d" % count1)

# LCF of the exact mixture over the whole range: the zero pre-edge points each add 1.
zm, countm = residual(0.25 * y1 + 0.75 * y2, 8950.0, 9030.0)
print("lcf_mixture_Z %.17g" % zm)
print("lcf_mixture_terms %d" % countm)

# MLCF of a sample that is no exact combination: raw values 1 + 0.01*(E - 8950) + 0.8*(y1 - 1)
# plus a bump, against (1, E, y1 - 1, y2 - 1).
bump = np.where(np.abs(E - 9000.0) <= 2.0, 0.1, 0.0)
raw = 1.0 + 0.01 * (E - 8950.0) + 0.8 * (y1 - 1.0) + bump
X = np.c_[np.ones(N), E, y1 - 1.0, y2 - 1.0]
sol = np.linalg.lstsq(X, raw, rcond=None)[0]
c = sol[2:]
S = c.sum()
cl = np.where(c < 0, 0.0, c)
print("mlcf_bump_amount0 %.17g" % cl[0])
print("mlcf_bump_amount1 %.17g" % cl[1])
print("mlcf_bump_coef0 %.17g" % (cl[0] / S))
print("mlcf_bump_coef1 %.17g" % (cl[1] / S))
