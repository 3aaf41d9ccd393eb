#ifndef SORBENTINE_RESIDUALABSORPTION_H
#define SORBENTINE_RESIDUALABSORPTION_H

// The residual-absorption run of the main window: per bin of the region, the edge jump at one
// energy ("a2d DMuT") and the absorption left below the edge once a multiple of it is taken
// away ("a2d Rest") (analysis/ResidualKernel.h), then their ratio map ("a2d Rati").
//
// It owns
//   - the run's region, factor and energy, and the inputs of the stack it read, as the last run
//     took them (what the results file writes with the maps);
// and refers to, and outlives none of,
//   - the three maps, the analysis panel's, held here as their values (analysis/MapData):
//     reset to the region when a run starts, written by its records, the ratio made at its end;
//   - what the window knows (the region, the panel's settings, the bin data and recipe, the
//     maps' pictures): through Hooks, filled by the window before the first call.
//
// Threads: every function is called on the main thread. The pass runs on the window's run
// engine as a holding pass (a batch line that arrives meanwhile waits for its end); its
// kernels read only the snapshot taken when it started (the bin source with the energy-shift
// map, the recipe, the energy and factor), never this object or the maps. Each row's number is
// written as a debug line before the bin's own lines.
//
// How a run goes: start() takes the region (nothing without I1 images, nothing when the maps
// would not fit in memory), the panel's factor and energy, stops the pass under way, resets the
// maps (numbered −1) and runs the pass (run()). Complete, makeRatio() fills the ratio map and
// the maps' pictures are made (Hooks::showMaps); stopped by a data change, the maps keep what
// was recorded.

#include "analysis/AnalyzeCond.h"
#include "analysis/ResidualKernel.h"
#include "runs/BinRecipe.h"
#include "runs/BinSpectrumSource.h"
#include "runs/RunEngine.h"

#include <functional>
#include <memory>

class MapData;
struct ResultsInputs;

class ResidualAbsorption
{
public:
    using Record = ResidualRecord;

    // The panel's numbers: RAFactor, and RAAtEV in eV.
    struct Settings
    {
        double factor = 0;
        double energy = 0;
    };

    // The run's maps.
    struct Maps
    {
        MapData &dmut;
        MapData &rest;
        MapData &ratio;
    };

    // What the pass reads, taken when it starts.
    struct Input
    {
        AnalyzeCond region;
        Settings settings;
        BinSpectrumSource source; // with the energy-shift map
        BinRecipe recipe;
    };

    struct Hooks
    {
        // The view's region in bins of the form's half sizes; false without I1 images.
        std::function<bool(AnalyzeCond &)> region;
        // True when the three maps over the region fit in memory (else reported).
        std::function<bool(const AnalyzeCond &)> mapsFit;
        std::function<Settings()> settings;
        std::function<void()> stopPassBeforeDataChange;
        // What the bins read, as values for the pool threads (with the energy-shift map).
        std::function<BinSpectrumSource()> source;
        // The form's bin recipe as it stands.
        std::function<BinRecipe()> recipe;
        std::function<void(RunEngine::Pass<Record>)> startHoldingPass;
        // The three maps' pictures made anew, and the view's overlay the panel's current map.
        std::function<void()> showMaps;
        // The run's summary line in the Progress Log.
        std::function<void(const QString &line)> logSummary;
    };

    ResidualAbsorption(Maps maps, Hooks hooks);

    // Starts a run as described above.
    void start();
    // The pass over the region start() took, with the form's recipe as it stands.
    void run();
    // The ratio map from the other two, then the three maps' pictures.
    void makeRatio();

    const AnalyzeCond &region() const { return cond; }
    const Settings &settings() const { return taken; }
    // The stack the last run read (analysis/ResultsH5.h); null before a run.
    const std::shared_ptr<const ResultsInputs> &inputs() const { return madeFrom; }
    const Maps &maps() const { return target; }

private:
    Maps target;
    Hooks hooks;
    AnalyzeCond cond;
    Settings taken;
    std::shared_ptr<const ResultsInputs> madeFrom;
};

#endif
