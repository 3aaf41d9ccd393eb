#ifndef SORBENTINE_BINABSORPTION_H
#define SORBENTINE_BINABSORPTION_H

// Sorbentine's μ of one image of a bin from its gathered box sums, shared by the bin spectrum
// (BinSpectrum.cpp: the spectrum at the cursor, the general path of every run), the phase
// analysis (PhaseRuns.cpp) and the 2D runs' fast path (BinFastPath.cpp). Each of them takes
// the value through absorptionOf, the one rule.

#include "runs/BinSpectrumSums.h"

#include <cmath>
#include <cstdlib>
#include <limits>

// μ from one I0 and one I1 (both less the dark): ln(I0 / I1) in transmission (1 where I0 · I1
// is not positive), I1 / I0 in fluorescence. Not a number where I0 or I1 is not finite: a NaN
// or an infinity in the I1, the I0 or the dark (an aligned stack's border, a dead pixel) is no
// measurement, and stays none.
inline double absorptionOf(double I0, double I1, bool fluo)
{
    if (!std::isfinite(I0) || !std::isfinite(I1))
        return std::numeric_limits<double>::quiet_NaN();
    if (fluo)
        return I1 / I0;
    return I0 * I1 > 0 ? std::log(I0 / I1) : 1.0;
}

// The bin's pixel count, the I0 of a bin without an I0 stack: negative half sizes are taken as
// their magnitudes, as the box sums take them.
inline double binPixelCount(int bx, int by)
{
    return double(2 * std::abs(bx) + 1) * double(2 * std::abs(by) + 1);
}

// μ of I1 image i of bin k by absorptionOf, of I1 − dark and I0: the I0 stack at the image's
// energy less the dark, else the bin's pixel count N; a loaded total-I0 spectrum overrides
// both, point by point.
inline double binAbsorption(const BinSpectrumSource &source, const BinSums &sums, int k, int i, double darkSum,
                            double N)
{
    const int n = sums.images;
    const double I1 = sums.i1[size_t(k) * n + i] - darkSum;
    double I0;
    if (source.totalI0)
        I0 = i < source.totalPoints.size() ? source.totalPoints.at(i).y() : 0.0;
    else if (source.useI0)
        I0 = sums.i0[size_t(k) * n + i] - darkSum;
    else
        I0 = N;
    return absorptionOf(I0, I1, source.fluo);
}

#endif
