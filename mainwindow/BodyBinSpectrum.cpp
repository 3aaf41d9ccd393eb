// The absorption spectrum of one bin of the I1 stack, the common ground of every per-pixel pass.
#include "mainwindow/Body.h"
#include "mainwindow/BinAbsorption.h"

// μ per I1 image, for bin k of a gathered run (binAbsorption).
Spectrum binSpectrumFromSums(const BinSpectrumSource &source, const BinSums &sums, int k, int x, int y, int bx,
                             int by)
{
    Spectrum s;
    if (x < 0 || x >= source.imgW || y < 0 || y >= source.imgH)
        return s;
    const int n = sums.images;
    const double darkSum = sums.dark[size_t(k)];
    const double N = binPixelCount(bx, by);
    s.points.reserve(n);
    for (int i = 0; i < n; ++i)
        s.append(sums.energy[size_t(i)], binAbsorption(source, sums, k, i, darkSum, N));
    return s;
}
