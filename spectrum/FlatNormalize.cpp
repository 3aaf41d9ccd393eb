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
    if (linear && !std::isnan(preTo) && !std::isnan(postFrom)) {
        // The straight lines over the points of their windows, found among the rising energies.
        const double *e = energies.constData();
        const auto firstAtOrAbove = [e, this](double E) { return int(std::lower_bound(e, e + n, E) - e); };
        const double preFrom = p[0].x();
        const double postTo = p[n - 1].x();
        x.pre.fitStraightRange(p, n, firstAtOrAbove(preFrom), firstAtOrAbove(preTo), preFrom, preTo, linear);
        x.post.fitStraightRange(p, n, firstAtOrAbove(postFrom), firstAtOrAbove(postTo), postFrom, postTo, linear);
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
        for (int i = 0; i < n; ++i) {
            const double E = p[i].x();
            pv[i] = a.c0 + a.slope * E;
            qv[i] = b.c0 + b.slope * E;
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
    for (int i = 0; i < n; ++i) {
        const double E = p[i].x();
        // Spectrum::smoothedValueAt(E): at the first point and inside, the segment that starts
        // at the point; at the last, the last segment.
        const int q = std::min(i, n - 2);
        own[i] = lerp(E, p[q].x(), s[q], p[q + 1].x(), s[q + 1]);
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
    for (int i = 0; i < n; ++i)
        d[i] = (p[i].y() - pv[i]) / (qv[i] - pv[i]);

    if (cond.use && edgeRejected(cond, w.edge, w.dMut, x.pre.rms, x.post.rms)) {
        w.edge = cond.E0;
        w.dMut = 0;
    }
    return true;
}
