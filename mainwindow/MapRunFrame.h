#ifndef SORBENTINE_MAPRUNFRAME_H
#define SORBENTINE_MAPRUNFRAME_H

// What the two 2D runs of the analysis panel share, the LCF / MLCF run (mainwindow/LcfRun.h)
// and the element run (mainwindow/ElementRun.h): one frame that both hold, so that only one of
// them is under way at a time on the window's run engine (runs/RunEngine.h).
//
// A run goes through the frame thus:
//   - begin(): while either run is under way, the start is the starting run's own Stop and no
//     run starts (a click on a start button during a run stops it, whichever it is); else the
//     region (Hooks::region), the run's mode, the memory its maps need; then the run is under
//     way: it is the current run, the run serial counts it, the panel is busy
//     (Hooks::panelBusy) and the run's progress shows 0;
//   - input(): what its bins read, taken once on the main thread as it starts (the pass
//     source, the region's geometry, the form's recipe, whose fit suggestion the panel keeps
//     for its fitted curve);
//   - launch(): its pass on the engine, the run's own showLatestBin after every slice of
//     records, its finish() at the end and its Stop on RunEngine::stop() (a data change);
//   - reachedBin(), from its record callback: the run's region moves on, a new row shows the
//     run's progress (and its maps, when the panel asks for them on the way);
//   - one of three ends: complete() (the summary line, then end()), stop() (a Stop: the pass
//     ends, the current run shows its latest bin and the pictures of what it recorded, the
//     panel says how far it came (Hooks::runStopped); no runEnded), or endByMode() (another
//     analysis mode: what was recorded stays and is shown, then end()). end() shows the run's
//     progress as 100 and calls Hooks::runEnded, for which a waiting batch line waits.
//
// Owns: which run is under way (none, or one of the two), the clock since it began, the count
// of runs started. Not owned: the engine, the runs (they outlive every pass they start: each
// cancels it before it goes), the window the hooks reach.
//
// Threads: every function is called on the main thread. The kernels on the pool threads read
// only the BinInput and the run's own snapshot, which nothing changes while the pass runs.

#include "analysis/AnalyzeCond.h"
#include "runs/BinRecipe.h"
#include "runs/BinSpectrumSource.h"
#include "runs/BinSpectrumSums.h"
#include "runs/RunEngine.h"
#include "spectrum/XafsSpectrum.h"

#include <QElapsedTimer>
#include <QString>
#include <QVector>

#include <algorithm>
#include <functional>

class MapData;

class MapRunFrame
{
public:
    // The kind of the run in progress; running() is true exactly while it is not None. The
    // window's progress bars and the tests ask it; neither run chooses anything by it.
    enum class RunKind { None, LCF, Elems };

    // What the frame asks of a run that starts, runs and ends through it.
    class Run
    {
    public:
        // The run's own Stop (the LCF run's writes its timed line).
        virtual void stop() = 0;
        // The panel's fields (and the fitted curve) as the latest bin recorded left them.
        virtual void showLatestBin() = 0;
        // The run's progress on the panel, percent.
        virtual void showProgress(double percent) = 0;
        // At the start of a row: the maps' pictures (made through the run's hooks), when the
        // panel asks for them on the way.
        virtual void showMapsOnTheWay() = 0;
        // The last bin was recorded.
        virtual void finish() = 0;
        // The pictures of the maps as recorded so far, shown on the view.
        virtual void generateImages() = 0;

    protected:
        ~Run() = default;
    };

    struct Hooks
    {
        // The view's region in bins of the form's half sizes; false without I1 images.
        std::function<bool(AnalyzeCond &)> region;
        // What the bins of a pass read (the stacks, the dark image, the shift map), as values.
        std::function<BinSpectrumSource()> source;
        // The form's bin recipe as it stands.
        std::function<BinRecipe()> recipe;
        // The panel keeps the recipe's fit suggestion for the curve it shows.
        std::function<void(const FitSuggestion &)> keepSuggestion;
        // The panel is held for a run (its continuous access), or let go.
        std::function<void(bool)> panelBusy;
        // The view shows the panel's current map (or none) over its image; it repaints.
        std::function<void()> showCurrentMap;
        std::function<void()> updateView;
        // A run ended complete, or cut short by the mode: the work a waiting batch line waits
        // for is done. A run stopped by Stop or by a data change does not call it.
        std::function<void()> runEnded;
        // The line a complete run ends with in the Progress Log, before runEnded.
        std::function<void(const QString &line)> runSummary;
        // A run of this kind was stopped after `done` of the region's `total` bins were
        // recorded: the maps keep those.
        std::function<void(RunKind kind, qint64 done, qint64 total)> runStopped;
    };

    // What every bin of a run reads, taken from the form, the stacks and the panel at the start.
    struct BinInput
    {
        BinSpectrumSource source;
        BinRecipe recipe;
        int bx = 0, by = 0;
        int dx = 1; // the region's step between bin centres along a row
        qint64 columns = 1; // its bins per row

