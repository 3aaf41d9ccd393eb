// The normalisation of a spectrum in each build, side by side: the first edge guess, the base
// lines in their windows, the junction, the refined edge, the jump and the normalised curves.
//   Sorbentine: under its SuggestElm conditions; lines from the first point to preEnd beyond the
//     guess and from postStart beyond it to the last point, with Bezier or cubic junctions; a
//     result outside the window or without a jump is put back to the suggestion.
//   SorbentineC: with a suggested edge energy; the same line windows, joined by a cubic; the
//     same check against the suggestion's own window.
//   SorbentineD: with a hint that only bounds the search for the first edge guess; the lines in
//     the fixed windows around the guess; the edge and the jump found stand.

#include "spectrum/XafsSpectrum.h"

#include "spectrum/EdgeSteps.h"

#include <cmath>

EdgeSearch edgeSearchWindow(const QPointF *p, int n, bool useWindow, double lo, double hi)
{
    EdgeSearch w;
    w.to = n - 1;
    if (!useWindow)
        return w;
    const auto mid = [p](int i) { return (p[i].x() + p[i + 1].x()) / 2; };
    if (n < 2 || mid(0) > hi) {
        w.search = false;
        return w;
    }
    w.from = n - 1;
    for (int i = 0; i <= n - 2; ++i)
        if (mid(i) > lo) {
            w.from = i;
            break;
        }
    w.to = n - 1;
    for (int i = 1; i <= n - 2; ++i)
        if (mid(i) > hi) {
            w.to = i;
            break;
        }
    return w;
}

int steepestRise(const double *s, int from, int to)
{
    double best = 0;
    int index = 0;
    for (int i = from; i < to; ++i) {
        const double rise = s[i + 1] - s[i];
        if (rise > best) {
            best = rise;
            index = i;
        }
    }
    return index;
}

bool edgeRejected(const SuggestElm &cond, double edge, double dMut, double preRms, double postRms)
{
    return edge < cond.E0 + cond.preEnd || edge > cond.E0 + cond.postStart
        || (dMut < cond.thJumpSigma * preRms && dMut < cond.thJumpSigma * postRms);
}

void XafsSpectrum::normalize(LineFormFlag form)
{
    if constexpr (thisBuild == Build::Sorbentine)
        normalizeUnderConditions(form);
    else if constexpr (thisBuild == Build::SorbentineC)
        normalizeWithSuggestion(form);
    else
        normalizeWithHint(form);
}

void XafsSpectrum::renormalize(int linear)
{
    if (!points.isEmpty())
        normalize(linear);
}

void XafsSpectrum::normalizeUnderConditions(int linear)
{
    smooth(2);
    const int n = points.size();
    const QPointF *p = points.constData();
    const double *s = smoothed.constData();

    // First guess: the steepest rise of the smoothed values, inside the suggestion window when
    // the suggestion is in use: point midpoints against the window, both in stored energies
    // when shifted.
    int c = 0;
    if (n > 0) {
        const double lo = shifted ? cond.E0 + cond.preEnd + shift : cond.E0 + cond.preEnd;
        const double hi = shifted ? cond.E0 + cond.postStart + shift : cond.E0 + cond.postStart;
        const EdgeSearch w = edgeSearchWindow(p, n, cond.use, lo, hi);
        if (w.search)
            c = steepestRise(s, w.from, w.to);
    }
    const double edge0 = n > 0 ? effectiveX(c) : 0;
    edge = edge0;

    fitBaseLines(edge0, linear);
    edge = refineEdge();
    dMut = post.lineValue(edge) - pre.lineValue(edge);

    rebuildNormalizedCurves();

    // A rejected result keeps the curves computed above with the rejected jump.
    if (cond.use && edgeRejected(cond, edge, dMut, pre.rms, post.rms)) {
        edge = cond.E0;
        dMut = 0;
    }
}

void XafsSpectrum::normalizeWithSuggestion(bool victoreen)
{
    if (points.isEmpty())
        return;
    smooth(2);
    const double edge0 = effectiveX(firstGuessIndex(useSuggestion));
    edge = edge0;
    fitBaseLines(edge0, victoreen);
    edge = refineEdge();
    dMut = post.lineValue(edge) - pre.lineValue(edge);
    rebuildNormalizedCurves();

    // The window is that of the suggestion itself, not moved by the shift; the curves keep the
    // jump they were built with.
    if (useSuggestion
        && (edge < suggestedEeV + preEnd || edge > suggestedEeV + postStart || (pre.rms > dMut && post.rms > dMut))) {
        edge = suggestedEeV;
        dMut = 0;
    }
}

void XafsSpectrum::normalizeWithHint(bool victoreen)
{
    if (points.isEmpty())
        return;
    smooth(2);
    const double edge0 = effectiveX(firstGuessIndex(suggestedEeV > 0));
    edge = edge0;
    fitBaseLines(edge0, victoreen);
    edge = refineEdge();
    dMut = post.lineValue(edge) - pre.lineValue(edge);
    rebuildNormalizedCurves();
}

