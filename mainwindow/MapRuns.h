#ifndef SORBENTINE_MAPRUNS_H
#define SORBENTINE_MAPRUNS_H

// The 2D runs of the analysis panel: the LCF / MLCF run and the element run, one at a time, on
// the window's run engine (runs/RunEngine.h). A run
//   - takes its region from the view (Hooks::region), checks the panel's mode and the memory
//     its maps need, and resets the maps it fills: the reference rows' maps and the residual
//     map for LCF (with the panel's squared R-factor and reduced χ² maps under a constraint or
//     for best subsets, and the best-subset map for those; a run without them empties them),
//     the element rows' maps and the two correlation maps for the elements;
//   - reads, once on the main thread as it starts, everything its bins read: the pass source
//     (Hooks::source, which carries its own copy of the energy-shift map), the form's bin
//     recipe (Hooks::recipe), the panel's reference set or element rows; the kernels read only
//     these snapshots, never the panel, the form or this object;
//   - files every bin into the maps on the main thread in region order, moves its region on,
//     and at each new row shows its progress on the panel (and the maps, when the panel asks
//     for them on the way); the panel's fields and fitted curve show the latest bin after each
//     slice of records;
//   - ends in one of three ways: complete (the maps' images, the view, then Hooks::runEnded),
//     stopped (the Stop slots; the run's own click on its start button while it runs, a data
//     change through RunEngine::stop(), rebuilt element rows; no runEnded), or cut short by
//     another analysis mode (what was recorded is kept and shown, then runEnded).
//
// Owns: the run state (kind, regions, the lists of the maps filled, the rows counted at the
// start), the snapshots of the last run of each kind (for the results file), the count of runs
// started. Not owned: the engine, the panel and its maps, which outlive this object.
//
// Threads: every function is called on the main thread. The kernels on the pool threads read
// only the run's shared snapshot, which nothing changes while the pass runs.

#include "analysis/AnalyzeCond.h"
#include "analysis/AnalyzeProc.h"
#include "app/BuildVariant.h"
#include "runs/BinRecipe.h"
#include "runs/BinSpectrumSource.h"
#include "runs/RunEngine.h"
#include "spectrum/SuggestElm.h"
#include "spectrum/XafsSpectrum.h"

#include <QElapsedTimer>
#include <QObject>
#include <QVector>

#include <functional>
#include <memory>

class Analyzed2DRes;
class Analyzer;
struct ElemResult;
struct LCFResult;
struct ResultsEntry;

class MapRuns : public QObject
{
    Q_OBJECT

public:
    // The kind of the run in progress; running() is true exactly while it is not None.
    enum class RunKind { None, LCF, Elems };

    // What a run needs of the window, filled in by its owner.
    struct Hooks
    {
        // The view's region in bins of the form's half sizes; false without I1 images.
        std::function<bool(AnalyzeCond &)> region;
        // What the bins of a pass read (the stacks, the dark image, the shift map), as values.
        std::function<BinSpectrumSource()> source;
        // The form's bin recipe as it stands.
        std::function<BinRecipe()> recipe;
        // The view shows this map (or none) over its image, and repaints.
        std::function<void(Analyzed2DRes *)> showMap;
        std::function<void()> updateView;
        // A run ended complete, or cut short by the mode: the work a waiting batch line waits
        // for is done. A run stopped by Stop or by a data change does not call it.
        std::function<void()> runEnded;
        // The line a complete run ends with in the Progress Log ("LCF run: 2016 bins in 0.12 s,
        // 2 references, maps fraction of refA, ..."), before runEnded.
        std::function<void(const QString &line)> runSummary;
    };

    MapRuns(RunEngine &engine, Analyzer &panel, Hooks hooks, QObject *parent = nullptr);
    ~MapRuns() override;

    // Starts the run, or, while any 2D run is under way, stops it with that kind's Stop.
    void startLCF();
    void startElems();
    // The Stop of each kind: the records so far stay in the maps, the panel shows the latest
    // bin; the LCF Stop writes its timed line.
    void stopLCF();
    void stopElems();

