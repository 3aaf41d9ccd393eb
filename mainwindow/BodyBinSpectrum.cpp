// The absorption spectrum of one bin of the I1 stack, the common ground of every per-pixel pass.
#include "mainwindow/Body.h"
#include "mainwindow/BinSpectrumSums.h"

#include <cmath>
#include <cstdlib>

// μ per I1 image, for bin k of a gathered run: ln(I0 / (I1 − dark)) in transmission (1 where
// the product is not positive), (I1 − dark) / I0 in fluorescence. I0 is the I0 stack at the image's energy less the dark,
// else the bin's pixel count; a loaded total-I0 spectrum overrides both, point by point.
Spectrum binSpectrumFromSums(const BinSpectrumSource &source, const BinSums &sums, int k, int x, int y, int bx,
                             int by)
{
    Spectrum s;
    if (x < 0 || x >= source.imgW || y < 0 || y >= source.imgH)
        return s;
    const QVector<QPointF> &totalPoints = source.totalPoints;
    const int n = sums.images;
    const double darkSum = sums.dark[size_t(k)];
    // Negative half sizes are taken as their magnitudes, as the box sums take them.
    const double N = double(2 * std::abs(bx) + 1) * double(2 * std::abs(by) + 1);

    s.points.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double I1 = sums.i1[size_t(k) * n + i] - darkSum;
        double I0;
        if (source.totalI0)
            I0 = i < totalPoints.size() ? totalPoints.at(i).y() : 0.0;
        else if (source.useI0)
            I0 = sums.i0[size_t(k) * n + i] - darkSum;
        else
            I0 = N;
        double mu;
        if (source.fluo)
            mu = I1 / I0;
        else
            mu = I0 * I1 > 0 ? std::log(I0 / I1) : 1.0;
        s.append(sums.energy[size_t(i)], mu);
    }
    return s;
}
