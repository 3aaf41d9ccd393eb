// The spectrum of a bin as the 2D runs build it: normalised with the form's edge-search
// conditions and the calibration panel's base-line kind, with the bin's energy correction.
#include "mainwindow/Body.h"
#include "mainwindow/BinFastPath.h"

XafsSpectrum Body::BinRecipe::spectrum(const Spectrum &points, double shift) const
{
    return XafsSpectrum(points, QStringLiteral("Body-AaP"), linear, shift, cond);
}

BinFastPathSettings Body::BinRecipe::fastPathSettings() const
{
    BinFastPathSettings s;
    s.available = true;
    s.linear = linear;
    s.cond = cond;
    return s;
}
