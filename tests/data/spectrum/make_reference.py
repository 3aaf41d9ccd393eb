#!/usr/bin/python3
"""Reference values for the normalisation tests, worked out apart from the C++ code.

Builds a few synthetic absorption spectra on a 1 eV grid (arctan and tanh edges, straight and
Victoreen base lines, a suggestion near and far from the edge, crossing lines, a negative jump)
and normalises each of them with an implementation written from the algorithm description:
the line fits are solved as least-squares problems by numpy.linalg.lstsq on the design matrix
(not by normal equations and LU, as the program does), the rest follows the description step by
step in plain floats.

Writes normalize_reference.json next to this script: per case the input points (stored energies),
the shift that applies to them (0: not shifted), the conditions and the expected results. Run it again after changing a case:

    /usr/bin/python3 tests/data/spectrum/make_reference.py
"""

import json
import math
import os

import numpy as np

HC = 12398.424360387684


def lerp(x, x0, y0, x1, y1):
    if x0 == x1:
        return (y0 + y1) / 2
    return (y1 - y0) / (x1 - x0) * (x - x0) + y0


def interpolate(xs, vs, e):
    """Linear interpolation with linear extrapolation through the end pairs."""
    n = len(xs)
    if n == 0:
        return 0.0
    if n == 1:
        return vs[0]
    if e <= xs[0]:
        return lerp(e, xs[0], vs[0], xs[1], vs[1])
    if e >= xs[n - 1]:
        return lerp(e, xs[n - 2], vs[n - 2], xs[n - 1], vs[n - 1])
    lo, hi = 0, n - 1
    while lo < hi - 1:
        mid = (lo + hi) // 2
        if e < xs[mid]:
            hi = mid
        else:
            lo = mid
    return lerp(e, xs[lo], vs[lo], xs[hi], vs[hi])


def smooth(ys, k):
    """Centred mean over [i - k, i + k] clipped at the ends (computed directly, no running sum)."""
    n = len(ys)
    return [float(np.mean(ys[max(0, i - k):min(n - 1, i + k) + 1])) for i in range(n)]


class Line:
    def __init__(self):
        self.linear = 1
        self.c0 = self.C = self.D = self.slope = 0.0
        self.rms = 0.0
        self.npoints = 0
        self.a = self.b = 0.0
        self.junction = False
        self.after_end = True
        self.samples_x = []
        self.samples_y = []
        self.fit_ok = False

    def plain(self, e):
        if self.linear:
            return self.c0 + self.slope * e
        lam = HC / e
        return self.c0 + self.C * lam ** 3 + self.D * lam ** 4

    def value(self, e):
        if self.junction and ((e > self.b) if self.after_end else (e < self.a)):
            return interpolate(self.samples_x, self.samples_y, e)
        return self.plain(e)

    def fit(self, xs, ys, a, b, linear):
        self.linear, self.a, self.b = linear, a, b
        n_total = len(xs)
        sel = []
        for x, y in zip(xs, ys):
            if x >= b:
                break
            if x < a:
                continue
            sel.append((x, y))
        if linear:
            if n_total <= 2:
                self.fit_ok = False
                return False
            if len(sel) < 2:
                self.slope = 0.0
                self.c0 = sum(y for _, y in sel)
                ok = False
            else:
                X = np.array([[x, 1.0] for x, _ in sel])
                Y = np.array([y for _, y in sel])
                sol = np.linalg.lstsq(X, Y, rcond=None)[0]
                self.slope, self.c0 = float(sol[0]), float(sol[1])
                ok = True
            res = [y - (self.slope * x + self.c0) for x, y in zip(xs, ys) if a <= x < b]
        else:
            if n_total <= 3:
                self.fit_ok = False
                return False
            X = np.array([[1.0, (HC / x) ** 3, (HC / x) ** 4] for x, _ in sel])
            Y = np.array([y for _, y in sel])
            sol = np.linalg.lstsq(X, Y, rcond=None)[0]
            self.c0, self.C, self.D = (float(v) for v in sol)
            ok = True
            res = [y - self.plain(x) for x, y in zip(xs, ys) if a <= x <= b]
        self.npoints = len(res)
        self.rms = math.sqrt(sum(r * r for r in res) / len(res)) if res else 1.0
        self.fit_ok = ok
        return ok

    def sample(self, k):
        self.samples_x, self.samples_y = [], []
        t = 0.0
        for _ in range(100):
            w = [(1 - t) ** 3, 3 * (1 - t) ** 2 * t, 3 * (1 - t) * t ** 2, t ** 3]
            self.samples_x.append(sum(wi * p[0] for wi, p in zip(w, k)))
            self.samples_y.append(sum(wi * p[1] for wi, p in zip(w, k)))
            t += 0.01


