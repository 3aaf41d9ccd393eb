// The absorption spectrum of one bin of the I1 stack, the common ground of every per-pixel pass,
// in each build's form.
#include "app/BuildVariant.h"
#include "app/Log.h"
#include "runs/BinAbsorption.h"

#include <QDebug>

#include <cmath>
#include <cstdlib>

namespace {
// The earlier builds' μ of I1 image i of bin k, divided by the bin's pixel count N:
// ln(I0 / (I1 − dark)) in transmission (1 where the product is not positive), (I1 − dark) / I0
// in fluorescence, with one debug line per image. I0 is the I0 stack at the image's energy less
// the dark, else 1; a loaded total-I0 spectrum overrides both, point by point. Nothing here is
// guarded against a zero I0: the map extremes, the images and the exports keep values that are
// not finite out of their scales.
double earlierBuildsAbsorption(const BinSpectrumSource &source, const BinSums &sums, int k, int i, double darkSum,
                               double N)
{
    const int n = sums.images;
    const double v = sums.i1[size_t(k) * n + i] - darkSum;
    double w = 1.0;
    if (source.totalI0)
        w = i < source.totalPoints.size() ? source.totalPoints.at(i).y() : 0.0;
    else if (source.useI0)
        w = sums.i0[size_t(k) * n + i] - darkSum;
    double mu;
    if (source.fluo) {
        // The text qDebug() writes, through the pass's sink on a pool thread.
        QString line;
        QDebug(&line) << "val val0 val/val0" << v << w << v / w;
        if (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        debugLine(line);
        mu = v / w;
    } else {
        mu = w * v > 0 ? std::log(w / v) : 1.0;
    }
    return mu / N;
}
} // namespace

// μ per I1 image, for bin k of a gathered run: binAbsorption in this program, the earlier
// builds' form in theirs.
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
    for (int i = 0; i < n; ++i) {
        const double mu = thisBuild == Build::Sorbentine ? binAbsorption(source, sums, k, i, darkSum, N)
                                                         : earlierBuildsAbsorption(source, sums, k, i, darkSum, N);
        s.append(sums.energy[size_t(i)], mu);
    }
    return s;
}
