#ifndef SORBENTINE_ELEMENTRUN_H
#define SORBENTINE_ELEMENTRUN_H

// The 2D element run of the analysis panel: every bin of the region analysed for the panel's
// element rows on the window's run engine, through the frame both 2D runs share
// (mainwindow/MapRunFrame.h: one run at a time, the region, the mode and memory checks, the
// progress, the run serial).
//
// A run
//   - needs the element mode; resets the maps it fills: the element rows' seven maps and the
//     panel's two correlation maps;
//   - reads, once on the main thread as it starts, the frame's BinInput and the panel's rows
//     (their conditions, Use boxes and standard ratios, the main target) and background
//     values as values (Hooks::settings); the kernels read only these;
//   - files every bin into the maps on the main thread in region order, with the correlation
//     of the bin's ratios to the standard ratios (a bin without one keeps the one before it,
//     as the panel's field does: Hooks::correlation, Hooks::keepCorrelation); after each slice
//     of records the rows' fields and the correlation show the latest bin (Hooks::showBin,
//     Hooks::showCorrelation);
//   - ends complete (the maps' images, the view, the summary line "Element run: …", the end
//     the batch waits for), stopped (stop(): the pass ends, the latest bin is shown; a data
//     change through RunEngine::stop() and rebuilt element rows stop it thus too), or cut
//     short by another mode (what was recorded stays and is shown).
//
// Owns: the region of the last run (which the window's single-bin element answer is filed
// at), the list of the maps it filled (the rows' maps and the panel's correlation maps, which
// those own), the rows counted at its start, and the snapshot it ran with, kept for the
// results file. Refers to: the frame and the panel's maps, held as their values
// (analysis/MapData), which outlive it; their pictures are the panel's, made through Hooks as
// the rest of the panel is read (which its owner fills). It is told of the panel's mode and of
// its rows being rebuilt (modeChanged, rowsRebuilding).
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
struct ElemResult;
struct ResultsEntry;

class ElementRun : public QObject, public MapRunFrame::Run
{
    Q_OBJECT

public:
    // The panel's maps a run fills, as their values.
    using PanelMaps = ElemsRunMaps;
    // What the bins of a run read of the panel.
    struct Settings
    {
        ElemCtrlSnapshots rows;
        ElemsRunRows use; // the rows' Use boxes and standard ratios, the main target
        AElemsCondsSnapshot backgrounds;
    };

    // What a run reads of the panel and shows on it, filled in by its owner.
    struct Hooks
    {
        std::function<bool()> modeChosen;
        std::function<PanelMaps()> maps;
        // The pictures of those maps made anew from their values, in the order given.
        std::function<void(const QVector<MapData *> &)> makePictures;
        std::function<Settings()> settings;
        // The panel's correlation field, kept as a bin with a correlation sets it.
        std::function<double()> correlation;
        std::function<void(double)> keepCorrelation;
        // Below it the threshold map holds 0.
        std::function<double()> correlationThreshold;
        // The panel's latest element answer (a single bin's, or a run's).
        std::function<ElemResult()> latestAnswer;
        std::function<QStringList()> names;
        // The rows' fields show the bin's answer; the correlation field shows its value.
        std::function<void(const ElemResult &)> showBin;
        std::function<void(double)> showCorrelation;
        std::function<void(double percent)> showProgress;
        // The panel asks for the maps' pictures at every row of a run.
        std::function<bool()> mapsShownOnTheWay;
    };

    ElementRun(MapRunFrame &frame, Hooks hooks, QObject *parent = nullptr);
    // The hooks of a run on the analysis panel, and the panel's notices a run follows (its
    // mode, queued; its rows rebuilt), as the window fills and wires them
    // (mainwindow/ElementRunPanel.cpp).
    static Hooks hooksOn(Analyzer &panel);
    static void follow(ElementRun &run, Analyzer &panel);
    ~ElementRun() override;

    // Starts a run, or, while either 2D run is under way, is this run's Stop.
    void start();
    // The Stop: the records so far stay in the maps, the panel shows the latest bin of the run
    // under way (of either kind).
    void stop() override;
    // The maps' pictures as they stand, shown on the view.
    void generateImages() override;
    // Files the panel's latest element answer at the region's current bin (nothing without the
    // maps of an element run).
    void recordElemsAtRegion();
    // The panel's analysis mode changed: a run under way in another mode ends.
    void modeChanged();
    // The panel's element rows are about to be rebuilt, their maps with them.
    void rowsRebuilding();

    bool running() const { return frame.isCurrent(*this); }
    AnalyzeCond &region() { return cond; }
    const AnalyzeCond &region() const { return cond; }
    // The maps the last run filled: the rows' maps kind by kind (row j of kind k at j + k · n),
    // then the two correlation maps. Rebuilding the element rows empties it.
    const QVector<MapData *> &maps() const { return mapList; }

    // The region, the maps of the last run that hold data, with the run's settings as
    // attributes, into its results entry; false when there was no run or none of its maps
    // holds data.
    bool addElemsEntry(ResultsEntry &e) const;

private:
    struct Snapshot;

    // The maps a run fills in their numbering order.
    static QVector<MapData *> runMaps(const PanelMaps &p);
    void launchPass(const std::shared_ptr<Snapshot> &run);
    void recordBin(const ElemResult &r, double correlation);
    QString summary() const;

    void showLatestBin() override;
    void showProgress(double percent) override;
    void showMapsOnTheWay() override;
    void finish() override;

    MapRunFrame &frame;
    Hooks hooks;

    AnalyzeCond cond;
    QVector<MapData *> mapList;
    int rows = 0; // element rows when the run started
    std::shared_ptr<Snapshot> last;
};

#endif
