// The element run on the analysis panel: what it reads of the panel and shows on it, and the
// panel's notices it follows.
#include "mainwindow/ElementRun.h"

#include "panels/Analyzer.h"
#include "panels/ElemCtrl.h"

#include <QAbstractButton>
#include <QButtonGroup>

ElementRun::Hooks ElementRun::hooksOn(Analyzer &panel)
{
    Analyzer *a = &panel;
    Hooks h;
    h.modeChosen = [a] { return a->elemsModeChosen(); };
    h.maps = [a] {
        PanelMaps m;
        for (ElemCtrl *row : qAsConst(a->elems)) {
            QVector<Analyzed2DRes *> kinds;
            for (int k = 0; k < ElemCtrl::mapKinds; ++k)
                kinds.append(row->map(k));
            m.rows.append(kinds);
        }
        m.correlation = &a->elemsCorMap;
        m.correlationThreshold = &a->elemsCorThMap;
        return m;
    };
    h.settings = [a] {
        Settings s;
        s.rows = a->elemSnapshots();
        s.use = a->elemsRunRows();
        s.backgrounds = a->elemsBackgrounds();
        return s;
    };
    h.correlation = [a] { return a->correlation; };
    h.keepCorrelation = [a](double c) { a->correlation = c; };
    h.correlationThreshold = [a] { return a->corThreshold; };
    h.latestAnswer = [a] { return a->elemsResult; };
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
    connect(panel.modeGroup, QOverload<QAbstractButton *, bool>::of(&QButtonGroup::buttonToggled), &run,
            &ElementRun::modeChanged, Qt::QueuedConnection);
    connect(&panel, &Analyzer::elemRowsRebuilding, &run, &ElementRun::rowsRebuilding);
}
