#ifndef SORBENTINE_TESTS_MAPPIXELS_H
#define SORBENTINE_TESTS_MAPPIXELS_H

#include "analysis/MapData.h"

#include <QRectF>
#include <QVector>

#include <cmath>

// A result map read by pixel, as a map of one value per pixel would give it: pixel i of the
// row-major W × H image, and all of them.
inline double mapPixel(const MapData &m, qint64 i, bool processed = false)
{
    return m.cond.W > 0 ? m.valueAt(int(i % m.cond.W), int(i / m.cond.W), processed) : 0.0;
}

inline QVector<double> mapPixels(const MapData &m, bool processed = false)
{
    QVector<double> values;
    for (qint64 i = 0; i < qint64(m.cond.W) * m.cond.H; ++i)
        values.append(mapPixel(m, i, processed));
    return values;
}

// Bins of half size b over area of a W × H image, each next to the last.
inline AnalyzeCond region(int W, int H, int b, const QRectF &area)
{
    AnalyzeCond ac;
    ac.init(W, H, b, b, area, -1, -1);
    return ac;
}

// A map of one-pixel blocks over the whole image, filled row by row from values.
inline void fillPixels(MapData &map, int W, int H, const QVector<double> &values)
{
    map.resetToRegion(region(W, H, 0, QRectF(0, 0, W, H)));
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x)
            map.setData(x, y, 0, 0, values.at(y * W + x));
    }
}

// The map a value per pixel makes of one value per bin, written in walk order: each bin's
// value in every pixel of the bin inside the image, a later bin over an earlier one, 0 where no
// bin reaches; covered marks the pixels some bin reaches.
inline QVector<double> pixelModel(AnalyzeCond ac, const QVector<double> &binValues, QVector<bool> *covered = nullptr)
{
    QVector<double> px(ac.W * ac.H, 0.0);
    if (covered)
        *covered = QVector<bool>(ac.W * ac.H, false);
    int k = 0;
    ac.begin();
    do {
        for (int y = ac.cy - ac.by; y <= ac.cy + ac.by; ++y) {
            for (int x = ac.cx - ac.bx; x <= ac.cx + ac.bx; ++x) {
                if (x < 0 || y < 0 || x >= ac.W || y >= ac.H)
                    continue;
                px[y * ac.W + x] = binValues.at(k);
                if (covered)
                    (*covered)[y * ac.W + x] = true;
            }
        }
        ++k;
    } while (ac.next());
    return px;
}

// The map reset to the region, each bin written once in walk order with the values
// 1.5 k − 2 of bin k, the third bin without a result; gives the values written.
inline QVector<double> fillBins(MapData &map, AnalyzeCond walk)
{
    map.resetToRegion(walk);
    QVector<double> binValues;
    walk.begin();
    do {
        const double v = binValues.size() == 2 ? std::nan("") : 1.5 * binValues.size() - 2;
        binValues << v;
        map.setData(walk.cx, walk.cy, walk.bx, walk.by, v);
    } while (walk.next());
    return binValues;
}

inline bool sameDouble(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

#endif
