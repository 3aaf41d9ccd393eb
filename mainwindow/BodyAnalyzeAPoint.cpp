// One bin of a 2D run: its spectrum, handed to the analysis panel for the worker.
#include "mainwindow/Body.h"
#include "app/Log.h"

#include "mainwindow/CalibCtrl.h"

#include <QDebug>
#include <QRadioButton>

void Body::analyzeAPoint(AnalyzeCond &ac)
{
    // The panel sends what its mode selects; a mode changed during the run would send nothing
    // the run waits for, so the run ends there.
    const bool modeFits = runKind == RunKind::LCF ? analyzer->SelMLCFA->isChecked()
                        : runKind == RunKind::Elems ? analyzer->SelElemA->isChecked()
                                                    : true;
    if (!modeFits) {
        logFailure().noquote() << "2D run ended: the analysis mode was changed";
        endRun(runKind);
        return;
    }
    const double shift = energyShiftAt(ac.cx, ac.cy);
    const SuggestElm cond = readSuggestElm();
    const int linear = calibCtrl->TargetBGVictreen->isChecked() ? 0 : 1;
    XafsSpectrum s(binSpectrumAt(ac.cx, ac.cy, ac.bx, ac.by), QStringLiteral("Body-AaP"), linear, shift, cond);
    analyzer->analyzeSpectrum(s, cond);
}
