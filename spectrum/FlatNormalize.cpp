// Sorbentine's normalisation on flat per-point arrays, for many spectra on the same energies.
#include "spectrum/FlatNormalize.h"

#include "app/TextUtils.h"
#include "spectrum/Constants.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

FlatNormalize::FlatNormalize(const QVector<double> &energies, int linear, const SuggestElm &cond)
    : n(energies.size())
    , linear(linear)
    , cond(cond)
    , energies(energies)
{
    // A point's own energy is found without a search only where the energies rise strictly
    // (which also keeps NaN out); the edge refinement needs three points.
    ok = thisBuild == Build::Sorbentine && n >= 3;
    for (int i = 0; ok && i + 1 < n; ++i)
        ok = energies[i] < energies[i + 1];
    if (!ok)
        return;
    lambda.resize(n);
    lambda3.resize(n);
    for (int i = 0; i < n; ++i) {
        const double l = hc / energies[i]; // λ, Å
        lambda[i] = l;
        lambda3[i] = l * l * l;
    }
    QVector<QPointF> p(n);
    for (int i = 0; i < n; ++i)
        p[i] = QPointF(energies[i], 0);
    search = edgeSearchWindow(p.constData(), n, cond.use, cond.E0 + cond.preEnd, cond.E0 + cond.postStart);
    ownBound = ownValueBounds(energies.constData(), n);
    normalizedFrom = 0;
    normalizedTo = n;

    // The windows of the straight lines for every first guess, with the energies' sums over
    // them: the pre window's from point 0 (a running sum), the post window's from its first
    // point to point n − 2.
    const XafsSpectrum probe(Spectrum(), QStringLiteral("Body-AaP"), linear, 0.0, cond);
    preEnd = probe.preEnd;
    postStart = probe.postStart;
    const double *e = energies.constData();
    const auto firstAtOrAbove = [e, this](double E) { return int(std::lower_bound(e, e + n, E) - e); };
    std::vector<double> sx(size_t(n) + 1), sxx(size_t(n) + 1);
    double a = 0, b = 0;
    for (int i = 0; i < n; ++i) {
        sx[size_t(i)] = a;
        sxx[size_t(i)] = b;
        a += e[i];
        b += e[i] * e[i];
    }
    sx[size_t(n)] = a;
    sxx[size_t(n)] = b;
    windows.assign(size_t(n), Window());
    for (int c = 0; c < n; ++c) {
        Window &w = windows[size_t(c)];
        const double preTo = e[c] + preEnd;
        const double postFrom = e[c] + postStart;
        w.bounds = !std::isnan(preTo) && !std::isnan(postFrom);
        if (!w.bounds)
            continue;
        w.preTo = firstAtOrAbove(preTo);
        w.postFrom = firstAtOrAbove(postFrom);
        w.preSx = sx[size_t(w.preTo)];
        w.preSxx = sxx[size_t(w.preTo)];
        for (int i = w.postFrom; i < n - 1; ++i) {
            w.postSx += e[i];
            w.postSxx += e[i] * e[i];
        }
    }
}

std::vector<double> FlatNormalize::ownValueBounds(const double *E, int n)
{
    std::vector<double> bound(size_t(std::max(n, 0)), -1.0);
    for (int i = 0; i + 1 < n; ++i) {
        if (!(E[i] < E[i + 1]))
            return std::vector<double>(size_t(n), -1.0);
    }
    for (int i = 0; i + 1 < n; ++i) {
        if (std::isfinite(E[i]))
            bound[size_t(i)] = 1e300 * (E[i + 1] - E[i]);
    }
    return bound;
}

void FlatNormalize::setNormalizedRange(int from, int to)
{
    normalizedFrom = std::clamp(from, 0, n);
    normalizedTo = std::clamp(to, normalizedFrom, n);
}

