#ifndef SORBENTINE_EDGESTEPS_H
#define SORBENTINE_EDGESTEPS_H

// Steps of Sorbentine's normalisation that the spectrum's own normalisation and the flat one of
// the 2D runs (FlatNormalize) share: the search window and index of the first edge guess, and
// the test that puts a result back to the suggestion.

#include "spectrum/SuggestElm.h"

#include <QPointF>

// Where the first edge guess is searched: the rises s[i + 1] − s[i] for i in [from, to); no
// search at all (the guess is point 0) when `search` is off.
struct EdgeSearch
{
    bool search = true;
    int from = 0;
    int to = 0;
};

// The window of n points p: all of them, or, when `useWindow`, the points whose midpoints
// (p[i] + p[i + 1]) / 2 lie past lo up to the first one past hi (energies in the points' own
// frame).
EdgeSearch edgeSearchWindow(const QPointF *p, int n, bool useWindow, double lo, double hi);

// The index i in [from, to) of the steepest forward rise s[i + 1] − s[i] of the smoothed values;
// of equal rises the first; 0 without a positive rise.
int steepestRise(const double *s, int from, int to);

// Whether an edge and jump found under `cond` are put back to the suggestion: the edge outside
// [E0 + preEnd, E0 + postStart], or a jump below thJumpSigma times both lines' rms.
bool edgeRejected(const SuggestElm &cond, double edge, double dMut, double preRms, double postRms);

#endif