        XafsSpectrum spectrumAt(int cx, int cy) const
        {
            const double shift = source.shift.at(cx, cy);
            return recipe.spectrum(source.at(cx, cy, bx, by), shift);
        }

        // A pool thread's box sums of the bins gathered last: bins first … first + sums.count − 1.
        struct Gathered
        {
            BinSums sums;
            qint64 first = -1;
        };
        // Bins gathered together: at most one cache line of 16-bit pixels of every image a row.
        static constexpr qint64 gatherRun = 32;

        // The same spectrum as spectrumAt(bin.cx, bin.cy), through box sums gathered for the bins
        // from this one on along its row, which the pool thread computes next.
        XafsSpectrum spectrumAt(const RunBin &bin, Gathered &g) const
        {
            const int k = gather(bin, g, nullptr);
            clearUpperVectorRegisters();
            return spectrumFrom(bin, g, k);
        }

        // Gathers the box sums from this bin on unless g holds them; returns the bin's place in
        // them. The sums of one gathering come from one plan (or none): the run passes its own.
        int gather(const RunBin &bin, Gathered &g, const I0Plan *plan) const
        {
            if (g.first < 0 || bin.index < g.first || bin.index >= g.first + g.sums.count) {
                const qint64 rowEnd = (bin.index / columns + 1) * columns;
                const int count = int(std::min(rowEnd - bin.index, gatherRun));
                gatherBinSums(source, bin.cx, dx, count, bin.cy, bx, by, g.sums, plan);
                g.first = bin.index;
            }
            return int(bin.index - g.first);
        }

        // The bin's spectrum from its place k in the gathered sums.
        XafsSpectrum spectrumFrom(const RunBin &bin, const Gathered &g, int k) const
        {
            const double shift = source.shift.at(bin.cx, bin.cy);
            const Spectrum raw = binSpectrumFromSums(source, g.sums, k, bin.cx, bin.cy, bx, by);
            clearUpperVectorRegisters();
            return recipe.spectrum(raw, shift);
        }
    };

    MapRunFrame(RunEngine &engine, Hooks hooks);

    // A run starts (see above) over `region`, which it fills; `modeChosen` is the panel's mode
    // for it, `modeFailure` the line written without; `maps` are those the run resets, `what`
    // names them in the memory check's line. False when no run starts.
    bool begin(Run &run, RunKind kind, AnalyzeCond &region, bool modeChosen, const QString &modeFailure,
               const QVector<MapData *> &maps, const QString &what);
    // Numbers the maps by their place in the list and resets them to the region.
    static void resetMaps(const QVector<MapData *> &maps, const AnalyzeCond &region);
    BinInput input(const AnalyzeCond &region);
    template<class Record> void launch(Run &run, const AnalyzeCond &region, RunEngine::Pass<Record> pass);
    // A recorded bin of the current run moves its region on (see above).
    void reachedBin(AnalyzeCond &region, const RunBin &bin);
    // The run's summary line, then its end.
    void complete(const QString &summary);
    // The current run was left by its mode (nothing when `run` is not under way or its mode
    // stays chosen): the failure line, the pass ends, the latest bin is shown, then end().
    void endByMode(Run &run, bool modeChosen);
    // What every Stop shares: the pass ends, the current run (if any) shows its latest bin, no
    // run is under way.
    void stop();
    // A run that goes while its pass may be under way: the pass ends, and nothing of it is
    // called any more.
    void release(const Run &run);

    bool running() const { return current != nullptr; }
    bool isCurrent(const Run &run) const { return current == &run; }
    RunKind currentKind() const { return kind; }
    // The runs started so far: a batch line waiting for "the run under way" names it thus.
    quint64 serial() const { return runSerial; }
    // The kind of the run begun last (None before any).
    RunKind lastKind() const { return lastRunKind; }
    // The seconds since the run under way began, as its summary writes them.
    QString elapsedText() const;
    void showCurrentMap() const { hooks.showCurrentMap(); }
    void updateView() const { hooks.updateView(); }

private:
    // A run ends: the maps are complete, or the run cannot go on.
    void end();

    RunEngine &engine;
    Hooks hooks;
    Run *current = nullptr;
    RunKind kind = RunKind::None;
    RunKind lastRunKind = RunKind::None;
    QElapsedTimer runClock; // since the run under way began
    quint64 runSerial = 0;
    qint64 binsRecorded = 0, binsInRegion = 0; // of the run under way
};

template<class Record> void MapRunFrame::launch(Run &run, const AnalyzeCond &region, RunEngine::Pass<Record> pass)
{
    pass.region = region;
    pass.sliceDone = [&run] { run.showLatestBin(); };
    pass.finished = [&run] { run.finish(); };
    pass.stopped = [&run] { run.stop(); };
    // A bin's record is a few numbers: the pool threads may run far ahead of the recording.
    pass.mostBinsAhead = 65536;
    engine.start(std::move(pass));
}

#endif
