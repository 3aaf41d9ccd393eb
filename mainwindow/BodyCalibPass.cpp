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
    const SuggestElm cond = readSuggestElm();
    const int linear = calibCtrl->victoreenBackground() ? 0 : 1;
    startCalibPass(
        [cond, linear](const Spectrum &points, double) {
            return XafsSpectrum(points, QStringLiteral("Body-Calib"), linear, 0, cond);
        },
        inner);
}
