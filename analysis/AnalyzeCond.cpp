/*
 * Walks a rectangular region of pixels bin by bin, and limits bin sizes and region edges to what
 * an image allows. init() fixes region and steps and ends in begin(), which sets the first centre;
 * next() moves it along the row, then down a row, until it returns false, and fillBlock() paints
 * the bin at the current centre. The bounded functions share no state with the walk, and init()
 * takes its arguments as given without calling them.
 */
#include "analysis/AnalyzeCond.h"

#include <QtGlobal>

#include <limits>

void AnalyzeCond::reset()
{
    *this = AnalyzeCond();
}

void AnalyzeCond::init(int w, int h, int bX, int bY, const QRectF &area, int dX, int dY)
{
    W = w;
    H = h;
    bx = bX;
    by = bY;
    dx = dX > 0 ? dX : 2 * bx + 1;
    dy = dY > 0 ? dY : 2 * by + 1;
    // The sums are truncated, not the widths: (10.5, width 30.2) ends at int(40.7) = 40.
    x0 = int(area.x());
    x1 = int(area.x() + area.width());
    y0 = int(area.y());
    y1 = int(area.y() + area.height());
    if (x1 < x0)
        qSwap(x0, x1);
    if (y1 < y0)
        qSwap(y0, y1);
    begin();
}

void AnalyzeCond::begin()
{
    newRow = true;
    // The first centre is not tested against x1 or y1, so a do-while walk handles one bin even in
    // an empty region.
    cx = x0 + bx;
    cy = y0 + by;
}

bool AnalyzeCond::next()
{
    newRow = false;
    cx += dx;
    // With x0 = 0, x1 = 10, bx = 1 and dx = 3 the centres are 1, 4 and 7; 10 is not below x1 and
    // starts the next row.
    if (cx < x1)
        return true;
    newRow = true;
    cx = x0 + bx;
    cy += dy;
    return cy < y1;
}

void AnalyzeCond::fillBlock(double *map, double v) const
{
    if (!map)
        return;
    // Both ends are inclusive; a bin wholly outside the map gives xe < xs or ye < ys and writes
    // nothing.
    const int xs = qMax(0, cx - bx), xe = qMin(W - 1, cx + bx);
    const int ys = qMax(0, cy - by), ye = qMin(H - 1, cy + by);
    for (int y = ys; y <= ye; ++y) {
        double *row = map + qint64(y) * W;
        for (int x = xs; x <= xe; ++x)
            row[x] = v;
    }
}

int boundedHalfSize(qint64 v, int size)
{
    const qint64 limit = size >= 0 ? size : std::numeric_limits<int>::max();
    return int(qMin(v < 0 ? -v : v, limit));
}

int boundedHalfSize(const QString &typed, int size)
{
    return boundedHalfSize(qint64(typed.toInt()), size);
}

double boundedEdge(double v, int size, int half)
{
    // Size 100 and half 2 make a bin of 5, so edges are kept within −5 … 105.
    const double bin = 2.0 * boundedHalfSize(qint64(half), size) + 1;
    const double hi = double(qMax(size, 0)) + bin;
    if (!(v >= -bin)) // NaN too
        return -bin;
    return v > hi ? hi : v;
}

QRectF boundedArea(const QRectF &area, int W, int H, int bx, int by)
{
    const double x0 = area.x(), x1 = area.x() + area.width();
    const double y0 = area.y(), y1 = area.y() + area.height();
    const double bx0 = boundedEdge(x0, W, bx), bx1 = boundedEdge(x1, W, bx);
    const double by0 = boundedEdge(y0, H, by), by1 = boundedEdge(y1, H, by);
    // Returning the area itself keeps its width free of the rounding in x1 − x0; a NaN edge
    // compares unequal and is replaced.
    if (bx0 == x0 && bx1 == x1 && by0 == y0 && by1 == y1)
        return area;
    return QRectF(bx0, by0, bx1 - bx0, by1 - by0);
}
