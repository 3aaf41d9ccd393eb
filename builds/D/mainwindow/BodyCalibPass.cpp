// The calibration pass: every bin's edge energy against the standard's, into the energy-shift
// map, with the running extremes and sum. Both calibration modes store the same difference.
#include "mainwindow/Body.h"

#include "mainwindow/CalibCtrl.h"

void Body::calibNextPoint()
{
    if (!calibPending)
        return;
    calibPending = false;
    const bool victoreen = calibCtrl->victoreenBackground();
    const double hint = formSuggestedEeV();
    startCalibPass(
        [victoreen, hint](const Spectrum &points, double) {
            return XafsSpectrum(points, QStringLiteral("Body-Calib"), victoreen, 0, hint);
        },
        false);
}