void FlatNormalize::prepare(Scratch &w) const
{
    // As Body's bin recipe builds a spectrum, without its points yet: nothing is normalised.
    w.spectrum = XafsSpectrum(Spectrum(), QStringLiteral("Body-AaP"), linear, 0.0, cond);
    w.spectrum.points.resize(n);
    QPointF *p = w.spectrum.points.data();
    for (int i = 0; i < n; ++i)
        p[i] = QPointF(energies[i], 0);
    w.values.assign(size_t(n), 0.0);
    w.smoothed.assign(size_t(n), 0.0);
    w.preSy.assign(size_t(n) + 1, 0.0);
    w.preSxy.assign(size_t(n) + 1, 0.0);
    w.postGuess = -1;
    w.own.assign(size_t(n), 0.0);
    w.pre.assign(size_t(n), 0.0);
    w.post.assign(size_t(n), 0.0);
    w.dnorm.assign(size_t(n), 0.0);
}

namespace {
// The smoothed value at E[i] through the segment that starts at point i (the last segment at
// the last point), by lerp; out of line, away from the loop that seldom needs it.
__attribute__((noinline)) double smoothedByLerp(const double *e, const double *s, int n, int i)
{
    const int q = std::min(i, n - 2);
    return lerp(e[i], e[q], s[q], e[q + 1], s[q + 1]);
}
// steepestRise(s, from, to), where the processor has them without a branch on the values
// (which rise wins is the data's): max(rise, best) keeps best for a NaN rise and for an equal
// one, as rise > best does.
int steepestRiseOf(const double *s, int from, int to)
{
#if defined(__SSE2__)
    __m128d best = _mm_setzero_pd();
    int index = 0;
    for (int i = from; i < to; ++i) {
        const __m128d rise = _mm_set_sd(s[i + 1] - s[i]);
        const int higher = _mm_comigt_sd(rise, best);
        index = higher ? i : index;
        best = _mm_max_sd(rise, best);
    }
    return index;
#else
    return steepestRise(s, from, to);
#endif
}
} // namespace

void FlatNormalize::smoothAndSum(Scratch &w, PassSums &out) const
{
    QPointF *p = w.spectrum.points.data();
    const double *e = energies.constData();
    const double *y = w.values.data();
    double *s = w.smoothed.data();
    double *preSy = w.preSy.data();
    double *preSxy = w.preSxy.data();

    // One pass over the points: Spectrum::runningMean(p, n, 2) (its running sum over the
    // window [i − 2, i + 2] clipped at both ends), beside it the sums of the pre line from
    // point 0 (Σy and ΣE·y at every point, whatever its window turns out to be) and those of
    // the post line from the first point of the last spectrum's window (used where this one's
    // starts there too): each value by the same operations in the same order as its own step.
    // The sums' chains run in the shadow of the running sum's.
    const int guess = w.postGuess;
    double guessSy = 0, guessSxy = 0;
    {
        double sum = 0;
        int count = 0;
        for (int j = 0; j <= 2 && j < n; ++j) {
            sum += y[j];
            ++count;
        }
        double sy = 0, sxy = 0;
        for (int i = 0; i < n; ++i) {
            const double yi = y[i];
            p[i].setY(yi);
            s[i] = sum / count;
            if (i - 2 >= 0) {
                sum -= y[i - 2];
                --count;
            }
            if (i + 3 < n) {
                sum += y[i + 3];
                ++count;
            }
            preSy[i] = sy;
            preSxy[i] = sxy;
            const double ey = e[i] * yi;
            sy += yi;
            sxy += ey;
            if (i >= guess && i < n - 1) {
                guessSy += yi;
                guessSxy += ey;
            }
        }
        preSy[n] = sy;
        preSxy[n] = sxy;
    }
    out.guess = guess;
    out.guessSy = guessSy;
    out.guessSxy = guessSxy;
}

