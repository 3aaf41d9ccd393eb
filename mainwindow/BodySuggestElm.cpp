// The edge-search conditions of the form, read as one record for the spectra the main window
// builds.
#include "mainwindow/Body.h"

#include "spectrum/ElementTable.h"

SuggestElm Body::readSuggestElm()
{
    SuggestElm s;
    s.use = ui.UseSuggestElm->isChecked();
    s.Z = atomicNumber(ui.SuggestingElm->text());
    s.edge = ui.SuggestingEdge->currentIndex();
    s.E0 = ui.SuggestingEeV->text().toDouble();
    s.preEnd = ui.DPreE->text().toDouble();
    s.postStart = ui.DPostS->text().toDouble();
    s.thJumpSigma = ui.ThJumpSigma->text().toDouble();
    return s;
}
