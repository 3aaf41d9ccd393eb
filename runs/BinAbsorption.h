#ifndef SORBENTINE_BINABSORPTION_H
#define SORBENTINE_BINABSORPTION_H

// Sorbentine's μ of one image of a bin from its gathered box sums, shared by the bin spectrum
// (BinSpectrum.cpp) and the 2D runs' fast path (BinFastPath.cpp).

#include "runs/BinSpectrumSums.h"

#include <cmath>
#include <cstdlib>

// The bin's pixel count, the I0 of a bin without an I0 stack: negative half sizes are taken as
// their magnitudes, as the box sums take them.
inline double binPixelCount(int bx, int by)
{
    return double(2 * std::abs(bx) + 1) * double(2 * std::abs(by) + 1);
}

// μ of I1 image i of bin k: ln(I0 / (I1 − dark)) in transmission (1 where the product is not
// positive), (I1 − dark) / I0 in fluorescence. I0 is the I0 stack at the image's energy less the
// dark, else the bin's pixel count N; a loaded total-I0 spectrum overrides both, point by point.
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
    if (source.fluo)
        return I1 / I0;
    return I0 * I1 > 0 ? std::log(I0 / I1) : 1.0;
}

#endif
