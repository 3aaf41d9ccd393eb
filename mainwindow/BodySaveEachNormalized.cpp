// The normalised form of the per-pixel spectra export: every block's spectrum normalised as
// the 2D runs normalise theirs (mainwindow/BodyBinRecipe.cpp).
#include "mainwindow/Body.h"

void Body::saveEachNormalizedXafsSpectrum(QString fname)
{
    const BinRecipe recipe = binRecipe();
    saveEachNormalizedWith(fname, [recipe](const Spectrum &points, double shift) {
        return recipe.spectrum(points, QStringLiteral("Body-SaveEach"), shift);
    });
}
