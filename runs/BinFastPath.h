#ifndef SORBENTINE_BINFASTPATH_H
#define SORBENTINE_BINFASTPATH_H

// The 2D LCF run's fast path for a bin: the spectrum from the gathered box sums straight into
// flat arrays, the flat normalisation and the flat fit. It gives the LCF result that the
// general path (binSpectrumFromSums, the bin recipe's XafsSpectrum, LCFFit::fit) gives, to the
// bit, and applies where that path is the common one: Sorbentine's recipe, energies rising
// strictly, no energy shift at the bin, no junction of the base lines. Elsewhere fit() declines
// and the caller takes the general path.

#include "analysis/LCFFit.h"
#include "runs/BinFastLanes.h"
#include "runs/BinSpectrumSums.h"
#include "spectrum/FlatNormalize.h"

#include <atomic>
#include <memory>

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
        // The bins of a gathering normalised on vector lanes, one per lane: the lanes' storage,
        // each bin's result and whether it was normalised.
        BinFastLanes::Group group;
        std::vector<FlatNormalize::Scratch> lanes;
        bool laneTaken[4] = {};
        LCFResult laneResults[4]; // the fits of the bins taken
        const char *laneFailures[4] = {};
        qint64 laneGathering = -1; // the gathering they are of, or -1
        int laneFirst = 0, laneCount = 0; // their places k in it
    };

    // μ of bin k of `sums` at every image, as binAbsorption gives it, into mu[i · stride] for
    // the images i = 0 … images − 1.
    void absorption(const BinSpectrumSource &source, const BinSums &sums, int k, double *mu, int stride = 1) const;

    // Bin k of `sums` (gathered for this run's source, with i0Plan()), centred on (x, y), with
    // the energy shift there: true when it was fitted here, with result and failure as
    // LCFFit::fit leaves them; false when the general path is to fit it.
    bool fit(const BinSpectrumSource &source, const LCFFit &lcf, const BinSums &sums, int k, int x, int y, double shift,
             Scratch &w, LCFFit::Scratch &fw, LCFResult &result, const char *&failure) const;
    // The same for a run that walks the bins of each gathering in order: `gathering` names the
    // gathering of `sums` (a number no other gathering of this scratch has), and the
    // normalisation runs for the next bins of it at once, one per vector lane (BinFastLanes),
    // as wide as `lanes` (0: the processor's widest, 1: bin by bin). The result is the one
    // above to the bit.
    bool fit(const BinSpectrumSource &source, const LCFFit &lcf, const BinSums &sums, int k, int x, int y, double shift,
             qint64 gathering, int lanes, Scratch &w, LCFFit::Scratch &fw, LCFResult &result,
             const char *&failure) const;

private:
    // The flat fit of the normalised bin in nw.
    bool fitNormalized(const LCFFit &lcf, FlatNormalize::Scratch &nw, LCFFit::Scratch &fw, LCFResult &result,
                       const char *&failure) const;
    // The sample the flat fit reads of the normalised bin in nw.
    LCFFit::FlatSample sampleOf(const FlatNormalize::Scratch &nw) const;

    // ln(N / v) by whole box sum v (1 ≤ v < size), worked out once each by any thread that
    // meets it first (the bits of a NaN until then): the logarithms of a run whose bins are
    // sums of whole counts, without a dark image or an I0 stack, repeat across its bins.
    struct Logs
    {
        static constexpr int size = 65536;
        static constexpr quint64 unknown = 0x7ff8dead0000beefULL;
        std::unique_ptr<std::atomic<quint64>[]> bits;
        double N = 1;
    };
    std::shared_ptr<Logs> logs;

    bool ok = false;
    int bx = 0, by = 0;
    FlatNormalize norm;
    LCFFit::FlatPlan fitPlan;
    I0Plan plan;
};

#endif
