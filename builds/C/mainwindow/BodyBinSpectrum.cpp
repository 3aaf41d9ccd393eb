// The absorption spectrum of one bin of the I1 stack, the common ground of every per-pixel pass,
// as a value per pixel of the bin.
#include "mainwindow/Body.h"
#include "app/Log.h"
#include "mainwindow/BinSpectrumSource.h"

#include <QDebug>

#include <cmath>
#include <cstdlib>

// μ per I1 image, divided by the bin's pixel count N: ln(I0 / (I1 − dark)) in transmission (1
// where the product is not positive), (I1 − dark) / I0 in fluorescence, with one debug line per
// image. I0 is the I0 stack at the image's energy less the dark, else 1; a loaded total-I0
// spectrum overrides both, point by point. Nothing here is guarded against a zero I0: the map
// extremes, the images and the exports keep values that are not finite out of their scales.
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
        const double v = image->boxSum(x, y, bx, by) - darkSum;
        double w = 1.0;
        if (useI0)
            w = stackValue(i0, image->energy, x, y, bx, by) - darkSum;
        if (totalI0)
            w = i < totalPoints.size() ? totalPoints.at(i).y() : 0.0;
        double mu;
        if (fluo) {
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
        s.append(image->energy, mu / N);
    }
    return s;
}
