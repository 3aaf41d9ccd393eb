// The normalisation of a spectrum with a hint edge energy: the hint only bounds the search for
// the first edge guess, and the edge and the jump found stand.

#include "spectrum/XafsSpectrum.h"

void XafsSpectrum::normalize(bool victoreen)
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
