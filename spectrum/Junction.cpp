// Cubic junctions of the base lines: where a straight line extrapolated past its fit range
// would cross the other line, it is replaced there by a cubic that leaves it with its own slope
// and joins the other line. This file holds the 4 × 4 system every junction solves and the
// post-edge line's junction; the pre-edge line's is in JunctionPost.cpp.

#include "spectrum/JunctionSystem.h"
#include "spectrum/VictLine.h"

#include "app/Log.h"

namespace junction {

bool solveCubic(FixedSystem<4> &sys, double coef[4])
{
    const MatrixUtil mu;
    if (!mu.luDecompose(4, sys.A, sys.L, sys.U, sys.perm)) {
        debugLine(QStringLiteral("make  LU (2) false in VictLine genCorrectedInPost"));
        return false;
    }
    if (!mu.forwardSubstitute(4, sys.L, sys.b, sys.y, sys.perm)) {
        debugLine(QStringLiteral("solve LV (2) false in VictLine genCorrectedInPost"));
        return false;
    }
    if (!mu.backSubstitute(4, sys.U, sys.y, sys.x, sys.perm)) {
        debugLine(QStringLiteral("solve UV (2) false in VictLine genCorrectedInPost"));
        return false;
    }
    for (int i = 0; i < 4; ++i)
        coef[i] = sys.component(i);
    return true;
}

void slopeRow(FixedSystem<4> &sys, int i, double x, double v)
{
    sys.a[i][0] = 3 * x * x;
    sys.a[i][1] = 2 * x;
    sys.a[i][2] = 1;
    sys.a[i][3] = 0;
    sys.b[i] = v;
}

void valueRow(FixedSystem<4> &sys, int i, double x, double v)
{
    sys.a[i][0] = x * x * x;
    sys.a[i][1] = x * x;
    sys.a[i][2] = x;
    sys.a[i][3] = 1;
    sys.b[i] = v;
}

} // namespace junction

void VictLine::cubicCorrectionInPre(const VictLine &pre)
{
    junctionActive = false;
    const double sP = pre.slope;
    const double sQ = slope;
    if (!straight() || sQ <= sP)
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
    junction::slopeRow(sys, 0, x1, sP);
    junction::slopeRow(sys, 1, e, sQ);
    junction::valueRow(sys, 2, x1, target);
    junction::valueRow(sys, 3, e, plainValue(e));
    double coef[4];
    if (!junction::solveCubic(sys, coef))
        return;
    a3 = coef[0];
    a2 = coef[1];
    a1 = coef[2];
    a0 = coef[3];
    junctionActive = true;
    junctionAfterEnd = false;
}
