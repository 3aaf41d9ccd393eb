// The pre-edge line's cubic junction above its fit range, towards the post-edge line. Where the
// straight extensions cross before the post line's range ends, the far node moves out to the
// reflected point, as the post-edge line's junction does below.

#include "spectrum/JunctionSystem.h"
#include "spectrum/VictLine.h"

void VictLine::cubicCorrectionInPost(const VictLine &post)
{
    junctionActive = false;
    const double sP = slope;
    const double sQ = post.slope;
    if (!straight() || !(sQ < sP))
        return;
    const double x0 = rangeEnd;
    const double x1 = post.rangeEnd;
    const double xc = x0 - (post.plainValue(x0) - plainValue(x0)) / (sQ - sP); // where the lines meet
    double xf;
    double target;
    if (x1 > xc) {
        xf = 2 * x1 - x0;
        target = post.plainValue(xf);
    } else {
        xf = x1;
        target = (post.plainValue(x1) - post.plainValue(x0) + plainValue(x1) + plainValue(x0)) / 2;
    }
    FixedSystem<4> sys;
    junction::slopeRow(sys, 0, x0, sP);
    junction::slopeRow(sys, 1, xf, sQ);
    junction::valueRow(sys, 2, x0, plainValue(x0));
    junction::valueRow(sys, 3, xf, target);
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
