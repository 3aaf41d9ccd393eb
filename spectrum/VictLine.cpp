// The least-squares fits of a base line and the line in its own form, the same in every build.

#include "spectrum/VictLine.h"

#include "spectrum/Constants.h"
#include "spectrum/MatrixUtil.h"

#include <algorithm>
#include <cmath>

bool VictLine::fitLinear(const Spectrum &s, double a, double b)
{
    const int total = s.points.size();
    if (total <= 2)
        return false;
    const QPointF *p = s.points.constData();
    const double sh = s.shifted ? s.shift : 0.0;

    // The fit walks the points in order and stops at the first one at or above b.
    int n = 0;
    double sy = 0, sx = 0, sxy = 0, sxx = 0;
    for (int i = 0; i < total; ++i) {
        const double X = p[i].x() - sh;
        if (X >= b)
            break;
        if (X < a)
            continue;
        const double y = p[i].y();
        ++n;
        sy += y;
        sx += X;
        sxy += X * y;
        sxx += X * X;
    }

    const bool ok = solveStraight(n, sy, sx, sxy, sxx);

    // The residual range excludes b but, unlike the fit, does not stop at unsorted points.
    int k = 0;
    double sum = 0;
    for (int i = 0; i < total; ++i) {
        const double X = p[i].x() - sh;
        if (X < a || X >= b)
            continue;
        const double r = p[i].y() - (slope * X + c0);
        sum += r * r;
        ++k;
    }
    nPoints = k;
    rms = k > 0 ? std::sqrt(sum / k) : 1;
    return ok;
}

bool VictLine::solveStraight(int n, double sy, double sx, double sxy, double sxx)
{
    if (n < 2) {
        slope = 0;
        c0 = sy;
        return false;
    }
    // [[ΣX², ΣX], [ΣX, n]] · (slope, c0) = (ΣXy, Σy), as FixedSystem<2> solves it.
    return solve2x2(sxx, sx, sx, n, sxy, sy, slope, c0);
}

bool VictLine::fitStraightRange(const QPointF *p, int total, int from, int to, double a, double b, LineFormFlag form,
                                double sx, double sxx)
{
    if (total <= 2) {
        beginFit(a, b, form);
        fitOk = false;
        return false;
    }
    const int n = std::max(to - from, 0);
    double sy = 0, sxy = 0;
    for (int i = from; i < from + n; ++i) {
        const double X = p[i].x();
        const double y = p[i].y();
        sy += y;
        sxy += X * y;
    }
    const bool ok = solveStraightSums(n, a, b, form, sy, sxy, sx, sxx);
    double sum = 0;
    for (int i = from; i < from + n; ++i) {
        const double X = p[i].x();
        const double r = p[i].y() - (slope * X + c0);
        sum += r * r;
    }
    finishStraight(n, sum, ok);
    return ok;
}

bool VictLine::solveStraightSums(int n, double a, double b, LineFormFlag form, double sy, double sxy, double sx,
                                 double sxx)
{
    beginFit(a, b, form);
    fitOk = false;
    return solveStraight(n, sy, sx, sxy, sxx);
}

void VictLine::finishStraight(int n, double sumSquares, bool solved)
{
    nPoints = n;
    rms = n > 0 ? std::sqrt(sumSquares / n) : 1;
    fitOk = solved;
}

bool VictLine::fitVictoreen(const Spectrum &s, double a, double b)
{
    const int total = s.points.size();
    if (total <= 3)
        return false;
    const QPointF *p = s.points.constData();
    const double sh = s.shifted ? s.shift : 0.0;

    int n = 0;
    double s3 = 0, s4 = 0, s6 = 0, s7 = 0, s8 = 0, sy = 0, s3y = 0, s4y = 0;
    for (int i = 0; i < total; ++i) {
        const double X = p[i].x() - sh;
        if (X >= b)
            break;
        if (X < a)
            continue;
        const double y = p[i].y();
        const double l = hc / X; // λ, Å
        const double l3 = l * l * l;
        const double l4 = l3 * l;
        ++n;
        s3 += l3;
        s4 += l4;
        s6 += l3 * l3;
        s7 += l3 * l4;
        s8 += l4 * l4;
        sy += y;
        s3y += l3 * y;
        s4y += l4 * y;
    }

    // [[n, Σλ³, Σλ⁴], [Σλ³, Σλ⁶, Σλ⁷], [Σλ⁴, Σλ⁷, Σλ⁸]] · (c0, C, D) = (Σy, Σλ³y, Σλ⁴y). Too few
    // points make it singular; only an exactly zero pivot reports that.
    FixedSystem<3> sys;
    sys.a[0][0] = n;
    sys.a[0][1] = s3;
    sys.a[0][2] = s4;
    sys.a[1][0] = s3;
    sys.a[1][1] = s6;
    sys.a[1][2] = s7;
    sys.a[2][0] = s4;
    sys.a[2][1] = s7;
    sys.a[2][2] = s8;
    sys.b[0] = sy;
    sys.b[1] = s3y;
    sys.b[2] = s4y;
    const bool ok = sys.solve();
    c0 = sys.component(0);
    C = sys.component(1);
    D = sys.component(2);

    // Upper end included here, unlike the straight residual.
    int k = 0;
    double sum = 0;
    for (int i = 0; i < total; ++i) {
        const double X = p[i].x() - sh;
        if (X < a || X > b)
            continue;
        const double l = hc / X;
        const double r = p[i].y() - ((D * l + C) * (l * l * l) + c0);
        sum += r * r;
        ++k;
    }
    nPoints = k;
    rms = k > 0 ? std::sqrt(sum / k) : 1;
    return ok;
}

double VictLine::plainValue(double E) const
{
    if (straight())
        return c0 + slope * E;
    const double l = hc / E; // λ, Å
    return (D * l + C) * (l * l * l) + c0;
}
