#ifndef SORBENTINE_SUMUPKERNEL_H
#define SORBENTINE_SUMUPKERNEL_H

// The sum of one bin of the sum-up image: the bin values of the I1 images whose index lies in
// one of the listed ranges, range by range as listed.

#include <QVector>

class TiffData;

// One listed range of image indices: the images with first <= index < end that exist.
struct SumUpSpan
{
    int first = 0;
    int end = 0;
};

// The bin of (2 bx + 1) x (2 by + 1) pixels centred on (cx, cy), summed over every image of
// every span; an image in two spans counts twice, an empty or reversed span adds nothing.
// Reads the images only: called on pool threads side by side.
double sumUpBin(const QVector<TiffData *> &images, const QVector<SumUpSpan> &spans, int cx, int cy, int bx, int by);

#endif
