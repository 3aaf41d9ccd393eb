// The absorption spectrum of one bin of the I1 stack, the common ground of every per-pixel pass.
#include "mainwindow/Body.h"
#include "mainwindow/BinSpectrumSource.h"

#include <cmath>
#include <cstdlib>

// μ per I1 image: ln(I0 / (I1 − dark)) in transmission (1 where the product is not positive),
// (I1 − dark) / I0 in fluorescence. I0 is the I0 stack at the image's energy less the dark,
// else the bin's pixel count; a loaded total-I0 spectrum overrides both, point by point.
Spectrum BinSpectrumSource::at(int x, int y, int bx, int by) const
{
    Spectrum s;
    if (x < 0 || x >= imgW || y < 0 || y >= imgH)
        return s;
    const double darkSum = dark ? dark->boxSum(x, y, bx, by) : 0.0;
    // Negative half sizes are taken as their magnitudes, as the box sums take them.
    const double N = double(2 * std::abs(bx) + 1) * double(2 * std::abs(by) + 1);

    s.points.reserve(i1.size());
    for (int i = 0; i < i1.size(); ++i) {
        const TiffData *image = i1.at(i);
        const double I1 = image->boxSum(x, y, bx, by) - darkSum;
        double I0;
        if (totalI0)
            I0 = i < totalPoints.size() ? totalPoints.at(i).y() : 0.0;
        else if (useI0)
            I0 = stackValue(i0, image->energy, x, y, bx, by) - darkSum;
        else
            I0 = N;
        double mu;
        if (fluo)
            mu = I1 / I0;
        else
            mu = I0 * I1 > 0 ? std::log(I0 / I1) : 1.0;
        s.append(image->energy, mu);
    }
    return s;
}
