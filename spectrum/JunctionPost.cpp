// The pre-edge line's cubic junction above its fit range, towards the post-edge line.

#include "spectrum/JunctionSystem.h"
#include "spectrum/VictLine.h"

void VictLine::cubicCorrectionInPost(const VictLine &post)
{
    // Dropped first, so every early return leaves the line without a junction.
    junctionActive = false;
    const double sP = slope;
    const double sQ = post.slope;
    // Past this test sQ - sP is negative, so xc below never divides by zero.
    if (!straight() || sQ >= sP)
        return;
    const double x0 = rangeEnd;
    const double x1 = post.rangeEnd;
    const double g0 = post.plainValue(x0) - plainValue(x0);
    const double xc = x0 - g0 / (sQ - sP); // where the straight extensions meet
    // With x0 = 10, x1 = 20, g0 = 2, sP = 0 and sQ = -0.5, xc is 14 and t is 0.4: the cubic ends
    // 0.8 below the post line with slope -0.3.
    const double t = (xc - x0) / (x1 - x0);
    double target;
    double targetSlope;
    if (x1 > xc) {
        target = post.plainValue(x1) - g0 * t;
        targetSlope = sQ * (1 - t) + sP * t;
    } else {
        // Mean of this line's value at x1 and its value at x0 carried on with the post line's
        // slope.
        target = (post.plainValue(x1) - post.plainValue(x0) + plainValue(x1) + plainValue(x0)) / 2;
        targetSlope = sQ;
    }
    FixedSystem<4> sys;
    junction::slopeRow(sys, 0, x0, sP);
    junction::slopeRow(sys, 1, x1, targetSlope);
    junction::valueRow(sys, 2, x0, plainValue(x0));
    junction::valueRow(sys, 3, x1, target);
    double coef[4];
    if (!junction::solveCubic(sys, coef))
        return;
    a3 = coef[0];
    a2 = coef[1];
    a1 = coef[2];
    a0 = coef[3];
    junctionActive = true;
    junctionAfterEnd = true;
}
