#include "analysis/SubsetFits.h"

#include "spectrum/XafsSpectrum.h"

#include <algorithm>
#include <cmath>

SubsetFits::SubsetFits(bool mlcf, const LCFRefSnapshots &rows, double sE0, double eE0, LCFConstraint constraint,
                       int maxSize)
{
    const LCFFit whole(mlcf, rows, sE0, eE0, constraint);
    QVector<int> usedAt; // positions in rows of the used references
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].used)
            usedAt.append(i);
    }
    used = usedAt.size();
    // More than 16 used references make too many subsets to fit at a cursor, let alone a bin:
    // none is fitted.
    if (used > maxUsed)
        return;
    // Smaller subsets first: among equally good fits the first one listed wins.
    for (int size = 1; size <= std::min(maxSize, used); ++size) {
        for (quint32 bits = 1; bits < (quint32(1) << used); ++bits) {
            if (__builtin_popcount(bits) != size)
                continue;
            LCFRefSnapshots subset = rows;
            for (int j = 0; j < used; ++j)
                subset[usedAt[j]].used = ((bits >> j) & 1) != 0;
            LCFFit fit(mlcf, subset, whole.windowStart(), whole.windowEnd(), constraint);
            fit.keepStatistics(true);
            subsets.append(bits);
            fits.append(fit);
        }
    }
}

void SubsetFits::prepareFor(const QVector<double> &energies)
{
    for (LCFFit &f : fits)
        f.prepareFor(energies);
}

namespace {
// A fit whose squared R-factor is below this is exact: what is left is rounding, and it would
// pick among exact fits (a subset and the subsets holding it) at random.
constexpr double exactRFactor = 1e-24;

double rankOf(const LCFResult &r)
{
    return r.rFactor < exactRFactor ? 0.0 : r.reducedChi2;
}

// Better: a smaller reduced χ² (exact fits all alike); one without comes after every one with.
bool better(const SubsetFit &a, const SubsetFit &b)
{
    const double x = rankOf(a.result), y = rankOf(b.result);
    const bool ax = a.result.status == LCFResult::Fitted && !std::isnan(x);
    const bool by = b.result.status == LCFResult::Fitted && !std::isnan(y);
    if (ax != by)
        return ax;
    return ax && x < y;
}
} // namespace

QVector<SubsetFit> SubsetFits::ranked(const XafsSpectrum &s, LCFFit::Scratch &w) const
{
    QVector<SubsetFit> out(fits.size());
    Spectrum curve;
    for (int i = 0; i < fits.size(); ++i) {
        const char *failure = nullptr;
        out[i].subset = subsets[i];
        fits[i].fit(s, w, out[i].result, curve, failure);
    }
    std::stable_sort(out.begin(), out.end(), better);
    return out;
}

SubsetFit SubsetFits::best(const XafsSpectrum &s, LCFFit::Scratch &w) const
{
    SubsetFit top, trial;
    top.result.status = LCFResult::NoResult;
    Spectrum curve;
    bool found = false;
    for (int i = 0; i < fits.size(); ++i) {
        const char *failure = nullptr;
        trial.subset = subsets[i];
        fits[i].fit(s, w, trial.result, curve, failure);
        if (better(trial, top)) {
            std::swap(top, trial);
            found = true;
        }
    }
    if (!found) {
        top = SubsetFit();
        top.result.status = LCFResult::NoResult;
    }
    return top;
}

const LCFFit *SubsetFits::fitOf(quint32 bits) const
{
    const int i = subsets.indexOf(bits);
    return i >= 0 ? &fits[i] : nullptr;
}
