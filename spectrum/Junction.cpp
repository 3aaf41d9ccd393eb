// Junction curves of the base lines: where a straight line extrapolated past its fit range
// would cross the other line, it is replaced there by a curve that leaves it with its own slope
// and joins the other line.

#include "spectrum/MatrixUtil.h"
#include "spectrum/VictLine.h"

#include <QDebug>

void VictLine::genCorrectedInPost(const VictLine &post)
{
    if (junctionMode == 2)
        bezierCorrectionInPost(post);
    else
        cubicCorrectionInPost(post);
}

void VictLine::genCorrectedInPre(const VictLine &pre)
{
    if (junctionMode == 2)
        bezierCorrectionInPre(pre);
    else
        cubicCorrectionInPre(pre);
}

// 100 samples of the cubic Bezier curve over controlPoints, at t = 0, 0.01, …, 0.99 with t a
// running sum; the end point t = 1 is not sampled.
void VictLine::sampleBezier()
{
    const QPointF *k = controlPoints.constData();
    points.clear();
    resetRange();
    points.reserve(100);
    double t = 0;
    for (int i = 0; i < 100; ++i) {
        const double u = 1 - t;
        const double w0 = u * u * u;
        const double w1 = 3 * u * u * t;
        const double w2 = 3 * u * t * t;
        const double w3 = t * t * t;
        append(w0 * k[0].x() + w1 * k[1].x() + w2 * k[2].x() + w3 * k[3].x(),
               w0 * k[0].y() + w1 * k[1].y() + w2 * k[2].y() + w3 * k[3].y());
        t += 0.01;
    }
}

void VictLine::bezierCorrectionInPost(const VictLine &post)
{
    junctionActive = false;
    const double sP = slope;
    const double sQ = post.slope;
    // Written as the opposite test so that a NaN slope does not stop the builder.
    if (!linear || sQ >= sP)
        return;
    const double e = rangeEnd;
    const double g = post.rangeEnd;
    const double gap = post.plainValue(e) - plainValue(e);
    // Half the way from e to where the straight extensions meet, as a fraction of g − e.
    const double m = ((e - gap / (sQ - sP)) - e) / (g - e) * 0.5;
    if (m > 1)
        return;
    const double o = 0.1 * m * (g - e);
    const double h = post.plainValue(g) - m * gap * 0.5;
    const double pe = plainValue(e);
    controlPoints.resize(4);
    QPointF *k = controlPoints.data();
    k[0] = QPointF(e, pe);
    k[1] = QPointF(e + o, pe + sP * o);
    k[2] = QPointF(g - o, h - sQ * o);
    k[3] = QPointF(g, h);
    sampleBezier();
    junctionActive = true;
    junctionAfterEnd = true;
}

void VictLine::bezierCorrectionInPre(const VictLine &pre)
{
    junctionActive = false;
    const double sP = pre.slope;
    const double sQ = slope;
    if (!linear || sQ <= sP)
        return;
    const double e = pre.rangeStart;
    const double g = rangeStart;
    const double gap = plainValue(e) - pre.plainValue(e);
    const double l = ((-gap / (sQ - sP)) + e - g) / (e - g) * 0.5;
    if (l > 1)
        return;
    // The start value, raised by half the gap at g, scaled by l.
    const double s = pre.plainValue(e) + l * (plainValue(g) - pre.plainValue(g)) * 0.5;
    const double o = 0.1 * l * (e - g);
    const double qg = plainValue(g);
    controlPoints.resize(4);
    QPointF *k = controlPoints.data();
    k[0] = QPointF(e, s);
    k[1] = QPointF(e - o, s - sP * o);
    k[2] = QPointF(g + o, qg + sQ * o);
    k[3] = QPointF(g, qg);
    sampleBezier();
    junctionActive = true;
    junctionAfterEnd = false;
}