def junction_of_pre(P, Q):
    P.junction = False
    sP, sQ = P.slope, Q.slope
    if not P.linear or not sQ < sP:
        return
    e, g = P.b, Q.b
    gap = Q.plain(e) - P.plain(e)
    xc = e - gap / (sQ - sP)
    m = (xc - e) / (g - e) / 2
    if m > 1:
        return
    o = 0.1 * m * (g - e)
    h = Q.plain(g) - m * gap / 2
    P.sample([(e, P.plain(e)), (e + o, P.plain(e) + sP * o), (g - o, h - sQ * o), (g, h)])
    P.junction, P.after_end = True, True


def junction_of_post(Q, P):
    Q.junction = False
    sP, sQ = P.slope, Q.slope
    if not Q.linear or not sQ > sP:
        return
    e, g = P.a, Q.a
    gap = Q.plain(e) - P.plain(e)
    l = ((-gap / (sQ - sP)) + e - g) / (e - g) / 2
    if l > 1:
        return
    s = P.plain(e) + l * (Q.plain(g) - P.plain(g)) / 2
    o = 0.1 * l * (e - g)
    Q.sample([(e, s), (e - o, s - sP * o), (g + o, Q.plain(g) + sQ * o), (g, Q.plain(g))])
    Q.junction, Q.after_end = True, False


def normalize(xs, ys, linear, cond):
    n = len(xs)
    sm = smooth(ys, 2)
    use = cond["use"]
    pre_end = cond["preEnd"] if use else -10.0
    post_start = cond["postStart"] if use else 10.0
    c = 0
    search, d, e = True, 0, n - 1
    if use:
        lo, hi = cond["E0"] + cond["preEnd"], cond["E0"] + cond["postStart"]
        mids = [(xs[i] + xs[i + 1]) / 2 for i in range(n - 1)]
        if n < 2 or mids[0] > hi:
            search = False
        else:
            d = next((i for i in range(n - 1) if mids[i] > lo), n - 1)
            e = next((i for i in range(1, n - 1) if mids[i] > hi), n - 1)
    if search:
        rises = [sm[i + 1] - sm[i] for i in range(d, e)]
        if rises and max(rises) > 0:
            c = d + int(np.argmax(rises))  # argmax returns the first of equal maxima
    edge0 = xs[c]

    pre, post = Line(), Line()
    pre.fit(xs, ys, xs[0], edge0 + pre_end, linear)
    post.fit(xs, ys, edge0 + post_start, xs[-1], linear)
    jump = post.value(edge0) - pre.value(edge0)
    corrected = jump < 0
    if corrected:
        pre.c0 += 0.55 * abs(jump)
        post.c0 -= 0.55 * abs(jump)
    junction_of_pre(pre, post)
    junction_of_post(post, pre)

    best, best_i = 0.0, 0
    for i in range(1, n - 1):
        g = (pre.value(xs[i]) + post.value(xs[i])) / 2
        s_prev, s_next = sm[i - 1], sm[i + 1]
        if s_prev < g < s_next and s_next - s_prev > best:
            best, best_i = s_next - s_prev, i
    edge = xs[best_i]
    dmut = post.value(edge) - pre.value(edge)
    normalized = [(y - post.value(x)) / dmut + 1 for x, y in zip(xs, ys)]
    pre_dbl = [(y - pre.value(x)) / (post.value(x) - pre.value(x)) for x, y in zip(xs, ys)]
    rejected, dmut_computed = False, dmut
    if use:
        th = cond["thJumpSigma"]
        if (edge < cond["E0"] + cond["preEnd"] or edge > cond["E0"] + cond["postStart"]
                or (dmut < th * pre.rms and dmut < th * post.rms)):
            edge, dmut, rejected = cond["E0"], 0.0, True

    def line_out(L):
        probes = [xs[0], (xs[0] + xs[-1]) / 2, xs[-1]]
        if L.junction:
            lo_s, hi_s = min(L.samples_x), max(L.samples_x)
            probes += [lo_s + (hi_s - lo_s) * f for f in (0.013, 0.25, 0.5, 0.77, 0.999)]
            probes += [hi_s + 3.0, lo_s - 3.0]
        return {
            "linear": L.linear, "c0": L.c0, "slope": L.slope, "C": L.C, "D": L.D,
            "rms": L.rms, "nPoints": L.npoints, "rangeStart": L.a, "rangeEnd": L.b,
            "fitOk": L.fit_ok, "junctionActive": L.junction, "junctionAfterEnd": L.after_end,
            "probes": [[p, L.value(p)] for p in probes],
        }

    return {
        "edge0": edge0, "jumpCorrected": corrected, "edge": edge, "dMut": dmut,
        "rejected": rejected, "dMutComputed": dmut_computed, "pre": line_out(pre), "post": line_out(post),
        "normalized": normalized, "preBaseDoubleNormalized": pre_dbl,
    }


