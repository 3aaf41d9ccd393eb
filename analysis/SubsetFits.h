#ifndef SORBENTINE_SUBSETFITS_H
#define SORBENTINE_SUBSETFITS_H

// The combinatorial fit: the LCF or MLCF fit of one spectrum against every subset of 1 … M of
// the used references, ranked by reduced χ². Every subset is fitted over the window of the
// whole set (the energies every used reference covers, inside the range entered), so that the
// reduced χ² of different subsets compare points alike. A subset is numbered by its bits: bit j
// set when the j-th used reference (in row order) is in it, so {1st, 3rd} is 5. Fits whose
// squared R-factor is below 1e-24 count as exact and alike, and of equally good fits the one
// with fewer references (then the lower number) ranks first.

#include "analysis/LCFFit.h"

#include <QVector>

struct SubsetFit
{
    quint32 subset = 0;
    LCFResult result; // rows, coef and amount of the subset's references, Z, R-factor, χ²
};

class SubsetFits
{
public:
    SubsetFits() = default;
    // With more than maxUsed used references there is no subset to fit.
    static constexpr int maxUsed = 16;
    SubsetFits(bool mlcf, const LCFRefSnapshots &rows, double sE0, double eE0, LCFConstraint constraint, int maxSize);

    int usedCount() const { return used; }
    int subsetCount() const { return subsets.size(); }
    // The tables of every subset's fit for spectra on `energies` (LCFFit::prepareFor).
    void prepareFor(const QVector<double> &energies);
    // Every subset's fit of s, best first: by reduced χ², fits without one last, ties in subset
    // order.
    QVector<SubsetFit> ranked(const XafsSpectrum &s, LCFFit::Scratch &w) const;
    // Only the best (subset 0 and status NoResult when none has a reduced χ²).
    SubsetFit best(const XafsSpectrum &s, LCFFit::Scratch &w) const;

    // The fit of subset `bits`, or null.
    const LCFFit *fitOf(quint32 bits) const;

private:
    int used = 0;
    QVector<quint32> subsets;
    QVector<LCFFit> fits;
};

#endif
