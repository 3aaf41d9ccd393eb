// Construction and normalisation of a spectrum under its SuggestElm conditions: the edge search,
// the base lines with their Bezier junctions, the edge refinement and the normalised curves.

#include "spectrum/XafsSpectrum.h"

#include <cmath>

XafsSpectrum::XafsSpectrum()
{
    setCond(QStringLiteral("No Name"), SuggestElm());
}

XafsSpectrum::XafsSpectrum(const Spectrum &s, const QString &name, int linear, double eCorr,
                           const SuggestElm &cond)
    : Spectrum(s)
{
    setCond(name, cond);
    this->linear = linear;
    this->eCorr = eCorr;
    if (!points.isEmpty())
        normalize(linear);
}

void XafsSpectrum::setCond(const QString &name, const SuggestElm &cond)
{
    this->name = name;
    this->cond = cond;
    plainFile = 1;
    linear = 1;
    preStart = -1000;
    preEnd = cond.use ? cond.preEnd : -10;
    postStart = cond.use ? cond.postStart : +10;
    postEnd = +1000;
    edge = 0;
    dMut = 0;
    eCorr = 0;
}

void XafsSpectrum::renormalize(int linear)
{
    if (!points.isEmpty())
        normalize(linear);
}

void XafsSpectrum::normalize(int linear)
{
    smooth(2);
    const int n = points.size();
    const QPointF *p = points.constData();
    const double *s = smoothed.constData();

    // First guess: the steepest rise of the smoothed values, inside the suggestion window when
    // the suggestion is in use.
    int c = 0;
    if (n > 0) {
        bool search = true;
        int d = 0;
        int e = n - 1;
        if (cond.use) {
            // Point midpoints against the window, both in stored energies when shifted.
            const double lo = shifted ? cond.E0 + cond.preEnd + shift : cond.E0 + cond.preEnd;
            const double hi = shifted ? cond.E0 + cond.postStart + shift : cond.E0 + cond.postStart;
            const auto mid = [p](int i) { return (p[i].x() + p[i + 1].x()) / 2; };
            if (n < 2 || mid(0) > hi) {
                search = false;
            } else {
                d = n - 1;
                for (int i = 0; i <= n - 2; ++i)
                    if (mid(i) > lo) {
                        d = i;
                        break;
                    }
                e = n - 1;
                for (int i = 1; i <= n - 2; ++i)
                    if (mid(i) > hi) {
                        e = i;
                        break;
                    }
            }
        }
        if (search) {
            double best = 0;
            for (int i = d; i < e; ++i) {
                const double rise = s[i + 1] - s[i];
                if (rise > best) {
                    c = i;
                    best = rise;
                }
            }
        }
    }
    const double edge0 = n > 0 ? effectiveX(c) : 0;
    edge = edge0;

    fitBaseLines(edge0, linear);
    edge = refineEdge();
    dMut = post.lineValue(edge) - pre.lineValue(edge);

    Spectrum *curves[] = {&normalized, &preBaseDoubleNormalized, &postBaseNormalized, &postBaseDoubleNormalized};
    for (Spectrum *curve : curves) {
        curve->points.clear();
        curve->resetRange();
        curve->points.reserve(n);
    }
    const double sh = shifted ? shift : 0.0;
    for (int i = 0; i < n; ++i) {
        const double X = p[i].x() - sh;
        const double y = p[i].y();
        const double pv = pre.lineValue(X);
        const double qv = post.lineValue(X);
        normalized.append(X, (y - qv) / dMut + 1);
        preBaseDoubleNormalized.append(X, (y - pv) / (qv - pv));
        postBaseNormalized.append(X, (y - qv) / dMut);
        postBaseDoubleNormalized.append(X, (y - qv) / (qv - pv));
    }

    // A rejected result keeps the curves computed above with the rejected jump.
    if (cond.use) {
        if (edge < cond.E0 + cond.preEnd || edge > cond.E0 + cond.postStart
            || (dMut < cond.thJumpSigma * pre.rms && dMut < cond.thJumpSigma * post.rms)) {
            edge = cond.E0;
            dMut = 0;
        }
    }
}

bool XafsSpectrum::fitBaseLines(double edge0, int linear)
{
    const int n = points.size();
    const double first = n > 0 ? effectiveX(0) : 0;
    const double last = n > 0 ? effectiveX(n - 1) : 0;
    const bool preOk = pre.fit(*this, first, edge0 + preEnd, linear);
    const bool postOk = post.fit(*this, edge0 + postStart, last, linear);

    // The jump at the guess is judged on the lines just fitted. A junction left from an earlier
    // normalisation belongs to other lines (another file, another line form) and is rebuilt
    // below anyway; reading it here would make the result depend on the spectrum's history.
    pre.junctionActive = false;
    post.junctionActive = false;
    const double jump = post.lineValue(edge0) - pre.lineValue(edge0);
    if (jump < 0) {
        // Moves the lines apart: a jump of −j becomes −2.1·j at the guess.
        const double move = 0.55 * std::fabs(jump);
        pre.c0 += move;
        pre.a0 += move;
        post.c0 -= move;
        post.a0 -= move;
    }

    pre.genCorrectedInPost(post);
    post.genCorrectedInPre(pre);
    return preOk && postOk;
}

double XafsSpectrum::refineEdge() const
{
    const int n = points.size();
    if (n == 0)
        return 0;
    if (n <= 2)
        return effectiveX(0);
    const QPointF *p = points.constData();
    const double sh = shifted ? shift : 0.0;
    double best = 0;
    int bestIndex = 0;
    for (int i = 1; i <= n - 2; ++i) {
        const double X = p[i].x() - sh;
        const double g = (pre.lineValue(X) + post.lineValue(X)) / 2; // midline of the two lines
        // The neighbours' smoothed values, looked up at their effective energies like every
        // other lookup of the normalisation (for an unshifted spectrum, their own values).
        const double sPrev = smoothedValueAt(p[i - 1].x() - sh);
        const double sNext = smoothedValueAt(p[i + 1].x() - sh);
        if (sPrev < g && g < sNext && sNext - sPrev > best) {
            best = sNext - sPrev;
            bestIndex = i;
        }
    }
    return effectiveX(bestIndex);
}
