// Lookups on the double-normalised curves, the same in every build.

#include "spectrum/XafsSpectrum.h"

#include "app/Log.h"

#include <cmath>

double XafsSpectrum::doubleNormalizedPreBase(double E) const
{
    // Both shifts can add up: with E = 9000, shift 2 and a curve shift of 0.5, valueAt gets
    // 9002.5.
    const double e = shifted ? E + shift : E;
    // A NaN is only logged; the lookup still goes ahead with it.
    if (std::isnan(e))
        debugLine(QStringLiteral("nan EeV in XafsSpectrum::doubleNormalizedPreBase"));
    const Spectrum &curve = preBaseDoubleNormalized;
    return curve.valueAt(curve.shifted ? e + curve.shift : e);
}

double XafsSpectrum::doubleNormalizedPostBase(double E) const
{
    const double e = shifted ? E + shift : E;
    const Spectrum &curve = postBaseDoubleNormalized;
    // The curve's shift flag is tested separately from the spectrum's, so either shift can apply
    // alone.
    return curve.valueAt(curve.shifted ? e + curve.shift : e);
}
