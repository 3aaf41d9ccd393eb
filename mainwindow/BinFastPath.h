#ifndef SORBENTINE_BINFASTPATH_H
#define SORBENTINE_BINFASTPATH_H

// The 2D LCF run's fast path for a bin: the spectrum from the gathered box sums straight into
// flat arrays, the flat normalisation and the flat fit. It gives the LCF result that the
// general path (binSpectrumFromSums, the bin recipe's XafsSpectrum, LCFFit::fit) gives, to the
// bit, and applies where that path is the common one: Sorbentine's recipe, energies rising
// strictly, no energy shift at the bin, no junction of the base lines. Elsewhere fit() declines
// and the caller takes the general path.

#include "analysis/LCFFit.h"
#include "mainwindow/BinSpectrumSums.h"
#include "spectrum/FlatNormalize.h"

// The bin recipe's settings as the fast path reads them; `available` only in the build whose
// recipe the flat normalisation follows.
struct BinFastPathSettings
{
    bool available = false;
    int linear = 1;
    SuggestElm cond;
};

class BinFastPath
{
public:
    BinFastPath() = default;
    // For a run over `source` with bins of half sizes bx, by, fitted by `fit` (prepared for
    // `energies`, those of the I1 stack's images in order).
    BinFastPath(const BinSpectrumSource &source, const QVector<double> &energies, int bx, int by,
                const BinFastPathSettings &settings, const LCFFit &fit);

    bool usable() const { return ok; }
    // The I0 plan the run's box sums are gathered with, or null.
    const I0Plan *i0Plan() const { return ok && !plan.spans.empty() ? &plan : nullptr; }

    struct Scratch
    {
        FlatNormalize::Scratch norm;
        bool prepared = false;
    };

    // μ of bin k of `sums` at every image, as binAbsorption gives it, into mu[0 … images − 1].
    void absorption(const BinSpectrumSource &source, const BinSums &sums, int k, double *mu) const;

    // Bin k of `sums` (gathered for this run's source, with i0Plan()), centred on (x, y), with
    // the energy shift there: true when it was fitted here, with result and failure as
    // LCFFit::fit leaves them; false when the general path is to fit it.
    bool fit(const BinSpectrumSource &source, const LCFFit &lcf, const BinSums &sums, int k, int x, int y, double shift,
             Scratch &w, LCFFit::Scratch &fw, LCFResult &result, const char *&failure) const;

private:
    bool ok = false;
    int bx = 0, by = 0;
    FlatNormalize norm;
    LCFFit::FlatPlan fitPlan;
    I0Plan plan;
};

#endif
