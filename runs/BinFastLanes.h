#ifndef SORBENTINE_BINFASTLANES_H
#define SORBENTINE_BINFASTLANES_H

// The flat normalisation (FlatNormalize::normalize) of several bins at once, one bin per lane
// of the processor's vector registers: two with SSE2, four with AVX2 where the processor has
// it (asked at run time). The bins' values and the per-point arrays of the normalisation lie
// lane by lane, so that the values of a point load as one vector. Each lane computes its bin
// with the operations of the scalar normalisation in its order, rounded alike (the file is
// compiled without contracting products and sums into fused ones), so the values are the
// scalar normalisation's to the bit; what runs faster is the chains of sums, searches and
// quotients of several bins side by side. Only the steps that depend on one bin alone (the
// 2 × 2 solves of the base lines, their joining, the edge's rejection) run lane by lane.

#include "spectrum/FlatNormalize.h"

#include <QtGlobal>

#include <atomic>
#include <vector>

namespace BinFastLanes {

// The widest lanes this processor runs: 4 (AVX2) or 2 (SSE2).
int widest();

// The storage of a group of bins normalised together, made ready by prepare(): point i of lane
// l at [i · width + l] in every array.
struct Group
{
    int width = 0;
    std::vector<double> values; // the values to normalise
    std::vector<double> smoothed; // the running means of smooth(2)
    std::vector<double> own; // the smoothed values at each point's own energy
    std::vector<double> preSy, preSxy; // Σy and ΣE·y over points [0, i), in point order (n + 1)
    std::vector<double> pre, post; // the base lines at each point
    int postGuess = -1; // the post line's first point in lane 0's last bin, or -1
    // Lane l's value at point i is at valueData(l)[i · width].
    double *valueData(int l) { return values.data() + l; }
};

// A group of `width` lanes (2, or 4 where widest() is 4) for norm's energies.
void prepare(const FlatNormalize &norm, Group &g, int width);

// FlatNormalize::normalize of the values in lanes 0 … count − 1 of g, each bin as if alone:
// taken[l] whether bin l was normalised (false where its base lines got a junction), and out[l]
// (a scratch prepared by norm) holding what normalize() leaves there for the fit: edge, dMut,
// the base lines and dnorm over the normalised range; the values in the spectrum's points only
// where `points` (or where a bin was left to the scalar steps).
void normalize(const FlatNormalize &norm, Group &g, int count, FlatNormalize::Scratch *const *out, bool points,
               bool *taken);

// The logarithms of whole box sums read from a table, four values at a time (AVX2 only): from
// value `from` of v[0 … n − 1] on, as long as each of a group of four is a whole number in
// [1, size) whose entry in `table` is known (not `unknown`), mu[i · stride] = the entry's bits
// for value i. Returns where it stopped: n, or the first value of a group that has a value of
// another kind (from itself where the lanes are two wide); the caller takes that one alone.
int tableLogs(const double *v, int from, int n, const std::atomic<quint64> *table, int size, quint64 unknown,
              double *mu, int stride);
} // namespace BinFastLanes

#endif
