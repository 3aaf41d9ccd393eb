// The calibration pass: every bin's edge energy against the standard's, into the energy-shift
// map, with the running extremes and sum.
#include "mainwindow/Body.h"

#include "mainwindow/CalibCtrl.h"

void Body::calibNextPoint()
{
    if (!calibPending)
        return;
    calibPending = false;
    const bool inner = calibCtrl->innerProductMode();
    const bool victoreen = calibCtrl->victoreenBackground();
    const double suggested = formSuggestedEeV();
    startCalibPass(
        [victoreen, suggested](const Spectrum &points, double) {
            return XafsSpectrum(points, QStringLiteral("Body-Calib"), victoreen, 0, suggested, -10.0, 10.0);
        },
        inner);
}
