// The line value with its junction curve: in Sorbentine a Bezier curve sampled into the line's
// points, or the cubic, as junctionMode chooses; in the earlier builds always the cubic. And
// Sorbentine's crossing test of two straight lines.

#include "spectrum/VictLine.h"

double VictLine::lineValue(double E) const
{
    if (junctionActive && (junctionAfterEnd ? E > rangeEnd : E < rangeStart)) {
        if (thisBuild == Build::Sorbentine && junctionMode == 2)
            return valueAt(E);
        return ((a3 * E + a2) * E + a1) * E + a0;
    }
    return plainValue(E);
}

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
