#include "analysis/AnalyzeCond.h"

#include <QtGlobal>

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
    cx = x0 + bx;
    cy = y0 + by;
}

bool AnalyzeCond::next()
{
    newRow = false;
    cx += dx;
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
    const int xs = qMax(0, cx - bx), xe = qMin(W - 1, cx + bx);
    const int ys = qMax(0, cy - by), ye = qMin(H - 1, cy + by);
    for (int y = ys; y <= ye; ++y) {
        double *row = map + qint64(y) * W;
        for (int x = xs; x <= xe; ++x)
            row[x] = v;
    }
}
