// The edge where the smoothed spectrum rises most steeply across the midline of the two base
// lines.

#include "spectrum/XafsSpectrum.h"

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
        const double E = p[i].x() - sh;
        const double g = (pre.lineValue(E) + post.lineValue(E)) / 2;
        // The neighbours are looked up at their stored energies, which the lookup reads as
        // effective ones: without a shift these are their own smoothed values.
        const double sPrev = smoothedValueAt(p[i - 1].x());
        const double sNext = smoothedValueAt(p[i + 1].x());
        if (sPrev < g && sNext > g && sNext - sPrev > best) {
            best = sNext - sPrev;
            bestIndex = i;
        }
    }
    return effectiveX(bestIndex);
}
