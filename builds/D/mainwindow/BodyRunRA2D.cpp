// The loop of the residual-absorption run: every bin's base lines read at one energy, the
// bins normalised on the run engine's threads and recorded into the maps in region order.
#include "mainwindow/Body.h"

#include "mainwindow/CalibCtrl.h"

#include <QRadioButton>

void Body::runRA2DAnalysis()
{
    const bool victoreen = calibCtrl->victoreenBackground();
    const double suggested = formSuggestedEeV();
    startRAPass([victoreen, suggested](const Spectrum &points, double shift) {
        return XafsSpectrum(points, QStringLiteral("Body-RaA"), victoreen, shift, suggested);
    });
}
