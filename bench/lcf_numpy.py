#!/usr/bin/python3
# The 2D LCF of bench_runs as a vectorised numpy script on one core: mu = ln(I0/I1) per pixel
# (I0 = 1 for one-pixel bins), a running mean of 5, straight pre- and post-edge lines around
# the steepest rise, the edge refined to the steepest crossing of their midline, the curve
# normalised between the lines, a two-reference least squares and the residual. The anchor of
# bench_runs: the same stack, the same steps. Needs python3-numpy (a Debian package).
#
#   lcf_numpy.py stack.u16 images side r1.dat r2.dat   -> prints "numpy: <seconds> s"
import sys
import time

import numpy as np


def lines(mu, E, edge, lo, hi):
    """Least-squares lines of mu over E in [lo(edge), hi(edge)] for every pixel (rows)."""
    m = (E[None, :] >= lo(edge)[:, None]) & (E[None, :] <= hi(edge)[:, None])
    n = m.sum(1)
    sx, sy = (m * E).sum(1), (m * mu).sum(1)
    sxx, sxy = (m * E * E).sum(1), (m * E * mu).sum(1)
    d = n * sxx - sx * sx
    d = np.where(d == 0, 1, d)
    a = (n * sxy - sx * sy) / d
    return a, (sy - a * sx) / np.maximum(n, 1)


def normalise(mu, E):
    padded = np.pad(mu, ((0, 0), (2, 2)), mode="edge")
    s = sum(padded[:, i:i + mu.shape[1]] for i in range(5)) / 5
    edge0 = E[np.argmax(np.diff(s, axis=1), axis=1)]
    a0, b0 = lines(mu, E, edge0, lambda e: np.full_like(e, E[0]), lambda e: e - 10)
    a1, b1 = lines(mu, E, edge0, lambda e: e + 10, lambda e: np.full_like(e, E[-1]))
    pre, post = a0[:, None] * E + b0[:, None], a1[:, None] * E + b1[:, None]
    mid = (pre + post) / 2
    rise = s[:, 2:] - s[:, :-2]
    ok = (s[:, :-2] < mid[:, 1:-1]) & (mid[:, 1:-1] < s[:, 2:])
    edge = E[1 + np.argmax(np.where(ok, rise, 0), axis=1)]
    dmut = (a1 - a0) * edge + (b1 - b0)
    return (mu - pre) / (post - pre), dmut


def main():
    path, images, side = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    raw = np.fromfile(path, dtype="<u2").reshape(images, side * side).T.astype(np.float64)
    r1, r2 = np.loadtxt(sys.argv[4]), np.loadtxt(sys.argv[5])
    E = r1[:, 0]
    t = time.perf_counter()
    mu = np.where(raw > 0, -np.log(np.where(raw > 0, raw, 1)), 1.0)
    d, dmut = normalise(mu, E)
    R, _ = normalise(np.vstack([r1[:, 1], r2[:, 1]]), E)
    A = R @ R.T
    c = np.linalg.solve(A, R @ d.T).T
    fitted = c @ R
    inner = d[:, 1:-1]
    term = np.where(inner != 0, ((fitted[:, 1:-1] - inner) / np.where(inner != 0, inner, 1)) ** 2, 1)
    Z = term.mean(1) / E.size
    amount = c * np.maximum(dmut, 0)[:, None]
    took = time.perf_counter() - t
    print("numpy: %.3f s (%d pixels; mean fraction %.4f, mean Z %.3g, amount %.4f)"
          % (took, side * side, c[:, 0].mean(), Z.mean(), amount.mean()))


main()
