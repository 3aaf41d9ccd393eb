// The edge-search conditions of the form, read as one record for the spectra the main window
// builds.
#include "mainwindow/Body.h"

#include "spectrum/ElementTable.h"

SuggestElm Body::readSuggestElm()
{
    SuggestElm s;
    s.use = UseSuggestElm->isChecked();
    s.Z = atomicNumber(SuggestingElm->text());
    s.edge = SuggestingEdge->currentIndex();
    s.E0 = SuggestingEeV->text().toDouble();
    s.preEnd = DPreE->text().toDouble();
    s.postStart = DPostS->text().toDouble();
    s.thJumpSigma = ThJumpSigma->text().toDouble();
    return s;
}