    // The maps' pictures as they stand, shown on the view.
    void generateLCFImages();
    void generateElemsImages();
    // Files the panel's latest element answer at the element region's current bin (nothing
    // without the maps of an element run).
    void recordElemsAtRegion();

    bool running() const { return kind != RunKind::None; }
    RunKind currentKind() const { return kind; }
    // The runs started so far: a batch line waiting for "the run under way" names it thus.
    quint64 serial() const { return runSerial; }
    const AnalyzeCond &lcfRegion() const { return lcfCond; }
    AnalyzeCond &elemsRegion() { return elemsCond; }
    // The maps the last run of each kind filled; the element rows' rebuilding empties the
    // element list, whose maps go with the rows.
    const QVector<Analyzed2DRes *> &lcfMaps() const { return lcfMapList; }
    const QVector<Analyzed2DRes *> &elemsMaps() const { return elemsMapList; }

    // The region, the maps of the last run of the kind that hold data, with the run's
    // settings as attributes (and, for LCF, the reference curves as used), into its results
    // entry; false when there was no such run or none of its maps holds data.
    bool addLCFEntry(ResultsEntry &e) const;
    // The last LCF run's bins as a CSV table, one row per bin in region order: x, y (the bin's
    // centre, pixels), the weight of every used reference (LCF coefficient, MLCF fraction), the
    // squared R-factor and the reduced χ² (nan after a run without constraint), numbers in the
    // C locale. Without a run, or while one is under way, writes a failure line and no file.
    // False when no file was written.
    bool saveWeightsTable(const QString &file) const;
    bool addElemsEntry(ResultsEntry &e) const;

private:
    struct BinInput;
    struct LCFRun;
    struct ElemsRun;

    // The set-up both runs share: a run under way is stopped (with this kind's Stop) instead;
    // else the region, the panel's mode, the memory for the maps, then the run is under way
    // (progress 0, the panel's continuous access). False when no run starts.
    bool beginRun(RunKind runKind);
    // Numbers the run's maps and resets them to its region.
    void prepareMaps(RunKind runKind);
    // What the bins of a run read: the pass source, the region's geometry, the form's recipe
    // (which the panel keeps for its fitted curve).
    BinInput runInput(const AnalyzeCond &ac);
    // The run's pass over its region with what both kinds do on a slice, at the end and on
    // a stop.
    template<class Record>
    void launch(RunKind runKind, RunEngine::Pass<Record> pass);
    // A recorded bin moves the run's region on; a new row shows its progress (and the maps,
    // when the panel asks for them on the way).
    void runReachedBin(RunKind runKind, const RunBin &bin);
    // The last bin was recorded: the maps' images, the view, the end of the run.
    void finishRun(RunKind runKind);
    // A run ends: the maps are complete, or the run cannot go on.
    void endRun(RunKind runKind);
    // What a Stop shares: the pass ends, the latest bin is shown, the run is over.
    void stopRun();
    void showLatestBin();
    void recordLCFBin(const LCFResult &r);
    void recordElemsBin(const ElemResult &r, double correlation);
    void connectPanel();
    QString summaryOf(RunKind runKind) const;

    RunEngine &engine;
    Analyzer &analyzer;
    Hooks hooks;

    RunKind kind = RunKind::None;
    QElapsedTimer runClock; // since the run under way began
    quint64 runSerial = 0;
    AnalyzeCond lcfCond;
    AnalyzeCond elemsCond;
    QVector<Analyzed2DRes *> lcfMapList;   // the maps belong to the reference rows
    QVector<Analyzed2DRes *> elemsMapList; // to the element rows and the panel
    int lcfRows = 0;   // reference rows when the LCF run started
    int elemsRows = 0; // element rows when the element run started
    std::shared_ptr<LCFRun> lcfRun;
    std::shared_ptr<ElemsRun> elemsRun;
};

#endif
