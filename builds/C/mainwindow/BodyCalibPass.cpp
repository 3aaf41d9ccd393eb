// The calibration pass: every bin's edge energy against the standard's, into the energy-shift
// map, with the running extremes and sum.
#include "mainwindow/Body.h"

#include "mainwindow/CalibCtrl.h"

#include <QDebug>

#include <algorithm>

void Body::calibNextPoint()
{
    if (!calibPending)
        return;
    calibPending = false;
    const bool inner = calibCtrl->CalibTypeInnerP->isChecked();
    AnalyzeCond &ac = calibCond;
    const int height = ac.y1 - ac.y0;
    do {
        // A region of no height is one row that is done once its first bin is.
        if (ac.newRow)
            qDebug() << "progress" << (height > 0 ? double(ac.cy - ac.y0) / height * 100 : 0.0);
        const bool victoreen = calibCtrl->TargetBGVictreen->isChecked();
        const XafsSpectrum s(binSpectrumAt(ac.cx, ac.cy, ac.bx, ac.by), QStringLiteral("Body-Calib"), victoreen, 0,
                             formSuggestedEeV(), -10.0, 10.0);
        if (inner)
            qDebug() << "CalibCtrl:: CTYPE_INNERP is not impremented.  Using CTYPE_DMIDX insted.";
        const double v = s.edge - stdSpectrum.edge;
        energyShiftMap.setData(ac.cx, ac.cy, ac.bx, ac.by, v);
        calibMin = std::min(calibMin, v);
        calibMax = std::max(calibMax, v);
        calibAvr += v;
        ++calibCount;
    } while (ac.next());
    finishCalibPass();
}
