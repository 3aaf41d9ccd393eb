/*
 * Adds up one pixel box across the images that the index ranges pick.
 */
#include "analysis/SumUpKernel.h"

#include "image/TiffData.h"

#include <QtGlobal>

double sumUpBin(const QVector<TiffData *> &images, const QVector<SumUpSpan> &spans, int cx, int cy, int bx, int by)
{
    double sum = 0;
    for (const SumUpSpan &r : spans) {
        // With three images, a span from -2 to 9 visits indices 0, 1 and 2.
        for (int j = qMax(r.first, 0); j < r.end && j < images.size(); ++j)
            sum += images.at(j)->boxSum(cx, cy, bx, by);
    }
    return sum;
}
