// One bin of a 2D run: its spectrum, normalised with the form's suggestion rule, handed to the
// analysis panel with the number in SuggestingEeV.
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
        : runKind == RunKind::Elems               ? analyzer->SelElemA->isChecked()
                                                  : true;
    if (!modeFits) {
        logFailure().noquote() << "2D run ended: the analysis mode was changed";
        endRun(runKind);
        return;
    }
    const double shift = energyShiftAt(ac.cx, ac.cy);
    const bool victoreen = calibCtrl->TargetBGVictreen->isChecked();
    XafsSpectrum s(binSpectrumAt(ac.cx, ac.cy, ac.bx, ac.by), QStringLiteral("Body-AaP"), victoreen, shift,
                   formSuggestedEeV());
    // The panel keeps the number whether or not the box is checked: its fitted curve is
    // normalised with it.
    analyzer->analyzeSpectrum(s, SuggestingEeV->text().toDouble());
}