FlatNormalize::StraightLines FlatNormalize::solveStraight(XafsSpectrum &x, int c, const double *y, int stride,
                                                          double preSy, double preSxy, const PassSums &sums) const
{
    // The sums of the pre line from the first pass; the post line's from it where it summed
    // from the line's first point, else summed here.
    const double *e = energies.constData();
    const Window &win = windows[size_t(c)];
    StraightLines lines;
    lines.preN = win.preTo;
    lines.postN = std::max(n - 1 - win.postFrom, 0);
    double postSy = sums.guessSy, postSxy = sums.guessSxy;
    if (sums.guess != win.postFrom || sums.guess < 0) {
        postSy = 0;
        postSxy = 0;
        for (int i = win.postFrom; i < n - 1; ++i) {
            const double yi = y[qptrdiff(i) * stride];
            postSy += yi;
            postSxy += e[i] * yi;
        }
    }
    const double edge0 = e[c];
    const double preTo = edge0 + x.preEnd;
    const double postFrom = edge0 + x.postStart;
    lines.preOk = x.pre.solveStraightSums(lines.preN, e[0], preTo, linear, preSy, preSxy, win.preSx, win.preSxx);
    lines.postOk
        = x.post.solveStraightSums(lines.postN, postFrom, e[n - 1], linear, postSy, postSxy, win.postSx, win.postSxx);
    return lines;
}

void FlatNormalize::finishStraight(XafsSpectrum &x, int c, const StraightLines &lines, double preSum,
                                   double postSum) const
{
    x.pre.finishStraight(lines.preN, preSum, lines.preOk);
    x.post.finishStraight(lines.postN, postSum, lines.postOk);
    x.joinBaseLines(energies[c]);
}

bool FlatNormalize::normalize(Scratch &w) const
{
    PassSums sums;
    smoothAndSum(w, sums);
    return normalizeSummed(w, sums);
}

