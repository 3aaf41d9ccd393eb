// The frame of the 2D runs: one run at a time, its region, mode and memory checks, its pass on
// the run engine, its progress by rows, and its three ends.
#include "mainwindow/MapRunFrame.h"

#include "analysis/MapData.h"
#include "app/Log.h"

#include <QCoreApplication>

namespace {
// The window's texts keep the window's translation context.
QString windowText(const char *text)
{
    return QCoreApplication::translate("Body", text);
}
} // namespace

MapRunFrame::MapRunFrame(RunEngine &runEngine, Hooks frameHooks)
    : engine(runEngine)
    , hooks(std::move(frameHooks))
{
}

bool MapRunFrame::begin(Run &run, RunKind runKind, AnalyzeCond &region, bool modeChosen, const QString &modeFailure,
                        const QVector<MapData *> &maps, const QString &what)
{
    // A click while any run is under way is the clicked run's Stop.
    if (running()) {
        run.stop();
        return false;
    }
    if (!hooks.region(region))
        return false;
    // In another mode the run would fit nothing: no run starts.
    if (!modeChosen) {
        logFailure(modeFailure);
        return false;
    }
    if (!mapsFitInMemory(maps, region, what))
        return false;
    current = &run;
    kind = runKind;
    lastRunKind = runKind;
    binsRecorded = 0;
    binsInRegion = RunRegion(region).count();
    runClock.start();
    ++runSerial;
    hooks.panelBusy(true);
    run.showProgress(0);
    return true;
}

void MapRunFrame::resetMaps(const QVector<MapData *> &maps, const AnalyzeCond &region)
{
    for (int i = 0; i < maps.size(); ++i) {
        maps[i]->setNo(i);
        maps[i]->resetToRegion(region);
    }
}

MapRunFrame::BinInput MapRunFrame::input(const AnalyzeCond &region)
{
    BinInput in;
    in.source = hooks.source();
    in.bx = region.bx;
    in.by = region.by;
    const RunRegion bins(region);
    in.dx = bins.dx;
    in.columns = bins.columns;
    in.recipe = hooks.recipe();
    hooks.keepSuggestion(in.recipe.fitSuggestion);
    return in;
}

void MapRunFrame::reachedBin(AnalyzeCond &region, const RunBin &bin)
{
    binsRecorded = bin.index + 1;
    if (bin.index == 0)
        return;
    region.cx = bin.cx;
    region.cy = bin.cy;
    region.newRow = bin.newRow;
    if (!bin.newRow || !current)
        return;
    current->showMapsOnTheWay();
    current->showProgress(rowProgress(region, region.cy));
}

QString MapRunFrame::elapsedText() const
{
    const double s = runClock.isValid() ? runClock.nsecsElapsed() / 1e9 : 0.0;
    return QString::number(s, 'f', s < 1 ? 2 : 1);
}

void MapRunFrame::complete(const QString &summary)
{
    if (hooks.runSummary)
        hooks.runSummary(summary);
    end();
}

void MapRunFrame::endByMode(Run &run, bool modeChosen)
{
    // A run fits or analyses what the panel's mode selected when it began; another mode ends
    // it, with what it has recorded so far.
    if (!isCurrent(run) || modeChosen)
        return;
    logFailure(windowText("2D run ended: the analysis mode was changed"));
    engine.cancel();
    run.showLatestBin();
    end();
}

void MapRunFrame::end()
{
    engine.cancel();
    Run *ended = current;
    current = nullptr;
    kind = RunKind::None;
    hooks.panelBusy(false);
    if (ended)
        ended->showProgress(100);
    hooks.runEnded();
}

void MapRunFrame::stop()
{
    engine.cancel();
    Run *const stopped = current;
    const RunKind stoppedKind = kind;
    if (stopped)
        stopped->showLatestBin();
    current = nullptr;
    kind = RunKind::None;
    hooks.panelBusy(false);
    if (!stopped)
        return;
    stopped->generateImages();
    if (hooks.runStopped)
        hooks.runStopped(stoppedKind, binsRecorded, binsInRegion);
}

void MapRunFrame::release(const Run &run)
{
    if (!isCurrent(run))
        return;
    engine.cancel();
    current = nullptr;
    kind = RunKind::None;
}
