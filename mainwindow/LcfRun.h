#ifndef SORBENTINE_LCFRUN_H
#define SORBENTINE_LCFRUN_H

// The 2D LCF / MLCF run of the analysis panel: every bin of the region fitted with the panel's
// reference set on the window's run engine, through the frame both 2D runs share
// (mainwindow/MapRunFrame.h: one run at a time, the region, the mode and memory checks, the
// progress, the run serial).
//
// A run
//   - needs the LCF mode and, for best subsets, 1 to lcfBestSubsetMaxReferences used
//     references; resets the maps it fills: the reference rows' amount and fraction maps, the
//     residual map, and under a constraint or for best subsets the squared R-factor and
//     reduced χ² maps (with the best-subset map for those; a run without them empties them);
//   - reads, once on the main thread as it starts, the frame's BinInput and the panel's
//     settings and reference set as values (Hooks::settings, Hooks::references): the fit, the
//     best-subset fits and the fast path are made from these, and the kernels read only them;
//   - files every bin into the maps on the main thread in region order; after each slice of
//     records the panel shows the latest bin's answer and fitted curve (Hooks::showBin; the
//     curve made again for the last bin whose fit ran, on the main thread);
//   - ends complete (the pictures of every map it filled, the best subsets' map in a discrete
//     table that names each subset's references, the view, the timed line "2da 3:", the summary
//     line "LCF run: …" naming every map it filled, the end the batch waits for), stopped (stop(): the pass ends, the
//     latest bin is shown, the timed line "2da 4:"; a data change through RunEngine::stop() and a reference row removed
//     stop it thus too), or cut short by another mode (what was recorded stays and is shown).
//
// Owns: the region of the last run, the list of the maps it filled (the rows' maps, which the
// rows own), the rows counted at its start, and the snapshot it ran with, kept for the results
// file and the weights table. Refers to: the frame and the panel's maps, held as their values
// (analysis/MapData), which outlive it; their pictures and names are the panel's, reached
// through Hooks as the rest of the panel is (which its owner fills). It is told of the panel's
// mode and of a reference row going (modeChanged, referenceRowRemoving).
//
// Threads: every function is called on the main thread. The kernels on the pool threads read
// only the run's snapshot, shared between them and changed by nothing while the pass runs.

#include "analysis/AnalyzeCond.h"
#include "analysis/RowSnapshots.h"
#include "mainwindow/MapRunFrame.h"
#include "runs/MapRunSettings.h"

#include <QObject>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class Analyzer;
class MapData;
struct LCFResult;
struct ResultsEntry;
class XafsSpectrum;

class LcfRun : public QObject, public MapRunFrame::Run
{
    Q_OBJECT

public:
    // The panel's maps a run fills, as their values, and what the reference rows show of
    // themselves, in row order.
    using PanelMaps = LCFRunMaps;

    // What a run reads of the panel and shows on it, filled in by its owner.
    struct Hooks
    {
        std::function<bool()> modeChosen;
        std::function<LCFSettings()> settings;
        // Why the fit those settings choose refuses their constraint; empty when it does not.
        std::function<QString(const LCFSettings &)> constraintRefusal;
        std::function<LCFRefSnapshots()> references;
        std::function<PanelMaps()> maps;
        // What the colour bar names the values of one of those maps ("fraction of refA").
        std::function<QString(const MapData &)> quantity;
        // The pictures of those maps made anew from their values, in the order given.
        std::function<void(const QVector<MapData *> &)> makePictures;
        // A subset of the used references (bit j: the j-th of usedRows) by their names.
        std::function<QString(quint32 bits, const QVector<int> &usedRows)> subsetLabel;
        // One of those maps holds classes: value i is painted in a discrete table's entry i,
        // named names[i] in the view's legend (unnamed entries left out of it).
        std::function<void(MapData &map, const QStringList &names)> showClasses;
        // The panel's fit answer shows the bin's; and its fitted curve, when one is given.
        std::function<void(const LCFResult &result, const XafsSpectrum *fitted)> showBin;
        std::function<void(double percent)> showProgress;
        // The panel asks for the maps' pictures at every row of a run.
        std::function<bool()> mapsShownOnTheWay;
    };

    LcfRun(MapRunFrame &frame, Hooks hooks, QObject *parent = nullptr);
    // The hooks of a run on the analysis panel, and the panel's notices a run follows (its
    // mode, queued; a reference row going), as the window fills and wires them
    // (mainwindow/LcfRunPanel.cpp).
    static Hooks hooksOn(Analyzer &panel);
    static void follow(LcfRun &run, Analyzer &panel);
    ~LcfRun() override;

    // Starts a run, or, while either 2D run is under way, is this run's Stop.
    void start();
    // The Stop: the records so far stay in the maps, the panel shows the latest bin of the run
    // under way (of either kind), the timed line is written.
    void stop() override;
    // The maps' pictures as they stand, shown on the view.
    void generateImages() override;
    // The panel's analysis mode changed: a run under way in another mode ends.
    void modeChanged();
    // The panel's reference row `row` is about to go, with its maps.
    void referenceRowRemoving(int row);

    bool running() const { return frame.isCurrent(*this); }
    const AnalyzeCond &region() const { return cond; }
    // The rows' maps the last run filled: amounts of rows 0 … n − 1, then their fractions. A
    // removed reference row takes its maps, and the list, with it.
    const QVector<MapData *> &maps() const { return mapList; }
    // The panel's own maps the last run filled: the residual map, then the statistics and the
    // best subsets' map where it made them.
    QVector<MapData *> panelMapsFilled() const;

    // The region, the maps of the last run that hold data, with the run's settings as
    // attributes and the reference curves as used, into its results entry; false when there
    // was no run or none of its maps holds data.
    bool addLCFEntry(ResultsEntry &e) const;
    // The last run's bins as a CSV table, one row per bin in region order: x, y (the bin's
    // centre, pixels), the weight of every used reference (LCF coefficient, MLCF fraction), the
    // squared R-factor and the reduced χ² (nan after a run without constraint), numbers in the
    // C locale. Without a run, or while a 2D run is under way, writes a failure line and no
    // file. False when no file was written.
    bool saveWeightsTable(const QString &file) const;

private:
    struct Snapshot;
    struct Maps;

    // The maps a run fills in their numbering order: the rows' maps kind by kind, then the
    // panel's own.
    Maps runMaps(const PanelMaps &p) const;
    // Numbers the run's maps and resets them to its region.
    void prepareMaps(const Maps &maps);
    bool bestSubsetRefused() const;
    void launchPass(const std::shared_ptr<Snapshot> &run);
    struct Bin; // what a bin gives the recording
    void recordBin(const Bin &rec);
    QString summary() const;
    // The best subsets' map named by the references of each subset it holds.
    void nameSubsets();

    void showLatestBin() override;
    void showProgress(double percent) override;
    void showMapsOnTheWay() override;
    void finish() override;

    MapRunFrame &frame;
    Hooks hooks;

    AnalyzeCond cond;
    QVector<MapData *> mapList;
    int rows = 0; // reference rows when the run started
    // The panel's maps of the run under way, or of the last one.
    PanelMaps panel;
    std::shared_ptr<Snapshot> last;
};

#endif
