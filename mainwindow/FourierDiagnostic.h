#ifndef SORBENTINE_FOURIERDIAGNOSTIC_H
#define SORBENTINE_FOURIERDIAGNOSTIC_H

// The Fourier diagnostic of the main window: how strongly each Fourier component of the bins'
// raw I1 spectra follows the bins' intensity in the first image, one line per component,
// "Res <i> <Σg²> <Σh²> <Σgh> <correlation>" on the debug output (analysis/FourierSums.h).
//
// It owns nothing that outlives a run: the sums belong to the pass.
// It reads, when a run starts, a value snapshot (Input): the region (the view's selection, else
// its visible window, in bins of the form's half sizes) and what the bins' raw spectra are
// made of (the stacks as values, without the energy-shift map).
//
// Threads: start() is called on the main thread. The pass runs on the window's run engine as a
// holding pass; every pool thread transforms with an FFT plan of its own, and the sums are
// taken by the record callback on the main thread in region order, so they are the same for
// any number of threads. Every bin's transform feeds the sums of every component: one walk over
// the bins, not one per component.
//
// How a run ends: complete, the lines are written from the finished callback; stopped by a
// data change, nothing is written. Without I1 images nothing happens, not even the line
// "2da FA 1:" that a run starts with.

#include "analysis/AnalyzeCond.h"
#include "analysis/FourierSums.h"
#include "runs/BinSpectrumSource.h"
#include "runs/RunEngine.h"

#include <functional>

class FourierDiagnostic
{
public:
    using Record = FourierRecord;

    // What a run reads, taken when it starts.
    struct Input
    {
        AnalyzeCond region;
        BinSpectrumSource source;
    };

    struct Hooks
    {
        std::function<bool()> hasImages;
        // The view's region in bins of the form's half sizes; false without I1 images.
        std::function<bool(AnalyzeCond &)> region;
        std::function<void()> stopPassBeforeDataChange;
        // What the raw bin spectra are made of, as values for the pool threads.
        std::function<BinSpectrumSource()> source;
        std::function<void(RunEngine::Pass<Record>)> startHoldingPass;
    };

    explicit FourierDiagnostic(Hooks hooks);

    // Starts a run as described above.
    void start();

private:
    Hooks hooks;
};

#endif
