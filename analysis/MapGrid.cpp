/*
 * Turns the array of a map into grids for export. blockGrid works out how many blocks fit in the
 * region and samples one value at each centre; pixelValues fills a whole image and leaves NaN
 * where no bin reaches. Both choose between the raw and the processed array through valuesOf, so a
 * map without that array gives an empty result.
 */
#include "analysis/MapGrid.h"

#include "analysis/MapData.h"

#include <cmath>
#include <limits>

namespace {
const double *valuesOf(const MapData &map, bool shown)
{
    return shown && map.showProc ? map.proc : map.data;
}
} // namespace

MapGrid blockGrid(const MapData &map, bool shown)
{
    MapGrid g;
    const double *values = valuesOf(map, shown);
    const AnalyzeCond &c = map.cond;
    if (!values || c.dx <= 0 || c.dy <= 0)
        return g;
    // The last centre must leave bx pixels to its right before x1, which is exclusive: x0 = 0, x1
    // = 10, bx = 1, dx = 3 gives 8 / 3 + 1 = 3 columns, centred on 1, 4 and 7.
    const int columns = (c.x1 - c.x0 - c.bx - 1) / c.dx + 1;
    const int rows = (c.y1 - c.y0 - c.by - 1) / c.dy + 1;
    if (columns <= 0 || rows <= 0)
        return g;
    g.columns = columns;
    g.rows = rows;
    for (int i = 0; i < columns; ++i)
        g.x.append(double(c.x0) + c.bx + double(i) * c.dx);
    for (int j = 0; j < rows; ++j)
        g.y.append(double(c.y0) + c.by + double(j) * c.dy);
    g.values.reserve(columns * rows);
    for (int j = 0; j < rows; ++j) {
        const qint64 cy = qint64(c.y0) + c.by + qint64(j) * c.dy;
        for (int i = 0; i < columns; ++i) {
            const qint64 cx = qint64(c.x0) + c.bx + qint64(i) * c.dx;
            const bool inside = cx >= 0 && cx < c.W && cy >= 0 && cy < c.H;
            g.values.append(inside ? map.valueAt(int(cx), int(cy), values == map.proc)
                                   : std::numeric_limits<double>::quiet_NaN());
        }
    }
    return g;
}

QVector<float> pixelValues(const MapData &map, bool shown)
{
    const double *values = valuesOf(map, shown);
    const AnalyzeCond &c = map.cond;
    if (!values || c.W <= 0 || c.H <= 0)
        return {};
    const qint64 n = qint64(c.W) * c.H;
    QVector<float> out(int(n), std::numeric_limits<float>::quiet_NaN());
    const MapCells &cells = map.cellLayout();
    if (!cells.perPixel) {
        // Bins that do not overlap: a pixel is covered when it has a cell.
        const std::vector<qint64> columns = cells.columnCells();
        for (int y = 0; y < c.H; ++y) {
            const qint64 row = cells.rowCell(y);
            if (row < 0)
                continue;
            for (int x = 0; x < c.W; ++x) {
                if (columns[size_t(x)] >= 0)
                    out[int(qint64(y) * c.W + x)] = float(values[row + columns[size_t(x)]]);
            }
        }
        return out;
    }
    // The walk moves its own centre, so it runs on a copy. Overlapping blocks write a pixel more
    // than once, each time from the same index, so their order does not matter.
    AnalyzeCond walk = c;
    walk.begin();
    do {
        const int xs = qMax(0, walk.cx - walk.bx), xe = qMin(c.W - 1, walk.cx + walk.bx);
        const int ys = qMax(0, walk.cy - walk.by), ye = qMin(c.H - 1, walk.cy + walk.by);
        for (int y = ys; y <= ye; ++y) {
            for (int x = xs; x <= xe; ++x) {
                const qint64 i = qint64(y) * c.W + x;
                out[int(i)] = float(values[i]);
            }
        }
    } while (walk.next());
    return out;
}