def step_atan(e, e0, w):
    return 0.5 + np.arctan((e - e0) / w) / np.pi


def step_tanh(e, e0, w):
    return 0.5 * (1 + np.tanh((e - e0) / w))


NO_SUGGESTION = {"use": False, "Z": 29, "edge": 0, "E0": 8984.36029, "preEnd": -20.0,
                 "postStart": 20.0, "thJumpSigma": 1.0}


def suggestion(e0, pre_end=-20.0, post_start=20.0, th=1.0):
    return {"use": True, "Z": 29, "edge": 0, "E0": e0, "preEnd": pre_end,
            "postStart": post_start, "thJumpSigma": th}


def cases():
    rng = np.random.RandomState(20240611)
    grid = np.arange(8884.0, 9084.0, 1.0)  # 200 points, 1 eV apart
    out = []

    # Arctan edge, lines far from crossing: no junction.
    y = 0.2 + 1e-4 * (grid - 8884) + step_atan(grid, 8984.0, 1.5) * (1.0 - 3e-4 * (grid - 8984))
    out.append(("atan_straight", grid, y, 1, NO_SUGGESTION))

    # Tanh edge with noise, with a suggestion near the edge.
    y = 0.3 - 2e-4 * (grid - 8884) + 0.8 * step_tanh(grid, 8979.5, 2.0) + rng.normal(0, 0.002, grid.size)
    out.append(("tanh_suggested", grid, y, 1, suggestion(8980.0)))
    # The same spectrum with the suggestion 120 eV above its edge: rejected.
    out.append(("tanh_far_suggestion", grid, y, 1, suggestion(9100.0)))
    # A small jump on lines with an alternating ripple (rms 0.01 below the edge, 0.002 above):
    # with thJumpSigma 5 it is below the pre line's noise only and kept; with 20, below both.
    ripple = np.where(np.arange(grid.size) % 2 == 0, 1.0, -1.0)
    amp = np.where(grid < 8980.0, 0.01, 0.002)
    y = 0.3 + 0.03 * step_tanh(grid, 8980.0, 0.3) + amp * ripple
    out.append(("jump_within_one_noise", grid, y, 1, suggestion(8980.0, th=5.0)))
    out.append(("jump_within_both_noises", grid, y, 1, suggestion(8980.0, th=20.0)))

    # Steep rising pre-edge and falling post-edge: the pre line gets a Bezier junction.
    y = 0.2 + 5e-3 * (grid - 8884) + step_atan(grid, 8984.0, 1.0) * (0.6 - 1e-2 * (grid - 8984))
    out.append(("crossing_pre_junction", grid, y, 1, NO_SUGGESTION))
    # Falling pre-edge and rising post-edge: the post line gets the junction.
    y = 1.2 - 5e-3 * (grid - 8884) + step_atan(grid, 8984.0, 1.0) * (0.6 + 1e-2 * (grid - 8984))
    out.append(("crossing_post_junction", grid, y, 1, NO_SUGGESTION))

    # Victoreen-shaped pre and post edges over a wider range.
    wide = np.arange(8700.0, 9300.0, 1.0)
    lam = HC / wide
    pre_mu = 0.05 + 0.02 * lam ** 3 + 0.01 * lam ** 4
    post_mu = 0.4 + 0.15 * lam ** 3 + 0.05 * lam ** 4
    y = pre_mu + step_atan(wide, 8984.0, 1.2) * (post_mu - pre_mu)
    out.append(("victoreen", wide, y, 0, NO_SUGGESTION))
    out.append(("victoreen_suggested", wide, y, 0, suggestion(8990.0, -30.0, 40.0)))

    # A falling step with a sharp spike before it: the edge guess sits on the spike and the
    # lines give a negative jump there, which moves them apart.
    y = 1.0 + 1e-4 * (grid - 8884) - 0.3 * step_tanh(grid, 9000.0, 1.0) - 1e-4 * (grid - 8884) * (grid > 9000)
    y = y + 0.5 * np.exp(-((grid - 8995.0) / 1.2) ** 2)
    out.append(("negative_jump", grid, y, 1, NO_SUGGESTION))

    # A falling step with a dip and a rise across the midline at the step, and a suggestion:
    # the refined edge lies inside the window but the jump there is negative, so it is rejected.
    y = np.interp(grid, [8884, 8980, 8982, 8985, 8988, 9083], [1.0, 1.0, 0.4, 1.2, 0.5, 0.5])
    y = y + np.where(grid < 8984, 1e-4, -1e-4) * (grid - 8984)  # distinct slopes, no tie
    out.append(("negative_jump_suggested", grid, y, 1, suggestion(8984.0)))

    # Noise-free edge with the window on the falling post-edge part: no rise inside the window,
    # so the guess is the first point of the whole spectrum.
    y = 0.3 - 2e-4 * (grid - 8884) + 0.8 * step_tanh(grid, 8979.5, 2.0)
    out.append(("no_rise_in_window", grid, y, 1, suggestion(9050.0)))
    # The spectrum starts above the window: no search, the guess is the first point.
    out.append(("starts_above_window", grid, y, 1, suggestion(8800.0)))

    # A shifted spectrum: stored energies 2.5 eV above the frame the normalisation works in.
    y = 0.3 - 2e-4 * (grid - 8884) + 0.8 * step_tanh(grid, 8979.5, 2.0) + rng.normal(0, 0.002, grid.size)
    out.append(("shifted_suggested", grid + 2.5, y, 1, suggestion(8980.0), 2.5))

    # Smoothed values never rise: the edge guess is the first point.
    y = 2.0 - 1e-3 * (grid - 8884)
    out.append(("no_rise", grid, y, 1, NO_SUGGESTION))
    return out


def main():
    result = []
    for case in cases():
        name, xs, ys, linear, cond = case[:5]
        shift = case[5] if len(case) > 5 else 0.0
        xs = [float(v) for v in xs]
        ys = [float(v) for v in ys]
        # The normalisation works on the effective energies, stored energy less the shift.
        expected = normalize([x - shift for x in xs], ys, linear, cond)
        result.append({"name": name, "linear": linear, "cond": cond, "shift": shift, "x": xs, "y": ys,
                       "expected": expected})
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "normalize_reference.json"), "w") as f:
        json.dump(result, f, indent=1)
        f.write("\n")
    for case in result:
        ex = case["expected"]
        print("%-24s edge0 %.2f edge %.2f dMut %.6g corrected %s rejected %s pre-junction %s post-junction %s"
              % (case["name"], ex["edge0"], ex["edge"], ex["dMut"], ex["jumpCorrected"], ex["rejected"],
                 ex["pre"]["junctionActive"], ex["post"]["junctionActive"]))


if __name__ == "__main__":
    main()
