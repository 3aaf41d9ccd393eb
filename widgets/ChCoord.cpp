/*
 * Converts positions and lengths by linear interpolation between the stored corners of the inner
 * and real windows, tests closeness to window edges and picks round tick steps. The conversions
 * read the corners at each call, so a changed window takes effect at once with nothing to refresh.
 * The signs of the corner differences carry the direction, so a flipped axis needs no branch. Both
 * windows must have a nonzero extent along an axis before it is converted, since each direction
 * divides by one of them.
 */
#include "widgets/ChCoord.h"

#include <QtGlobal>

#include <cmath>
#include <limits>

ChCoord::ChCoord()
    : QObject(nullptr)
{
}

void ChCoord::setScreen(double x0, double y0, double x1, double y1)
{
    sx0 = x0, sy0 = y0, sx1 = x1, sy1 = y1;
    // The inner window falls back to the whole screen window, so setInner or applyMargins has to
    // follow every setScreen.
    ix0 = x0, iy0 = y0, ix1 = x1, iy1 = y1;
}

void ChCoord::setInner(double x0, double y0, double x1, double y1)
{
    ix0 = x0, iy0 = y0, ix1 = x1, iy1 = y1;
}

// int() truncates toward zero, so the margins are whole pixels and move inward for either
// orientation of the screen window.
void ChCoord::applyMargins()
{
    // Signed: with y from 400 to 0, h is -400, and margins 0.1 and 0.05 give iy0 = 360 and iy1 =
    // 20.
    const double w = sx1 - sx0;
    const double h = sy1 - sy0;
    ix0 = sx0 + int(leftMargin * w);
    ix1 = sx1 - int(rightMargin * w);
    iy0 = sy0 + int(y0Margin * h);
    iy1 = sy1 - int(y1Margin * h);
}

void ChCoord::setReal(double x0, double y0, double x1, double y1)
{
    rx0 = x0, ry0 = y0, rx1 = x1, ry1 = y1;
}

void ChCoord::setRealX(double x0, double x1)
{
    rx0 = x0, rx1 = x1;
}

void ChCoord::setRealY(double y0, double y1)
{
    ry0 = y0, ry1 = y1;
}

double ChCoord::realToScreenX(double x) const
{
    return ix0 + (x - rx0) * (ix1 - ix0) / (rx1 - rx0);
}

double ChCoord::realToScreenY(double y) const
{
    return iy0 + (y - ry0) * (iy1 - iy0) / (ry1 - ry0);
}

double ChCoord::realToScreenDX(double d) const
{
    return d * (ix1 - ix0) / (rx1 - rx0);
}

double ChCoord::realToScreenDY(double d) const
{
    return d * (iy1 - iy0) / (ry1 - ry0);
}

double ChCoord::screenToRealX(double s) const
{
    return rx0 + (s - ix0) * (rx1 - rx0) / (ix1 - ix0);
}

double ChCoord::screenToRealY(double s) const
{
    return ry0 + (s - iy0) * (ry1 - ry0) / (iy1 - iy0);
}

double ChCoord::screenToRealOffsetX(double s) const
{
    // The distance from rx0 in data units, without rx0 itself added.
    return (s - ix0) * (rx1 - rx0) / (ix1 - ix0);
}

double ChCoord::screenToRealOffsetY(double s) const
{
    return (s - iy0) * (ry1 - ry0) / (iy1 - iy0);
}

double ChCoord::screenToRealClampedX(double s) const
{
    // qBound needs its limits in ascending order, which a reversed real window would not give.
    return qBound(qMin(rx0, rx1), screenToRealX(s), qMax(rx0, rx1));
}

double ChCoord::screenToRealClampedY(double s) const
{
    return qBound(qMin(ry0, ry1), screenToRealY(s), qMax(ry0, ry1));
}

double ChCoord::screenToRealDX(double d) const
{
    return d * (rx1 - rx0) / (ix1 - ix0);
}

double ChCoord::screenToRealDY(double d) const
{
    return d * (ry1 - ry0) / (iy1 - iy0);
}

namespace {
bool nearEdge(double v, double a, double b, double tolerance)
{
    const double lo = qMin(a, b);
    const double hi = qMax(a, b);
    // Positions outside the window count as near too: for 0 to 100 and tolerance 0.1, -5 and 95
    // do, 10 does not.
    const double c = (hi - lo) * tolerance;
    return v < lo + c || v > hi - c;
}
} // namespace

bool ChCoord::nearInnerEdgeX(double x) const
{
    return nearEdge(x, ix0, ix1, innerEdgeTolerance);
}

bool ChCoord::nearInnerEdgeY(double y) const
{
    return nearEdge(y, iy0, iy1, innerEdgeTolerance);
}

bool ChCoord::nearScreenEdgeX(double x) const
{
    return nearEdge(x, sx0, sx1, screenEdgeTolerance);
}

bool ChCoord::nearScreenEdgeY(double y) const
{
    return nearEdge(y, sy0, sy1, screenEdgeTolerance);
}

// The first of 1, 2, 5, 10, 20, 50, ... units that is wider on the screen than minPixels.
double ChCoord::tickStep(double unit, int minPixels) const
{
    static const double multiples[3] = {1, 2, 5};
    double decade = 1;
    for (int k = 0; k < 8; ++k, decade *= 10) {
        for (double m : multiples) {
            const double s = unit * m * decade;
            // At 0.6 pixels a unit and minPixels 40, 50 units span 30 pixels and 100 span 60, so
            // 100 is returned.
            if (s * (ix1 - ix0) / (rx1 - rx0) > minPixels)
                return s;
        }
    }
    return unit * 1e8;
}

bool ChCoord::niceTicks(double a, double b, double *step, double *first, double *last)
{
    *step = 0;
    *first = std::numeric_limits<double>::infinity();
    *last = -std::numeric_limits<double>::infinity();

    const double r = b - a;
    // Two finite ends can still overflow in the difference, hence the separate test of r.
    if (!std::isfinite(a) || !std::isfinite(b) || !(r > 0) || !std::isfinite(r))
        return false;
    const double p = std::pow(10.0, std::floor(std::log10(r))); // r / p in [1, 10)
    if (!(p > 0) || !std::isfinite(p))
        return false;
    static const double M[9] = {0.2, 0.2, 0.5, 0.5, 1.0, 1.0, 1.0, 2.0, 2.0};
    const double q = r / p;
    // For 3 to 47, r = 44, p = 10 and q = 4.4, so i = 3 and s = 5, with ticks from 5 to 45.
    const int i = (q >= 1 && q < 11) ? int(q) - 1 : -1;
    const double s = (i >= 0 && i <= 8) ? p * M[i] : p; // i = 9 only when rounding made q reach 10
    const double f = std::ceil(a / s) * s;
    const double l = std::floor(b / s) * s;
    // Below the resolution of the axis values a tick loop could never advance.
    if (!(s > 0) || f + s == f || l - s == l || !std::isfinite(f) || !std::isfinite(l))
        return false;
    *step = s;
    *first = f;
    *last = l;
    return true;
}
