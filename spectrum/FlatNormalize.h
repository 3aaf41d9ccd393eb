#ifndef SORBENTINE_FLATNORMALIZE_H
#define SORBENTINE_FLATNORMALIZE_H

// Sorbentine's normalisation of many spectra on the same energies, as the 2D runs need it: the
// energies and the search window of the first edge guess are taken once; each spectrum is
// written into a thread's scratch and normalised there into flat arrays indexed by point. It
// gives what XafsSpectrum's normalisation gives (edge, dMut and the pre-base double-normalised
// values) bit for bit: the same steps with the same floating-point operations in the same
// order, where the smoothed values at a point's own energy are read without searching for it.
//
// It applies to spectra that are not shifted, whose energies rise strictly, with at least three
// points, in Sorbentine only. A spectrum whose base lines get a junction is left to the general
// normalisation (normalize() returns false).

#include "spectrum/EdgeSteps.h"
#include "spectrum/SuggestElm.h"
#include "spectrum/XafsSpectrum.h"

#include <QVector>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// Two doubles at a time in the processor's vector registers, for the flat loops of the 2D runs:
// every operation works lane by lane as its scalar form does (IEEE, rounded alike), so the
// values are the scalar loop's to the bit.
namespace FlatLanes {
using Pair = double __attribute__((vector_size(16)));
using Mask = long long __attribute__((vector_size(16)));
inline Pair load(const double *p)
{
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store(double *p, Pair v)
{
    std::memcpy(p, &v, sizeof v);
}
// The lanes of a where m is set, else those of b.
inline Pair select(Mask m, Pair a, Pair b)
{
    return Pair((Mask(a) & m) | (Mask(b) & ~m));
}
} // namespace FlatLanes

class FlatNormalize
{
public:
    FlatNormalize() = default;
    // The spectra's energies, their line form (`linear` as for XafsSpectrum) and edge-search
    // conditions.
    FlatNormalize(const QVector<double> &energies, int linear, const SuggestElm &cond);

    bool usable() const { return ok; }
    int points() const { return n; }

    // One thread's storage, made ready by prepare(). setValue() or valueData() write a
    // spectrum's values before normalize(), which also puts them into the spectrum's points.
    struct Scratch
    {
        XafsSpectrum spectrum; // its points carry the energies and, once normalised, the values
        std::vector<double> values; // the values to normalise, by point
        std::vector<double> smoothed; // the running means of smooth(2)
        std::vector<double> own; // the smoothed values at each point's own energy
        std::vector<double> preSy, preSxy; // Σy and ΣE·y over points [0, i), in point order
        std::vector<double> pre, post; // the base lines at each point
        std::vector<double> dnorm; // (y − pre) / (post − pre)
        double edge = 0;
        double dMut = 0;
        int postGuess = -1; // the post line's first point in the last spectrum, or -1
        void setValue(int i, double y) { values[size_t(i)] = y; }
        double *valueData() { return values.data(); }
        const QPointF *pointData() const { return spectrum.points.constData(); }
    };

    // A scratch with these energies; its values are to be set before each normalize().
    void prepare(Scratch &w) const;

    // The points whose double-normalised values (dnorm) are read: normalize() writes only
    // those and leaves the others as they are. All of them unless set.
    void setNormalizedRange(int from, int to);

    // Normalises the values in w; false when a base line got a junction: the spectrum then
    // wants XafsSpectrum's normalisation, and w holds nothing of use.
    bool normalize(Scratch &w) const;

    // normalize() in two steps, for callers that take the first one for several spectra at
    // once: smoothAndSum() puts the values into the spectrum's points and fills smoothed, preSy
    // and preSxy, with `out` the sums of the post line from the first point of the last
    // spectrum's window (w.postGuess); normalizeSummed() does the rest from them. Any sums
    // that a pass of the same operations in the same order gives, from any first point of the
    // post line, give the same result.
    struct PassSums
    {
        int guess = -1; // the first point of the post line's sums, or -1
        double guessSy = 0, guessSxy = 0; // Σy and ΣE·y over [guess, n − 1), in point order
    };
    void smoothAndSum(Scratch &w, PassSums &out) const;
    bool normalizeSummed(Scratch &w, const PassSums &sums) const;
    const double *energyData() const { return energies.constData(); }

