// The LCF run on the analysis panel: what it reads of the panel and shows on it, and the
// panel's notices it follows.
#include "mainwindow/LcfRun.h"

#include "panels/Analyzer.h"

#include <QAbstractButton>
#include <QButtonGroup>

LcfRun::Hooks LcfRun::hooksOn(Analyzer &panel)
{
    Analyzer *a = &panel;
    Hooks h;
    h.modeChosen = [a] { return a->lcfModeChosen(); };
    h.settings = [a] { return a->lcfSettings(); };
    h.constraintRefusal = [](const LCFSettings &s) { return Analyzer::lcfConstraintRefusal(s.mlcf, s.constraint); };
    h.references = [a] { return a->referenceSet(); };
    h.maps = [a] { return a->lcfRunMaps(); };
    h.quantity = [a](const MapData &map) { return a->quantityOf(map); };
    h.makePictures = [a](const QVector<MapData *> &maps) { a->makePictures(maps); };
    h.subsetLabel = [a](quint32 bits, const QVector<int> &usedRows) { return a->subsetLabel(bits, usedRows); };
    h.showClasses = [a](MapData &map, const QStringList &names) { a->showClasses(map, names); };
    h.showBin = [a](const LCFResult &r, const XafsSpectrum *fitted) { a->setLatestLcfAnswer(r, fitted); };
    h.showProgress = [a](double percent) { a->setProgress(percent); };
    h.mapsShownOnTheWay = [a] { return a->lcfMapsShownOnTheWay(); };
    return h;
}

void LcfRun::follow(LcfRun &run, Analyzer &panel)
{
    // Another mode ends a run once the code that changed the mode has returned.
    connect(panel.modeButtons(), QOverload<QAbstractButton *, bool>::of(&QButtonGroup::buttonToggled), &run,
            &LcfRun::modeChanged, Qt::QueuedConnection);
    connect(&panel, &Analyzer::refRowRemoving, &run, &LcfRun::referenceRowRemoving);
}
