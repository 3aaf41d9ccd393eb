// The normalisation of a spectrum with a suggested edge energy, which ends with a check that puts
// the edge back to the suggestion when what was found lies outside its window or is no jump.

#include "spectrum/XafsSpectrum.h"

void XafsSpectrum::normalize(bool victoreen)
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
