#include "analysis/MapCells.h"

namespace {
// Bins along one axis: the walk visits the first one whatever the region, then every centre
// below the end.
int binsAlong(int start, int end, int step)
{
    const qint64 n = qint64(end) - start;
    return n <= 0 ? 1 : int((n + step - 1) / step);
}

// The bin along one axis that covers coordinate v, -1 when none does: bins of half size b
// centred at first + k · step, k < count, with step ≥ 2b + 1.
qint64 binOf(int v, int first, int b, int step, int count)
{
    const qint64 u = qint64(v) - first + b;
    if (u < 0)
        return -1;
    if (step == 1) // one-pixel bins side by side (b is 0): no division
        return u < count ? u : -1;
    const qint64 k = u / step;
    return k < count && u - k * step <= 2 * qint64(b) ? k : -1;
}

// The bin along one axis centred at c, -1 when no bin is.
qint64 binCentredAt(int c, int first, int step, int count)
{
    const qint64 u = qint64(c) - first;
    if (step == 1)
        return u >= 0 && u < count ? u : -1;
    if (u < 0 || u % step != 0)
        return -1;
    return u / step < count ? u / step : -1;
}
} // namespace

MapCells MapCells::forPixels(int w, int h)
{
    MapCells c;
    c.W = qMax(w, 0);
    c.H = qMax(h, 0);
    c.columns = c.W;
    c.rows = c.H;
    return c;
}

MapCells MapCells::forRegion(const AnalyzeCond &ac)
{
    MapCells c = forPixels(ac.W, ac.H);
    if (c.W == 0 || c.H == 0 || ac.dx <= 0 || ac.dy <= 0 || ac.bx < 0 || ac.by < 0)
        return c;
    if (qint64(ac.dx) < 2 * qint64(ac.bx) + 1 || qint64(ac.dy) < 2 * qint64(ac.by) + 1)
        return c;
    const int columns = binsAlong(ac.x0 + ac.bx, ac.x1, ac.dx);
    const int rows = binsAlong(ac.y0 + ac.by, ac.y1, ac.dy);
    if (qint64(columns) * rows > qint64(c.W) * c.H)
        return c;
    c.perPixel = false;
    c.firstX = ac.x0 + ac.bx;
    c.firstY = ac.y0 + ac.by;
    c.bx = ac.bx;
    c.by = ac.by;
    c.dx = ac.dx;
    c.dy = ac.dy;
    c.columns = columns;
    c.rows = rows;
    return c;
}

qint64 MapCells::cellAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= W || y >= H)
        return -1;
    if (perPixel)
        return qint64(y) * W + x;
    const qint64 i = binOf(x, firstX, bx, dx, columns);
    const qint64 j = binOf(y, firstY, by, dy, rows);
    return i < 0 || j < 0 ? -1 : j * columns + i;
}

qint64 MapCells::cellOfBin(int ix, int iy, int xw, int yw) const
{
    if (perPixel || qAbs(qint64(xw)) != bx || qAbs(qint64(yw)) != by)
        return -1;
    const qint64 i = binCentredAt(ix, firstX, dx, columns);
    const qint64 j = binCentredAt(iy, firstY, dy, rows);
    return i < 0 || j < 0 ? -1 : j * columns + i;
}

std::vector<qint64> MapCells::columnCells() const
{
    std::vector<qint64> cells(static_cast<size_t>(W));
    for (int x = 0; x < W; ++x)
        cells[size_t(x)] = perPixel ? x : binOf(x, firstX, bx, dx, columns);
    return cells;
}

qint64 MapCells::rowCell(int y) const
{
    if (y < 0 || y >= H)
        return -1;
    if (perPixel)
        return qint64(y) * W;
    const qint64 j = binOf(y, firstY, by, dy, rows);
    return j < 0 ? -1 : j * columns;
}
