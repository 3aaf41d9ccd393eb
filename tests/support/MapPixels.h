#ifndef SORBENTINE_TESTS_MAPPIXELS_H
#define SORBENTINE_TESTS_MAPPIXELS_H

#include "widgets/Analyzed2DRes.h"

#include <QVector>

// A result map read by pixel, as a map of one value per pixel would give it: pixel i of the
// row-major W × H image, and all of them.
inline double mapPixel(const Analyzed2DRes &m, qint64 i, bool processed = false)
{
    return m.cond.W > 0 ? m.valueAt(int(i % m.cond.W), int(i / m.cond.W), processed) : 0.0;
}

inline QVector<double> mapPixels(const Analyzed2DRes &m, bool processed = false)
{
    QVector<double> values;
    for (qint64 i = 0; i < qint64(m.cond.W) * m.cond.H; ++i)
        values.append(mapPixel(m, i, processed));
    return values;
}

#endif