namespace {

// Solves the 4 × 4 system of a cubic junction into (a3, a2, a1, a0); false, with one debug
// line naming the failed step, when a step fails.
bool solveCubic(FixedSystem<4> &sys, double coef[4])
{
    const MatrixUtil mu;
    if (!mu.luDecompose(4, sys.A, sys.L, sys.U, sys.perm)) {
        qDebug("make  LU (2) false in VictLine genCorrectedInPost");
        return false;
    }
    if (!mu.forwardSubstitute(4, sys.L, sys.b, sys.y, sys.perm)) {
        qDebug("solve LV (2) false in VictLine genCorrectedInPost");
        return false;
    }
    if (!mu.backSubstitute(4, sys.U, sys.y, sys.x, sys.perm)) {
        qDebug("solve UV (2) false in VictLine genCorrectedInPost");
        return false;
    }
    for (int i = 0; i < 4; ++i)
        coef[i] = sys.component(i);
    return true;
}

// Row i of the system: the slope condition 3x²·a3 + 2x·a2 + a1 = v.
void slopeRow(FixedSystem<4> &sys, int i, double x, double v)
{
    sys.a[i][0] = 3 * x * x;
    sys.a[i][1] = 2 * x;
    sys.a[i][2] = 1;
    sys.a[i][3] = 0;
    sys.b[i] = v;
}

// Row i of the system: the value condition x³·a3 + x²·a2 + x·a1 + a0 = v.
void valueRow(FixedSystem<4> &sys, int i, double x, double v)
{
    sys.a[i][0] = x * x * x;
    sys.a[i][1] = x * x;
    sys.a[i][2] = x;
    sys.a[i][3] = 1;
    sys.b[i] = v;
}

} // namespace

void VictLine::cubicCorrectionInPost(const VictLine &post)
{
    junctionActive = false;
    const double sP = slope;
    const double sQ = post.slope;
    if (!linear || sQ >= sP)
        return;
    const double x0 = rangeEnd;
    const double x1 = post.rangeEnd;
    const double g0 = post.plainValue(x0) - plainValue(x0);
    const double xc = x0 - g0 / (sQ - sP); // where the straight extensions meet
    const double t = (xc - x0) / (x1 - x0);
    double target;
    double targetSlope;
    if (x1 > xc) {
        target = post.plainValue(x1) - g0 * t;
        targetSlope = sQ * (1 - t) + sP * t;
    } else {
        target = (post.plainValue(x1) - post.plainValue(x0) + plainValue(x1) + plainValue(x0)) / 2;
        targetSlope = sQ;
    }
    FixedSystem<4> sys;
    slopeRow(sys, 0, x0, sP);
    slopeRow(sys, 1, x1, targetSlope);
    valueRow(sys, 2, x0, plainValue(x0));
    valueRow(sys, 3, x1, target);
    double coef[4];
    if (!solveCubic(sys, coef))
        return;
    a3 = coef[0];
    a2 = coef[1];
    a1 = coef[2];
    a0 = coef[3];
    junctionActive = true;
    junctionAfterEnd = true;
}

void VictLine::cubicCorrectionInPre(const VictLine &pre)
{
    junctionActive = false;
    const double sP = pre.slope;
    const double sQ = slope;
    if (!linear || sQ <= sP)
        return;
    const double d = pre.rangeStart;
    const double e = rangeStart;
    const double xm = (d - e) * 2 + e; // twice as far below e as d
    const double xc = e - (plainValue(e) - pre.plainValue(e)) / (sQ - sP);
    double x1;
    double target;
    if (d < xc) {
        x1 = xm;
        target = pre.plainValue(xm);
    } else {
        x1 = d;
        target = (pre.plainValue(d) + plainValue(d) + plainValue(e) - pre.plainValue(e)) / 2;
    }
    FixedSystem<4> sys;
    slopeRow(sys, 0, x1, sP);
    slopeRow(sys, 1, e, sQ);
    valueRow(sys, 2, x1, target);
    valueRow(sys, 3, e, plainValue(e));
    double coef[4];
    if (!solveCubic(sys, coef))
        return;
    a3 = coef[0];
    a2 = coef[1];
    a1 = coef[2];
    a0 = coef[3];
    junctionActive = true;
    junctionAfterEnd = false;
}

bool VictLine::crossesWithin(const VictLine &other, double a, double b) const
{
    if (!linear || !other.linear)
        return false;
    if (slope != other.slope) {
        const double xc = -(c0 - other.c0) / (slope - other.slope);
        return a <= xc && xc <= b;
    }
    return c0 == other.c0;
}
