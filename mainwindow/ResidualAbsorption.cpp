// The residual-absorption run: the pass over the region, the ratio map at its end.
#include "mainwindow/ResidualAbsorption.h"

#include "analysis/MapData.h"
#include "app/Log.h"

#include <QCoreApplication>
#include <QElapsedTimer>

ResidualAbsorption::ResidualAbsorption(Maps maps, Hooks hooks)
    : target(maps)
    , hooks(std::move(hooks))
{
}

void ResidualAbsorption::start()
{
    if (!hooks.region(cond))
        return;
    if (!hooks.mapsFit(cond))
        return;
    taken = hooks.settings();
    // A pass under way reads the maps no longer once they are reset.
    hooks.stopPassBeforeDataChange();
    for (MapData *map : {&target.dmut, &target.rest, &target.ratio}) {
        map->resetToRegion(cond);
        map->setNo(-1);
    }
    run();
}

void ResidualAbsorption::run()
{
    Input in;
    in.region = cond;
    in.settings = taken;
    in.recipe = hooks.recipe();
    in.source = hooks.source();
    madeFrom = in.source.resultsInputs();
    const int bx = in.region.bx, by = in.region.by;
    RunEngine::Pass<Record> pass;
    pass.region = in.region;
    pass.makeKernel = [in, bx, by] {
        return [in, bx, by](const RunBin &b, Record &r) {
            // The row's line goes before the bin's own lines, as in a walk one bin at a time.
            if (b.newRow)
                debugLine(QString::number(b.cy));
            // The bin's energy correction travels with the spectrum; E is read as entered.
            const XafsSpectrum s = in.recipe.spectrum(in.source.at(b.cx, b.cy, bx, by), QStringLiteral("Body-RaA"),
                                                      in.source.shift.at(b.cx, b.cy));
            r = residualAt(s, in.settings.energy, in.settings.factor);
        };
    };
    MapData &dmut = target.dmut;
    MapData &rest = target.rest;
    pass.record = [&dmut, &rest, bx, by](const RunBin &b, Record &r) {
        dmut.setData(b.cx, b.cy, bx, by, r.jump);
        rest.setData(b.cx, b.cy, bx, by, r.rest);
    };
    QElapsedTimer clock;
    clock.start();
    pass.finished = [this, clock, bins = RunRegion(in.region).count()] {
        makeRatio();
        if (!hooks.logSummary)
            return;
        const double seconds = clock.elapsed() / 1000.0;
        hooks.logSummary(QCoreApplication::translate("Body",
                                                     "Residual absorption run: %1 bins in %2 s, maps edge "
                                                     "jump, rest, ratio")
                             .arg(bins)
                             .arg(QString::number(seconds, 'f', seconds < 1 ? 2 : 1)));
    };
    hooks.startHoldingPass(std::move(pass));
}

void ResidualAbsorption::makeRatio()
{
    fillRatioMap(target.dmut, target.rest, target.ratio);
    hooks.showMaps();
}
