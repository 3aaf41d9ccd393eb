// Cubic junctions of the base lines: where a straight line extrapolated past its fit range
// would cross the other line, it is replaced there by a cubic that leaves it with its own slope
// and joins the other line. This file holds the 4 × 4 system every junction solves and the
// junctions of both lines; SorbentineD places the far node of the pre-edge line's junction
// differently.

#include "spectrum/JunctionSystem.h"
#include "spectrum/VictLine.h"

#include "app/BuildVariant.h"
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

// Solves the system and, when it solves, puts the cubic into the line and switches its junction
// on, above its range (afterEnd) or below it.
void switchOn(VictLine &line, FixedSystem<4> &sys, bool afterEnd)
{
    double coef[4];
    if (!solveCubic(sys, coef))
        return;
    line.a3 = coef[0];
    line.a2 = coef[1];
    line.a1 = coef[2];
    line.a0 = coef[3];
    line.junctionActive = true;
    line.junctionAfterEnd = afterEnd;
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
    junction::switchOn(*this, sys, false);
}

namespace {

// Where the pre-edge line's junction ends (xf) and what it meets there: the value and slope
// of the cubic at xf.
struct FarNode
{
    double x;
    double value;
    double slope;
};

// Sorbentine and SorbentineC: where the straight extensions cross before the post line's range
// ends, the cubic meets the post line shifted by the part of the gap left at the crossing, with
// a slope between the two lines' slopes.
bool farNodeAtRangeEnd(const VictLine &pre, const VictLine &post, FarNode &node)
{
    const double sP = pre.slope;
    const double sQ = post.slope;
    if (!pre.straight() || sQ >= sP)
        return false;
    const double x0 = pre.rangeEnd;
    const double x1 = post.rangeEnd;
    const double g0 = post.plainValue(x0) - pre.plainValue(x0);
    const double xc = x0 - g0 / (sQ - sP); // where the straight extensions meet
    const double t = (xc - x0) / (x1 - x0);
    node.x = x1;
    if (x1 > xc) {
        node.value = post.plainValue(x1) - g0 * t;
        node.slope = sQ * (1 - t) + sP * t;
    } else {
        node.value = (post.plainValue(x1) - post.plainValue(x0) + pre.plainValue(x1) + pre.plainValue(x0)) / 2;
        node.slope = sQ;
    }
    return true;
}

// SorbentineD: where the straight extensions cross before the post line's range ends, the far
// node moves out to the reflected point, as the post-edge line's junction does below, and the
// cubic meets the post line there with its slope.
bool farNodeReflected(const VictLine &pre, const VictLine &post, FarNode &node)
{
    const double sP = pre.slope;
    const double sQ = post.slope;
    if (!pre.straight() || !(sQ < sP))
        return false;
    const double x0 = pre.rangeEnd;
    const double x1 = post.rangeEnd;
    const double xc = x0 - (post.plainValue(x0) - pre.plainValue(x0)) / (sQ - sP); // where the lines meet
    if (x1 > xc) {
        node.x = 2 * x1 - x0;
        node.value = post.plainValue(node.x);
    } else {
        node.x = x1;
        node.value = (post.plainValue(x1) - post.plainValue(x0) + pre.plainValue(x1) + pre.plainValue(x0)) / 2;
    }
    node.slope = sQ;
    return true;
}

} // namespace

void VictLine::cubicCorrectionInPost(const VictLine &post)
{
    junctionActive = false;
    FarNode far;
    const bool joins =
        thisBuild == Build::SorbentineD ? farNodeReflected(*this, post, far) : farNodeAtRangeEnd(*this, post, far);
    if (!joins)
        return;
    const double x0 = rangeEnd;
    FixedSystem<4> sys;
    junction::slopeRow(sys, 0, x0, slope);
    junction::slopeRow(sys, 1, far.x, far.slope);
    junction::valueRow(sys, 2, x0, plainValue(x0));
    junction::valueRow(sys, 3, far.x, far.value);
    junction::switchOn(*this, sys, true);
}
