// One block of a result map, with the running extremes; where they were reached is not kept.
#include "widgets/Analyzed2DRes.h"

#include <cmath>

void Analyzed2DRes::setData(int ix, int iy, int xw, int yw, double t)
{
    // A value that is not finite (no result, a zero denominator) never becomes an extreme:
    // an infinite one would stretch the scale so that every other value looks the same.
    if (std::isfinite(t) && t > dataMax)
        dataMax = t;
    if (std::isfinite(t) && t < dataMin)
        dataMin = t;
    if (!data)
        return;
    AnalyzeCond block = cond;
    block.cx = ix, block.cy = iy;
    block.bx = qAbs(xw), block.by = qAbs(yw);
    block.fillBlock(data, t);
}
