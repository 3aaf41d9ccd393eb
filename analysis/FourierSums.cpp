/*
 * Copies a spectrum's first N Fourier magnitudes into a record, then accumulates products of each
 * record's g and h, from which one correlation per component is read.
 */
#include "analysis/FourierSums.h"

#include "spectrum/FFTHelper.h"
#include "spectrum/Spectrum.h"

#include <cmath>

void fourierMagnitudes(FFTHelper &fft, const Spectrum &raw, int N, FourierRecord &r)
{
    fft.forwardFromSpectrum(raw);
    const double *h = fft.magnitude();
    r.h.assign(h, h + N);
}

FourierSums::FourierSums(int components)
    : Sgh(size_t(components), 0.0)
    , Shh(size_t(components), 0.0)
{
}

void FourierSums::add(const FourierRecord &r)
{
    const double g = r.g;
    Sgg += g * g;
    // r.h must hold at least as many values as there are components.
    for (size_t i = 0; i < Sgh.size(); ++i) {
        Sgh[i] += g * r.h[i];
        Shh[i] += r.h[i] * r.h[i];
    }
}

double FourierSums::correlation(int i) const
{
    const double sgh = Sgh[size_t(i)], shh = Shh[size_t(i)];
    // No means are subtracted: g = 1, 2 with h = 2, 4 gives 10 / √(5·20) = 1.
    return sgh / std::sqrt(std::fabs(Sgg * shh));
}
