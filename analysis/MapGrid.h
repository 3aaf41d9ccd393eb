#ifndef SORBENTINE_MAPGRID_H
#define SORBENTINE_MAPGRID_H

#include <QVector>

class MapData;

// A result map's values as exports that keep them read them: NaN wherever no value was
// computed (a bin without a result, a pixel outside the bins of the region).
struct MapGrid
{
    int columns = 0; // blocks along a row, as the 16-bit export counts them
    int rows = 0;
    QVector<double> x; // the block centres' pixel columns, one per column
    QVector<double> y; // their pixel rows, one per row
    QVector<double> values; // rows × columns, row 0 (the top) first
};

// One value per block of the map's region, the value at the block centre (of the processed
// copy while the map shows it, when shown is true). Empty when the map holds no data or the
// region has no whole block.
MapGrid blockGrid(const MapData &map, bool shown);

// One value per image pixel (W × H, row-major), each pixel's value where a block of the
// region's walk covers it and NaN elsewhere; empty when the map holds no data.
QVector<float> pixelValues(const MapData &map, bool shown);

#endif
