// The calibration pass: every bin's edge energy against the standard's, into the energy-shift
// map, with the running extremes and sum. Both calibration modes store the same difference.
#include "mainwindow/Body.h"

#include "mainwindow/CalibCtrl.h"

#include <QDebug>

#include <algorithm>

void Body::calibNextPoint()
{
    if (!calibPending)
        return;
    calibPending = false;
    AnalyzeCond &ac = calibCond;
    const int height = ac.y1 - ac.y0;
    do {
        // A region of no height is one row that is done once its first bin is.
        if (ac.newRow)
            qDebug() << "progress" << (height > 0 ? double(ac.cy - ac.y0) / height * 100 : 0.0);
        const double hint = formSuggestedEeV();
        const bool victoreen = calibCtrl->TargetBGVictreen->isChecked();
        const XafsSpectrum s(binSpectrumAt(ac.cx, ac.cy, ac.bx, ac.by), QStringLiteral("Body-Calib"), victoreen, 0,
                             hint);
        const double v = s.edge - stdSpectrum.edge;
        energyShiftMap.setData(ac.cx, ac.cy, ac.bx, ac.by, v);
        calibMin = std::min(calibMin, v);
        calibMax = std::max(calibMax, v);
        calibAvr += v;
        ++calibCount;
    } while (ac.next());
    finishCalibPass();
}
