#!/usr/bin/python3
# The edge and white-line maps as a user would write them in numba: the normalisation of
# lcf_numba.py (a smoothed steepest rise, straight pre- and post-edge lines, the jump), the
# pre-edge rms, the mask, the quadratic white line from weights made once (the least-squares
# parabola as fixed linear combinations of the window's values), the edge at half the jump and at
# half the white line, by the derivative refined by a parabola and by the area; one
# @njit(parallel=True) function with prange over the pixels, on as many threads as asked. The
# compile time is left out: the function is compiled and run once on a small stack first. The
# maps are fresh arrays of each run. Needs python3-numba (a Debian package).
#
#   edge_numba.py stack.u16 images side e1 e2 w1 w2 [threads] [runs=3]
#   (energies 8900, 8902, ... eV) -> prints "numba: <seconds> s (...)", the median of the runs
import sys
import time

import numba
import numpy as np
from numba import njit, prange

# The straight lines of the normalisation are the LCF anchor's own.
from lcf_numba import fit_line


@njit(cache=False)
def normalise(mu, E, s):
    # The normalised curve in place; the jump and the pre-edge rms.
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
    ss = 0.0
    k = 0
    for i in range(n):
        if E[i] <= edge0 - 10:
            r = mu[i] - (a0 * E[i] + b0)
            ss += r * r
            k += 1
    rms = np.sqrt(ss / k) if k > 0 else 1.0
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
    return (a1 - a0) * edge + (b1 - b0), rms


@njit(cache=False)
def crossing(mu, E, eb, ee, level):
    for i in range(eb, ee - 1):
        if mu[i] < level and mu[i + 1] >= level:
            return E[i] + (level - mu[i]) / (mu[i + 1] - mu[i]) * (E[i + 1] - E[i])
    return np.nan


@njit(parallel=True, cache=False)
def features(raw, E, eb, ee, wb, we, Wq, mid, half, widths, wl_e, wl_h, e_half, e_wl, e_der, e_area, jumps, status):
    n, pixels = raw.shape
    nw = we - wb
    for p in prange(pixels):
        mu = np.empty(n)
        s = np.empty(n)
        for i in range(n):
            v = float(raw[i, p])
            mu[i] = -np.log(v / 60000.0) if v > 0 else 1.0
        jump, rms = normalise(mu, E, s)
        jumps[p] = jump
        if not (jump > rms):
            wl_e[p] = wl_h[p] = e_half[p] = e_wl[p] = e_der[p] = e_area[p] = np.nan
            status[p] = 1
            continue
        st = 0
        c0 = c1 = c2 = 0.0
        for j in range(nw):
            y = mu[wb + j]
            c0 += Wq[0, j] * y
            c1 += Wq[1, j] * y
            c2 += Wq[2, j] * y
        tlo = (E[wb] - mid) / half
        thi = (E[we - 1] - mid) / half
        vlo = c0 + c1 * tlo + c2 * tlo * tlo
        vhi = c0 + c1 * thi + c2 * thi * thi
        t = thi if vhi > vlo else tlo
        v = vhi if vhi > vlo else vlo
        inside = False
        if c2 < 0:
            x = -c1 / (2 * c2)
            if x >= tlo and x <= thi:
                t = x
                v = c0 + c1 * x + c2 * x * x
                inside = True
        else:
            st |= 4
        if not inside:
            st |= 2
        wl_e[p] = mid + half * t
        wl_h[p] = v
        e_half[p] = crossing(mu, E, eb, ee, 0.5)
        e_wl[p] = crossing(mu, E, eb, ee, 0.5 * v)
        if np.isnan(e_half[p]) or np.isnan(e_wl[p]):
            st |= 8
        k = eb
        best = -np.inf
        for i in range(eb, ee - 1):
            d = (mu[i + 1] - mu[i]) / (E[i + 1] - E[i])
            if d > best:
                best = d
                k = i
        der = 0.5 * (E[k] + E[k + 1])
        if k > eb and k + 2 < ee:
            x0 = 0.5 * (E[k - 1] + E[k])
            x1 = der
            x2 = 0.5 * (E[k + 1] + E[k + 2])
            d0 = (mu[k] - mu[k - 1]) / (E[k] - E[k - 1])
            d2 = (mu[k + 2] - mu[k + 1]) / (E[k + 2] - E[k + 1])
            f01 = (best - d0) / (x1 - x0)
            f12 = (d2 - best) / (x2 - x1)
            a = (f12 - f01) / (x2 - x0)
            if a < 0:
                der = 0.5 * (x0 + x1) - f01 / (2 * a)
        e_der[p] = der
        area = 0.0
        for i in range(eb, ee):
            area += widths[i - eb] * (1 - min(max(mu[i], 0.0), 1.0))
        e_area[p] = E[eb] + area
        status[p] = st


def plan(E, e1, e2, w1, w2):
    eb = int(np.searchsorted(E, e1, "left"))
    ee = int(np.searchsorted(E, e2, "right"))
    wb = int(np.searchsorted(E, w1, "left"))
    we = int(np.searchsorted(E, w2, "right"))
    x = E[wb:we]
    mid, half = (x[0] + x[-1]) / 2, (x[-1] - x[0]) / 2
    t = (x - mid) / half
    Wq = np.linalg.pinv(np.vander(t, 3, increasing=True))  # 3 x nw
    xe = E[eb:ee]
    widths = np.zeros(xe.size)
    widths[:-1] += np.diff(xe) / 2
    widths[1:] += np.diff(xe) / 2
    return eb, ee, wb, we, np.ascontiguousarray(Wq), mid, half, widths


def run(raw, E, windows):
    eb, ee, wb, we, Wq, mid, half, widths = plan(E, *windows)
    pixels = raw.shape[1]
    maps = [np.empty(pixels) for _ in range(7)] + [np.empty(pixels, dtype=np.int32)]
    features(raw, E, eb, ee, wb, we, Wq, mid, half, widths, *maps)
    return maps


def main():
    path, images, side = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    windows = tuple(float(a) for a in sys.argv[4:8])
    threads = int(sys.argv[8]) if len(sys.argv) > 8 else numba.config.NUMBA_NUM_THREADS
    runs = int(sys.argv[9]) if len(sys.argv) > 9 else 3
    numba.set_num_threads(threads)
    raw = np.fromfile(path, dtype="<u2").reshape(images, side * side)
    E = 8900.0 + 2.0 * np.arange(images)
    run(raw[:, :64].copy(), E, windows)  # compile
    took = []
    for _ in range(runs):
        t = time.perf_counter()
        maps = run(raw, E, windows)
        took.append(time.perf_counter() - t)
    took.sort()
    print("numba: %.4f s (%d threads; %d pixels; mean edge at half the jump %.3f eV, mean white line %.3f eV)"
          % (took[len(took) // 2], threads, side * side, np.nanmean(maps[2]), np.nanmean(maps[0])))


main()
