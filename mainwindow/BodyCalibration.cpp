// Energy calibration: the standard taken from the panel, the start of a pass with its region,
// the statistics after it, smoothing and clearing the energy-shift map.
#include "mainwindow/Body.h"

#include "app/Log.h"
#include "mainwindow/CalibCtrl.h"

#include <QRectF>

#include <cmath>
#include <cstdlib>

void Body::newStdFile()
{
    if (!calibCtrl->standard)
        return;
    spectrumView->reference = *calibCtrl->standard;
    stdSpectrum = *calibCtrl->standard;
}

void Body::initCalibCond()
{
    const QRectF area = dispA->selected ? QRectF(dispA->selX, dispA->selY, dispA->selW, dispA->selH)
                                        : QRectF(dispA->viewX, dispA->viewY, dispA->viewW, dispA->viewH);
    // Negative half sizes would make steps that never leave the row.
    const int bx = std::abs(HWidth->text().toInt());
    const int by = std::abs(VWidth->text().toInt());
    calibCond.init(imgW, imgH, bx, by, area, -1, -1);
}

void Body::execCalibration()
{
    if (i1Stack.isEmpty())
        return;
    logWithTime(QStringLiteral("Start Calibration"));
    initCalibCond();
    energyShiftMap.resetToRegion(calibCond);
    calibMin = 1e300;
    calibMax = -1e300;
    calibAvr = 0;
    calibSigma = 0;
    calibCount = 0;
    calibPending = true;
    emit doCalibNextPoint();
}

void Body::finishCalibPass()
{
    calibAvr /= calibCount;
    calibCtrl->DEMin->setText(QString::number(calibMin, 'g', 6));
    calibCtrl->DEMax->setText(QString::number(calibMax, 'g', 6));
    calibCtrl->DEAvr->setText(QString::number(calibAvr, 'g', 6));

    // The deviations are read back from the map, bin centre by bin centre.
    initCalibCond();
    do {
        const double t = energyShiftAt(calibCond.cx, calibCond.cy) - calibAvr;
        calibSigma += t * t;
    } while (calibCond.next());
    calibSigma = std::sqrt(calibSigma / calibCount);
    calibCtrl->DESigma->setText(QString::number(calibSigma, 'g', 6));

    energyShiftMap.genImg();
    dispA->update();
    logWithTime(QStringLiteral("End Calibration   "));
}

void Body::normalizeEShift()
{
    stopPassBeforeDataChange();
    logWithTime(QStringLiteral("Start Normalize E Shift"));
    // An empty map has nothing to smooth (and no arrays to read).
    if (energyShiftMap.data && energyShiftMap.proc) {
        energyShiftMap.deglitch2(40.0);
        energyShiftMap.copyProc2Data();
        energyShiftMap.genImg();
        dispA->update();
    }
    logWithTime(QStringLiteral("End Normalize E Shift  "));
}

void Body::clearShiftMap()
{
    stopPassBeforeDataChange();
    energyShiftMap.clear();
}
