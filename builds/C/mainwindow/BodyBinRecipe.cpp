// The spectrum of a bin as the 2D runs build it: normalised with the form's suggestion rule in
// a ±10 eV window, with the bin's energy correction.
#include "mainwindow/Body.h"
#include "mainwindow/BinFastPath.h"

XafsSpectrum Body::BinRecipe::spectrum(const Spectrum &points, double shift) const
{
    return XafsSpectrum(points, QStringLiteral("Body-AaP"), victoreen, shift, suggestedEeV, -10.0, 10.0);
}

// The fast path follows Sorbentine's normalisation only.
BinFastPathSettings Body::BinRecipe::fastPathSettings() const
{
    return BinFastPathSettings();
}