    // The value at E[q] of the line through (E[q], y0) and (E[q + 1], y1), lerp(E[q], E[q], y0,
    // E[q + 1], y1) = (y1 − y0) / (E[q + 1] − E[q]) · 0 + y0, without the division where the
    // slope is finite: the product is then a zero with the sign of y1 − y0 (the distance is
    // positive), which leaves y0 as it is unless y0 is itself a zero. ownValue gives it and true
    // there, from the bound of the segment that ownValueBounds gives for n energies: 1e300 ·
    // (E[q + 1] − E[q]) (a rise below it has a finite slope), or −1 (never) where E[q] is not
    // finite or the energies do not all rise strictly (where a point's own energy might be read
    // on another segment).
    static std::vector<double> ownValueBounds(const double *E, int n);
    static bool ownValue(double y0, double y1, double bound, double &value)
    {
        const double rise = y1 - y0;
        if (!(std::fabs(rise) < bound))
            return false;
        value = std::copysign(0.0, rise) + y0;
        return true;
    }
    // ownValue over the segments q and q + 1 together, from the values y[q … q + 2] and the
    // bounds bound[q], bound[q + 1]: true, with both values, where it holds for both.
    static bool ownValues(const double *y, const double *bound, FlatLanes::Pair &value)
    {
        using namespace FlatLanes;
        const Mask sign = {std::numeric_limits<long long>::min(), std::numeric_limits<long long>::min()};
        const Pair y0 = load(y);
        const Pair rise = load(y + 1) - y0;
        const Mask below = Pair(Mask(rise) & ~sign) < load(bound);
        if (!(below[0] && below[1]))
            return false;
        value = Pair(Mask(rise) & sign) + y0;
        return true;
    }

private:
    friend struct FlatNormalizeLanes; // the normalisation of several spectra at once, one per lane

    // The straight base lines for the first guess c (a guess whose window has bounds), solved
    // into x's lines (fresh ones) from the pre line's sums over its window and the pass's sums
    // of the post line (used where they start at its first point, else its sums are taken
    // here from y, value i at y[i · stride]); finishStraight() sets them up from the sums of
    // their residuals' squares and joins them at the guess.
    struct StraightLines
    {
        int preN = 0, postN = 0;
        bool preOk = false, postOk = false;
    };
    StraightLines solveStraight(XafsSpectrum &x, int c, const double *y, int stride, double preSy, double preSxy,
                                const PassSums &sums) const;
    void finishStraight(XafsSpectrum &x, int c, const StraightLines &lines, double preSum, double postSum) const;

    bool ok = false;
    int n = 0;
    int linear = 1;
    SuggestElm cond;
    QVector<double> energies;
    QVector<double> lambda, lambda3; // λ = hc / E and λ³ at every point, Å
    EdgeSearch search;
    std::vector<double> ownBound; // ownValueBounds of the energies
    int normalizedFrom = 0, normalizedTo = 0;

    // The straight base lines' windows for each first guess c at E[c], found once: the pre
    // line's over [0, preTo), the post line's over [postFrom, n − 1) (the points at or above the
    // window's bounds), and the sums of the energies and their squares over those points, as
    // the fit sums them. bounds: the window's bounds are numbers (else the lines are fitted the
    // spectrum's own way).
    struct Window
    {
        bool bounds = false;
        int preTo = 0, postFrom = 0;
        double preSx = 0, preSxx = 0, postSx = 0, postSxx = 0;
    };
    std::vector<Window> windows;
    double preEnd = 0, postStart = 0; // the spectrum's, relative to the guess
};

#endif