bool XafsSpectrum::fitBaseLines(double edge0, LineFormFlag form)
{
    // Sorbentine and SorbentineC fit from the first point to preEnd beyond the guess and from
    // postStart beyond it to the last point; SorbentineD in the fixed windows around the guess.
    const int n = points.size();
    const bool fixedWindows = thisBuild == Build::SorbentineD;
    const double preFrom = fixedWindows ? edge0 + preStart : (n > 0 ? effectiveX(0) : 0);
    const double postTo = fixedWindows ? edge0 + postEnd : (n > 0 ? effectiveX(n - 1) : 0);
    const bool preOk = pre.fit(*this, preFrom, edge0 + preEnd, form);
    const bool postOk = post.fit(*this, edge0 + postStart, postTo, form);
    joinBaseLines(edge0);
    return preOk && postOk;
}

void XafsSpectrum::joinBaseLines(double edge0)
{
    if constexpr (thisBuild == Build::Sorbentine) {
        // The jump at the guess is judged on the lines just fitted. A junction left from an
        // earlier normalisation belongs to other lines (another file, another line form) and is
        // rebuilt below anyway; reading it here would make the result depend on the spectrum's
        // history.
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
    } else {
        // Each routine switches its own junction off first and on again only for the steeper
        // straight line, so at most one of the two lines keeps one.
        pre.cubicCorrectionInPost(post);
        post.cubicCorrectionInPre(pre);
    }
}

// The edge where the smoothed spectrum rises most steeply across the midline of the two base
// lines. The builds read the neighbours' smoothed values differently: Sorbentine at their
// effective energies like every other lookup of the normalisation; SorbentineC at their stored
// energies, which the lookup reads as effective ones; SorbentineD at the neighbouring points
// themselves. Without a shift all three read the neighbours' own smoothed values.
double XafsSpectrum::refineEdge() const
{
    const int n = points.size();
    if (n == 0)
        return 0;
    if (n <= 2)
        return effectiveX(0);
    const QPointF *p = points.constData();
    const double *s = smoothed.constData();
    const double sh = shifted ? shift : 0.0;
    // SorbentineD lets only points whose neighbours both have a smoothed value take part: a
    // spectrum whose points changed after its last smoothing has fewer of them.
    const int last = thisBuild == Build::SorbentineD ? qMin(n - 2, int(smoothed.size()) - 2) : n - 2;
    double best = 0;
    int bestIndex = 0;
    for (int i = 1; i <= last; ++i) {
        const double X = p[i].x() - sh;
        const double g = (pre.lineValue(X) + post.lineValue(X)) / 2; // midline of the two lines
        double sPrev;
        double sNext;
        if constexpr (thisBuild == Build::Sorbentine) {
            sPrev = smoothedValueAt(p[i - 1].x() - sh);
            sNext = smoothedValueAt(p[i + 1].x() - sh);
        } else if constexpr (thisBuild == Build::SorbentineC) {
            sPrev = smoothedValueAt(p[i - 1].x());
            sNext = smoothedValueAt(p[i + 1].x());
        } else {
            sPrev = s[i - 1];
            sNext = s[i + 1];
        }
        if (sPrev < g && g < sNext && sNext - sPrev > best) {
            best = sNext - sPrev;
            bestIndex = i;
        }
    }
    return effectiveX(bestIndex);
}

int XafsSpectrum::firstGuessIndex(bool useHint) const
{
    const int n = points.size();
    const QPointF *p = points.constData();
    int start = 0;
    int end = n - 1;
    if (useHint) {
        if (n == 1)
            return 0;
        // Midpoints of stored energies against a window moved by the shift into the same frame.
        const double sh = shifted ? shift : 0.0;
        const double lo = suggestedEeV + preEnd + sh;
        const double hi = suggestedEeV + postStart + sh;
        const auto mid = [p](int i) { return (p[i].x() + p[i + 1].x()) / 2; };
        start = n - 1;
        for (int i = 0; i <= n - 2; ++i)
            if (mid(i) > lo) {
                start = i;
                break;
            }
        if (mid(0) > hi)
            return 0;
        end = n - 1;
        for (int i = 1; i <= n - 2; ++i)
            if (mid(i) > hi) {
                end = i;
                break;
            }
    }
    // Without a positive rise the guess is the first point of the whole spectrum, not of the
    // window.
    return steepestRise(smoothed.constData(), start, end); // the caller smoothed first
}

void XafsSpectrum::rebuildNormalizedCurves()
{
    const int n = points.size();
    Spectrum *curves[] = {&normalized, &preBaseDoubleNormalized, &postBaseNormalized, &postBaseDoubleNormalized};
    for (Spectrum *curve : curves) {
        curve->points.clear();
        curve->resetRange();
        curve->points.reserve(n);
    }
    // No division is guarded: a zero jump or lines of equal value give infinite or undefined
    // values, which the curves' extremes skip (NaN compares false) or take (±inf).
    for (int i = 0; i < n; ++i) {
        const double E = effectiveX(i);
        const double y = points.at(i).y();
        const double pv = pre.lineValue(E);
        const double qv = post.lineValue(E);
        normalized.append(E, (y - qv) / dMut + 1);
        preBaseDoubleNormalized.append(E, (y - pv) / (qv - pv));
        postBaseNormalized.append(E, (y - qv) / dMut);
        postBaseDoubleNormalized.append(E, (y - qv) / (qv - pv));
    }
}
