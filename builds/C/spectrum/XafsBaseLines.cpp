// The base lines of a spectrum: the pre-edge line from the first point to preEnd beyond the edge
// guess, the post-edge line from postStart beyond it to the last point, joined by a cubic.

#include "spectrum/XafsSpectrum.h"

bool XafsSpectrum::fitBaseLines(double edge0, bool victoreen)
{
    const int n = points.size();
    const double first = n > 0 ? effectiveX(0) : 0;
    const double last = n > 0 ? effectiveX(n - 1) : 0;
    const bool preOk = pre.fit(*this, first, edge0 + preEnd, victoreen);
    const bool postOk = post.fit(*this, edge0 + postStart, last, victoreen);
    // Each routine switches its own junction off first and on again only for the steeper
    // straight line, so at most one of the two lines keeps one.
    pre.cubicCorrectionInPost(post);
    post.cubicCorrectionInPre(pre);
    return preOk && postOk;
}
