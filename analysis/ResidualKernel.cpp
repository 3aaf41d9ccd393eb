/*
 * Reads a bin's two base lines at one energy and turns a pair of maps into a ratio map.
 * fillRatioMap needs two passes over rest, because the smallest value must be known before the
 * first ratio.
 */
#include "analysis/ResidualKernel.h"

#include "analysis/MapData.h"
#include "spectrum/XafsSpectrum.h"

#include <algorithm>

ResidualRecord residualAt(const XafsSpectrum &s, double E, double factor)
{
    ResidualRecord r;
    const double pre = s.pre.lineValue(E);
    const double post = s.post.lineValue(E);
    r.jump = post - pre;
    r.rest = pre - factor * r.jump;
    return r;
}

void fillRatioMap(const MapData &dmut, const MapData &rest, MapData &ratio)
{
    const int W = rest.cond.W, H = rest.cond.H;
    double m = 1e300;
    for (int iy = 0; iy < H && rest.data; ++iy) {
        for (int ix = 0; ix < W; ++ix)
            m = std::min(m, rest.valueAt(ix, iy));
    }
    for (int iy = 0; iy < H && rest.data; ++iy) {
        for (int ix = 0; ix < W; ++ix) {
            const double r = rest.valueAt(ix, iy);
            const bool inDMut = dmut.data && ix < dmut.cond.W && iy < dmut.cond.H;
            const double d = inDMut ? dmut.valueAt(ix, iy) : 0;
            // With r = 5, m = 2 and d = 1 the ratio is 3 / 4 = 0.75.
            ratio.setData(ix, iy, 0, 0, (r - m) / (d + (r - m)));
        }
    }
}