bool FlatNormalize::normalizeSummed(Scratch &w, const PassSums &sums) const
{
    XafsSpectrum &x = w.spectrum;
    const double *e = energies.constData();
    const double *y = w.values.data();
    double *s = w.smoothed.data();
    double *own = w.own.data();
    const double *preSy = w.preSy.data();
    const double *preSxy = w.preSxy.data();
    const double *bound = ownBound.data();
    const int c = search.search ? steepestRiseOf(s, search.from, search.to) : 0;

    // Spectrum::smoothedValueAt(E) at a point's own energy: at the first point and inside, the
    // segment that starts at the point, read without a division where that is exact (two
    // points at once where it is for both); at the last, the last segment.
    const auto ownAt = [&](int i) {
        if (!(i < n - 1 && ownValue(s[i], s[i + 1], bound[i], own[i])))
            own[i] = smoothedByLerp(e, s, n, i);
    };
    {
        int i = 0;
        for (; i + 2 < n; i += 2) {
            FlatLanes::Pair two;
            if (ownValues(s + i, bound + i, two)) {
                FlatLanes::store(own + i, two);
            } else {
                ownAt(i);
                ownAt(i + 1);
            }
        }
        for (; i < n; ++i)
            ownAt(i);
    }

    // The first guess and the base lines, as the spectrum's own normalisation finds them, from
    // lines as fresh as a new spectrum's.
    const double edge0 = e[c];
    x.pre = VictLine();
    x.post = VictLine();
    const Window &win = windows[size_t(c)];
    if (linear && win.bounds) {
        // The straight lines over the points of their windows, planned for this guess
        // (VictLine::fitStraightRange); the squares of the residuals of both lines summed
        // together, each in point order.
        const StraightLines lines = solveStraight(x, c, y, 1, preSy[win.preTo], preSxy[win.preTo], sums);
        w.postGuess = win.postFrom;
        const VictLine &a = x.pre;
        const VictLine &b = x.post;
        const double aSlope = a.slope, aC0 = a.c0, bSlope = b.slope, bC0 = b.c0;
        const double *yPost = y + win.postFrom;
        const double *ePost = e + win.postFrom;
        const int preN = lines.preN, postN = lines.postN;
        double preSum = 0, postSum = 0;
        const int both = std::min(preN, postN);
        for (int i = 0; i < both; ++i) {
            const double r = y[i] - (aSlope * e[i] + aC0);
            preSum += r * r;
            const double t = yPost[i] - (bSlope * ePost[i] + bC0);
            postSum += t * t;
        }
        for (int i = both; i < preN; ++i) {
            const double r = y[i] - (aSlope * e[i] + aC0);
            preSum += r * r;
        }
        for (int i = both; i < postN; ++i) {
            const double t = yPost[i] - (bSlope * ePost[i] + bC0);
            postSum += t * t;
        }
        finishStraight(x, c, lines, preSum, postSum);
    } else {
        x.fitBaseLines(edge0, linear);
    }
    if (x.pre.junctionActive || x.post.junctionActive)
        return false;

    // The lines without junctions at every point, as VictLine::plainValue gives them.
    double *pv = w.pre.data();
    double *qv = w.post.data();
    const VictLine &a = x.pre;
    const VictLine &b = x.post;
    if (linear) {
        using namespace FlatLanes;
        const Pair ac0 = {a.c0, a.c0}, aSlope = {a.slope, a.slope};
        const Pair bc0 = {b.c0, b.c0}, bSlope = {b.slope, b.slope};
        int i = 0;
        for (; i + 2 <= n; i += 2) {
            const Pair E = load(e + i);
            store(pv + i, ac0 + aSlope * E);
            store(qv + i, bc0 + bSlope * E);
        }
        for (; i < n; ++i) {
            pv[i] = a.c0 + a.slope * e[i];
            qv[i] = b.c0 + b.slope * e[i];
        }
    } else {
        const double *l = lambda.constData();
        const double *l3 = lambda3.constData();
        for (int i = 0; i < n; ++i) {
            pv[i] = (a.D * l[i] + a.C) * l3[i] + a.c0;
            qv[i] = (b.D * l[i] + b.C) * l3[i] + b.c0;
        }
    }

    // XafsSpectrum::refineEdge: the steepest rise of the smoothed values across the midline.
    // Few points cross the midline: two points are tested at once, and each of a pair where
    // either does is taken in turn.
    double best = 0;
    int bestIndex = 0;
    const auto refineAt = [&](int i) {
        const double g = (pv[i] + qv[i]) / 2;
        const double sPrev = own[i - 1];
        const double sNext = own[i + 1];
        if (sPrev < g && g < sNext && sNext - sPrev > best) {
            best = sNext - sPrev;
            bestIndex = i;
        }
    };
    {
        using namespace FlatLanes;
        const Pair two = {2.0, 2.0};
        int i = 1;
        for (; i + 1 <= n - 2; i += 2) {
            const Pair g = (load(pv + i) + load(qv + i)) / two;
            const Mask across = (load(own + i - 1) < g) & (g < load(own + i + 1));
            if (across[0] | across[1]) {
                refineAt(i);
                refineAt(i + 1);
            }
        }
        for (; i <= n - 2; ++i)
            refineAt(i);
    }
    w.edge = e[bestIndex];
    w.dMut = qv[bestIndex] - pv[bestIndex];

    double *d = w.dnorm.data();
    {
        using namespace FlatLanes;
        int i = normalizedFrom;
        for (; i + 2 <= normalizedTo; i += 2) {
            const Pair lo = load(pv + i);
            store(d + i, (load(y + i) - lo) / (load(qv + i) - lo));
        }
        for (; i < normalizedTo; ++i)
            d[i] = (y[i] - pv[i]) / (qv[i] - pv[i]);
    }

    if (cond.use && edgeRejected(cond, w.edge, w.dMut, x.pre.rms, x.post.rms)) {
        w.edge = cond.E0;
        w.dMut = 0;
    }
    return true;
}
