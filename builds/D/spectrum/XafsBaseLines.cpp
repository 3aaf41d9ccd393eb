// The base lines of a spectrum in the fixed windows around the edge guess: the pre-edge line from
// preStart to preEnd, the post-edge line from postStart to postEnd, joined by a cubic.

#include "spectrum/XafsSpectrum.h"

bool XafsSpectrum::fitBaseLines(double edge0, bool victoreen)
{
    const bool preOk = pre.fit(*this, edge0 + preStart, edge0 + preEnd, victoreen);
    const bool postOk = post.fit(*this, edge0 + postStart, edge0 + postEnd, victoreen);
    // Each routine switches its own junction off first and on again only for the steeper
    // straight line, so at most one of the two lines keeps one.
    pre.cubicCorrectionInPost(post);
    post.cubicCorrectionInPre(pre);
    return preOk && postOk;
}
