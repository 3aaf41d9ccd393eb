// The loop of the residual-absorption run: every bin's base lines read at one energy, the
// bins normalised on the run engine's threads and recorded into the maps in region order.
#include "mainwindow/Body.h"

#include "mainwindow/CalibCtrl.h"

#include <QDebug>
#include <QRadioButton>

void Body::runRA2DAnalysis()
{
    const SuggestElm cond = readSuggestElm();
    const int linear = calibCtrl->victoreenBackground() ? 0 : 1;
    startRAPass([cond, linear](const Spectrum &points, double shift) {
        return XafsSpectrum(points, QStringLiteral("Body-RaA"), linear, shift, cond);
    });
}
