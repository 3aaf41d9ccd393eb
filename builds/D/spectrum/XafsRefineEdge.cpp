// The edge where the smoothed spectrum rises most steeply across the midline of the two base
// lines, read at the neighbouring points themselves.

#include "spectrum/XafsSpectrum.h"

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
    // Only points whose neighbours both have a smoothed value take part: a spectrum whose points
    // changed after its last smoothing has fewer of them.
    const int last = qMin(n - 2, int(smoothed.size()) - 2);
    double best = 0;
    int bestIndex = 0;
    for (int i = 1; i <= last; ++i) {
        const double E = p[i].x() - sh;
        const double g = (pre.lineValue(E) + post.lineValue(E)) / 2;
        if (s[i - 1] < g && g < s[i + 1] && s[i + 1] - s[i - 1] > best) {
            best = s[i + 1] - s[i - 1];
            bestIndex = i;
        }
    }
    return effectiveX(bestIndex);
}
