// The loop of the residual-absorption run: every bin's base lines read at one energy, the
// bins normalised on the run engine's threads, as the 2D runs normalise theirs
// (mainwindow/BodyBinRecipe.cpp), and recorded into the maps in region order.
#include "mainwindow/Body.h"

void Body::runRA2DAnalysis()
{
    const BinRecipe recipe = binRecipe();
    startRAPass([recipe](const Spectrum &points, double shift) {
        return recipe.spectrum(points, QStringLiteral("Body-RaA"), shift);
    });
}
