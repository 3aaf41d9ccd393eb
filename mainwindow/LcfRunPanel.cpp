// The LCF run on the analysis panel: what it reads of the panel and shows on it, and the
// panel's notices it follows.
#include "mainwindow/LcfRun.h"

#include "panels/Analyzer.h"
#include "panels/LCFReference.h"

#include <QAbstractButton>
#include <QButtonGroup>

LcfRun::Hooks LcfRun::hooksOn(Analyzer &panel)
{
    Analyzer *a = &panel;
    Hooks h;
    h.modeChosen = [a] { return a->lcfModeChosen(); };
    h.settings = [a] { return a->lcfSettings(); };
    h.references = [a] { return a->referenceSet(); };
    h.maps = [a] {
        PanelMaps m;
        for (const LCFReference *row : qAsConst(a->refs)) {
            m.rows.append(row->maps);
            m.used.append(row->isUsed());
            m.names.append(row->name);
        }
        m.kinds = a->lcfKinds;
        m.residual = &a->zansaMap;
        m.rFactor = &a->rFactorMap;
        m.chi2 = &a->chi2Map;
        m.subset = &a->subsetMap;
        return m;
    };
    h.showBin = [a](const LCFResult &r, const XafsSpectrum *fitted) {
        a->lcfResult = r;
        if (r.ranFit())
            a->noticedNewZ(r.Z);
        if (fitted)
            a->fitted = *fitted;
    };
    h.showProgress = [a](double percent) { a->setProgress(percent); };
    h.mapsShownOnTheWay = [a] { return a->lcfMapsShownOnTheWay(); };
    return h;
}

void LcfRun::follow(LcfRun &run, Analyzer &panel)
{
    // Another mode ends a run once the code that changed the mode has returned.
    connect(panel.modeGroup, QOverload<QAbstractButton *, bool>::of(&QButtonGroup::buttonToggled), &run,
            &LcfRun::modeChanged, Qt::QueuedConnection);
    connect(&panel, &Analyzer::refRowRemoving, &run, &LcfRun::referenceRowRemoving);
}
