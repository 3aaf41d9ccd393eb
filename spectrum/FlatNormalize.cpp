// Sorbentine's normalisation on flat per-point arrays, for many spectra on the same energies.
#include "spectrum/FlatNormalize.h"

#include "app/TextUtils.h"
#include "spectrum/Constants.h"

#include <algorithm>
#include <cmath>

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
    w.values = p;
    w.smoothed.assign(size_t(n), 0.0);
    w.own.assign(size_t(n), 0.0);
    w.pre.assign(size_t(n), 0.0);
    w.post.assign(size_t(n), 0.0);
    w.dnorm.assign(size_t(n), 0.0);
}

bool FlatNormalize::normalize(Scratch &w) const
{
    XafsSpectrum &x = w.spectrum;
    const QPointF *p = x.points.constData();
    Spectrum::runningMean(p, n, 2, w.smoothed.data());
    const double *s = w.smoothed.data();

    // The first guess and the base lines, as the spectrum's own normalisation finds them, from
    // lines as fresh as a new spectrum's.
    const int c = search.search ? steepestRise(s, search.from, search.to) : 0;
    const double edge0 = p[c].x();
    x.pre = VictLine();
    x.post = VictLine();
    const double preTo = edge0 + x.preEnd;
    const double postFrom = edge0 + x.postStart;
    const Window &win = windows[size_t(c)];
    if (linear && win.bounds) {
        // The straight lines over the points of their windows, planned for this guess.
        const double preFrom = p[0].x();
        const double postTo = p[n - 1].x();
        x.pre.fitStraightRange(p, n, 0, win.preTo, preFrom, preTo, linear, win.preSx, win.preSxx);
        x.post.fitStraightRange(p, n, win.postFrom, n - 1, postFrom, postTo, linear, win.postSx, win.postSxx);
        x.joinBaseLines(edge0);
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
        const double *e = energies.constData();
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
    double *own = w.own.data();
    const double *bound = ownBound.data();
    // Spectrum::smoothedValueAt(E): at the first point and inside, the segment that starts at
    // the point, read without a division where that is exact (two points at once where it is
    // for both); at the last, the last segment.
    const auto ownAt = [&](int i) {
        if (!(i < n - 1 && ownValue(s[i], s[i + 1], bound[i], own[i]))) {
            const int q = std::min(i, n - 2);
            own[i] = lerp(p[i].x(), p[q].x(), s[q], p[q + 1].x(), s[q + 1]);
        }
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

    // XafsSpectrum::refineEdge: the steepest rise of the smoothed values across the midline.
    double best = 0;
    int bestIndex = 0;
    for (int i = 1; i <= n - 2; ++i) {
        const double g = (pv[i] + qv[i]) / 2;
        const double sPrev = own[i - 1];
        const double sNext = own[i + 1];
        if (sPrev < g && g < sNext && sNext - sPrev > best) {
            best = sNext - sPrev;
            bestIndex = i;
        }
    }
    w.edge = p[bestIndex].x();
    w.dMut = qv[bestIndex] - pv[bestIndex];

    double *d = w.dnorm.data();
    {
        using namespace FlatLanes;
        int i = normalizedFrom;
        for (; i + 2 <= normalizedTo; i += 2) {
            const Pair y = {p[i].y(), p[i + 1].y()};
            const Pair lo = load(pv + i);
            store(d + i, (y - lo) / (load(qv + i) - lo));
        }
        for (; i < normalizedTo; ++i)
            d[i] = (p[i].y() - pv[i]) / (qv[i] - pv[i]);
    }

    if (cond.use && edgeRejected(cond, w.edge, w.dMut, x.pre.rms, x.post.rms)) {
        w.edge = cond.E0;
        w.dMut = 0;
    }
    return true;
}
