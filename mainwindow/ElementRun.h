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
//     values; the kernels read only these;
//   - files every bin into the maps on the main thread in region order, with the correlation
//     of the bin's ratios to the standard ratios (a bin without one keeps the one before it,
//     as the panel's field does); after each slice of records the rows' fields and the
//     correlation show the latest bin;
//   - ends complete (the maps' images, the view, the summary line "Element run: …", the end
//     the batch waits for), stopped (stop(): the pass ends, the latest bin is shown; a data
//     change through RunEngine::stop() and rebuilt element rows stop it thus too), or cut
//     short by another mode (what was recorded stays and is shown).
//
// Owns: the region of the last run (which the window's single-bin element answer is filed
// at), the list of the maps it filled (the rows' maps and the panel's correlation maps, which
// those own), the rows counted at its start, and the snapshot it ran with, kept for the
// results file. Refers to: the frame, the panel and its maps, which outlive it.
//
// Threads: every function is called on the main thread. The kernels on the pool threads read
// only the run's snapshot, shared between them and changed by nothing while the pass runs.

#include "analysis/AnalyzeCond.h"
#include "mainwindow/MapRunFrame.h"

#include <QObject>
#include <QVector>

#include <memory>

class Analyzed2DRes;
class Analyzer;
struct ElemResult;
struct ResultsEntry;

class ElementRun : public QObject, public MapRunFrame::Run
{
    Q_OBJECT

public:
    ElementRun(MapRunFrame &frame, Analyzer &panel, QObject *parent = nullptr);
    ~ElementRun() override;

    // Starts a run, or, while either 2D run is under way, is this run's Stop.
    void start();
    // The Stop: the records so far stay in the maps, the panel shows the latest bin of the run
    // under way (of either kind).
    void stop() override;
    // The maps' pictures as they stand, shown on the view.
    void generateImages();
    // Files the panel's latest element answer at the region's current bin (nothing without the
    // maps of an element run).
    void recordElemsAtRegion();

    bool running() const { return frame.isCurrent(*this); }
    AnalyzeCond &region() { return cond; }
    const AnalyzeCond &region() const { return cond; }
    // The maps the last run filled: the rows' maps kind by kind (row j of kind k at j + k · n),
    // then the two correlation maps. Rebuilding the element rows empties it.
    const QVector<Analyzed2DRes *> &maps() const { return mapList; }

    // The region, the maps of the last run that hold data, with the run's settings as
    // attributes, into its results entry; false when there was no run or none of its maps
    // holds data.
    bool addElemsEntry(ResultsEntry &e) const;

private:
    struct Snapshot;

    // The maps a run fills in their numbering order.
    QVector<Analyzed2DRes *> runMaps() const;
    void launchPass(const std::shared_ptr<Snapshot> &run);
    void recordBin(const ElemResult &r, double correlation);
    QString summary() const;

    void showLatestBin() override;
    void showProgress(double percent) override;
    void showMapsOnTheWay() override;
    void finish() override;

    MapRunFrame &frame;
    Analyzer &analyzer;

    AnalyzeCond cond;
    QVector<Analyzed2DRes *> mapList;
    int rows = 0; // element rows when the run started
    std::shared_ptr<Snapshot> last;
};

#endif
