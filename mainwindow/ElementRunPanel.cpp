// The element run on the analysis panel: what it reads of the panel and shows on it, and the
// panel's notices it follows.
#include "mainwindow/ElementRun.h"

#include "panels/Analyzer.h"

#include <QAbstractButton>
#include <QButtonGroup>

ElementRun::Hooks ElementRun::hooksOn(Analyzer &panel)
{
    Analyzer *a = &panel;
    Hooks h;
    h.modeChosen = [a] { return a->elemsModeChosen(); };
    h.maps = [a] { return a->elemsRunMaps(); };
    h.makePictures = [a](const QVector<MapData *> &maps) { a->makePictures(maps); };
    h.settings = [a] {
        Settings s;
        s.rows = a->elemSnapshots();
        s.use = a->elemsRunRows();
        s.backgrounds = a->elemsBackgrounds();
        return s;
    };
    h.correlation = [a] { return a->keptCorrelation(); };
    h.keepCorrelation = [a](double c) { a->keepCorrelation(c); };
    h.correlationThreshold = [a] { return a->correlationThreshold(); };
    h.latestAnswer = [a] { return a->latestElemsAnswer(); };
    h.names = [a] { return a->elemNames(); };
    h.showBin = [a](const ElemResult &r) { a->showElemsResult(r); };
    h.showCorrelation = [a](double c) { a->setCorrelation(c); };
    h.showProgress = [a](double percent) { a->setElemsProgress(percent); };
    h.mapsShownOnTheWay = [a] { return a->elemsMapsShownOnTheWay(); };
    return h;
}

void ElementRun::follow(ElementRun &run, Analyzer &panel)
{
    // Another mode ends a run once the code that changed the mode has returned.
    connect(panel.modeButtons(), QOverload<QAbstractButton *, bool>::of(&QButtonGroup::buttonToggled), &run,
            &ElementRun::modeChanged, Qt::QueuedConnection);
    connect(&panel, &Analyzer::elemRowsRebuilding, &run, &ElementRun::rowsRebuilding);
}
