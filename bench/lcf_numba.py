#!/usr/bin/python3
# The per-pixel steps of lcf_numpy.py written as a user would write them in numba: one
# @njit(parallel=True) function with prange over the pixels, on as many threads as asked. The
# compile time is left out: the function is compiled and run once on a small stack first. The
# maps (two fractions, the residual, two amounts) are fresh arrays of each run. Needs
# python3-numba (a Debian package).
#
#   lcf_numba.py stack.u16 images side r1.dat r2.dat [threads] [runs=3]
#   -> prints "numba: <seconds> s (...)", the median of the runs
import sys
import time

import numba
import numpy as np
from numba import njit, prange


@njit(cache=False)
def fit_line(mu, E, lo, hi):
    c = sx = sy = sxx = sxy = 0.0
    for i in range(E.size):
        if E[i] >= lo and E[i] <= hi:
            c += 1.0
            sx += E[i]
            sy += mu[i]
            sxx += E[i] * E[i]
            sxy += E[i] * mu[i]
    d = c * sxx - sx * sx
    if d == 0:
        d = 1.0
    a = (c * sxy - sx * sy) / d
    return a, (sy - a * sx) / max(c, 1.0)


@njit(cache=False)
def normalise(mu, E, s):
    n = E.size
    for i in range(n):
        t = 0.0
        for j in range(i - 2, i + 3):
            t += mu[min(max(j, 0), n - 1)]
        s[i] = t / 5
    steepest = 0
    for i in range(1, n - 1):
        if s[i + 1] - s[i] > s[steepest + 1] - s[steepest]:
            steepest = i
    edge0 = E[steepest]
    a0, b0 = fit_line(mu, E, E[0], edge0 - 10)
    a1, b1 = fit_line(mu, E, edge0 + 10, E[n - 1])
    best = 0
    best_rise = 0.0
    for j in range(n - 2):
        mid = ((a0 * E[j + 1] + b0) + (a1 * E[j + 1] + b1)) / 2
        rise = s[j + 2] - s[j] if s[j] < mid and mid < s[j + 2] else 0.0
        if rise > best_rise:
            best_rise = rise
            best = j
    edge = E[1 + best]
    for i in range(n):
        p = a0 * E[i] + b0
        mu[i] = (mu[i] - p) / (a1 * E[i] + b1 - p)
    return (a1 - a0) * edge + (b1 - b0)


@njit(parallel=True, cache=False)
def lcf(raw, E, R1, R2, a11, a12, a22, f1, f2, z, m1, m2):
    n, pixels = raw.shape
    det = a11 * a22 - a12 * a12
    for p in prange(pixels):
        mu = np.empty(n)
        s = np.empty(n)
        for i in range(n):
            v = float(raw[i, p])
            mu[i] = -np.log(v) if v > 0 else 1.0
        jump = normalise(mu, E, s)
        b1 = b2 = 0.0
        for i in range(n):
            b1 += R1[i] * mu[i]
            b2 += R2[i] * mu[i]
        c1 = (a22 * b1 - a12 * b2) / det
        c2 = (a11 * b2 - a12 * b1) / det
        t = 0.0
        for i in range(1, n - 1):
            d = mu[i]
            if d != 0:
                q = (c1 * R1[i] + c2 * R2[i] - d) / d
                t += q * q
            else:
                t += 1.0
        f1[p] = c1
        f2[p] = c2
        z[p] = t / (n - 2) / n
        m1[p] = c1 * max(jump, 0.0)
        m2[p] = c2 * max(jump, 0.0)


def run(raw, E, r1, r2):
    s = np.empty(E.size)
    R1, R2 = r1.copy(), r2.copy()
    normalise(R1, E, s)
    normalise(R2, E, s)
    a11, a12, a22 = R1 @ R1, R1 @ R2, R2 @ R2
    pixels = raw.shape[1]
    maps = [np.empty(pixels) for _ in range(5)]
    lcf(raw, E, R1, R2, a11, a12, a22, *maps)
    return maps


def main():
    path, images, side = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    threads = int(sys.argv[6]) if len(sys.argv) > 6 else numba.config.NUMBA_NUM_THREADS
    runs = int(sys.argv[7]) if len(sys.argv) > 7 else 3
    numba.set_num_threads(threads)
    raw = np.fromfile(path, dtype="<u2").reshape(images, side * side)
    r1, r2 = np.loadtxt(sys.argv[4]), np.loadtxt(sys.argv[5])
    E = r1[:, 0].copy()
    run(raw[:, :64].copy(), E, r1[:, 1].copy(), r2[:, 1].copy())  # compile
    took = []
    for _ in range(runs):
        t = time.perf_counter()
        f1, f2, z, m1, m2 = run(raw, E, r1[:, 1].copy(), r2[:, 1].copy())
        took.append(time.perf_counter() - t)
    took.sort()
    print("numba: %.4f s (%d threads; %d pixels; mean fraction %.4f, mean Z %.3g, amount %.4f)"
          % (took[len(took) // 2], threads, side * side, f1.mean(), z.mean(), m1.mean()))


if __name__ == "__main__":
    main()
