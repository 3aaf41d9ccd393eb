// One block of a result map, with the running extremes; Sorbentine also keeps the block centre
// that set them.
#include "analysis/MapData.h"

#include "app/BuildVariant.h"

#include <cmath>

void MapData::setData(int ix, int iy, int xw, int yw, double t)
{
    // A value that is not finite (no result, a zero denominator) never becomes an extreme:
    // an infinite one would stretch the scale so that every other value looks the same.
    const bool keepWhere = thisBuild == Build::Sorbentine;
    if (std::isfinite(t) && t > dataMax) {
        dataMax = t;
        if (keepWhere)
            maxX = ix, maxY = iy;
    }
    if (std::isfinite(t) && t < dataMin) {
        dataMin = t;
        if (keepWhere)
            minX = ix, minY = iy;
    }
    writeBlock(ix, iy, xw, yw, t);
}
