// Steps that every normalisation of the earlier builds shares: the first edge guess and the
// four normalised curves.

#include "spectrum/XafsSpectrum.h"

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
    // The steepest forward rise of the smoothed values; of equal rises the first. Without a
    // positive rise the guess is the first point of the whole spectrum, not of the window.
    const double *s = smoothed.constData(); // one value a point: the caller smoothed first
    double best = 0;
    int index = 0;
    for (int i = start; i < end; ++i) {
        const double d = s[i + 1] - s[i];
        if (d > best) {
            best = d;
            index = i;
        }
    }
    return index;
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
