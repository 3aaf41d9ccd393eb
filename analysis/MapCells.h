#ifndef SORBENTINE_MAPCELLS_H
#define SORBENTINE_MAPCELLS_H

#include "analysis/AnalyzeCond.h"

#include <QtGlobal>

#include <vector>

// Where the values of a result map live: one cell per bin of the region (the bins in walk
// order, row by row), or one cell per image pixel (row-major, W × H). Bins that never overlap
// give each pixel at most one bin, so a value per bin says everything a value per pixel would;
// a pixel that no bin covers holds the map's starting value 0. Overlapping bins, and writes
// that are not one of the region's bins, need a value per pixel.
struct MapCells
{
    bool perPixel = true;
    int W = 0, H = 0; // the image
    int firstX = 0, firstY = 0; // centre of the first bin
    int bx = 0, by = 0, dx = 1, dy = 1;
    int columns = 0, rows = 0; // cells along a row and down; W and H per pixel

    // A value per bin when the region's bins do not overlap and are no more than the pixels,
    // else a value per pixel.
    static MapCells forRegion(const AnalyzeCond &ac);
    static MapCells forPixels(int W, int H);

    qint64 count() const { return qint64(columns) * rows; }
    // The cell that holds pixel (x, y) of the image, -1 when none does.
    qint64 cellAt(int x, int y) const;
    // The cell of the bin centred at (ix, iy) with half sizes xw, yw (by magnitude), -1 when
    // that is no bin of the region.
    qint64 cellOfBin(int ix, int iy, int xw, int yw) const;
    // For walks over pixels: the cell of column x in its row (or -1), one per column, and the
    // first cell of row y (or -1); a pixel's cell is the sum of both when neither is -1.
    std::vector<qint64> columnCells() const;
    qint64 rowCell(int y) const;
    // Calls f(i, c) for every pixel of the image, row by row: i its row-major index, c its
    // cell (-1 when none).
    template <class F>
    void forEachPixel(F f) const;
};

template <class F>
void MapCells::forEachPixel(F f) const
{
    const std::vector<qint64> columnCell = columnCells();
    for (int y = 0; y < H; ++y) {
        const qint64 row = rowCell(y);
        for (int x = 0; x < W; ++x) {
            const qint64 c = row < 0 || columnCell[size_t(x)] < 0 ? -1 : row + columnCell[size_t(x)];
            f(qint64(y) * W + x, c);
        }
    }
}

#endif
