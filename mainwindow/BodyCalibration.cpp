// Energy calibration: the standard taken from the panel, the start of a pass with its region,
// the statistics after it, smoothing and clearing the energy-shift map.
#include "mainwindow/Body.h"

#include "app/Log.h"
#include "mainwindow/CalibCtrl.h"

#include <QDebug>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

void Body::newStdFile()
{
    if (!calibCtrl->standard)
        return;
    spectrumView->reference = *calibCtrl->standard;
    stdSpectrum = *calibCtrl->standard;
}

void Body::initCalibCond()
{
    const QRectF area = ui.dispA->selected ? QRectF(ui.dispA->selX, ui.dispA->selY, ui.dispA->selW, ui.dispA->selH)
                                        : QRectF(ui.dispA->viewX, ui.dispA->viewY, ui.dispA->viewW, ui.dispA->viewH);
    // Half sizes as magnitudes within the image and a region within one bin of it: negative
    // ones would make steps that never leave the row, huge ones walks that never end.
    const int bx = boundedHalfSize(ui.HWidth->text(), imgW);
    const int by = boundedHalfSize(ui.VWidth->text(), imgH);
    calibCond.init(imgW, imgH, bx, by, boundedArea(area, imgW, imgH, bx, by), -1, -1);
}

void Body::execCalibration()
{
    if (i1Stack.isEmpty())
        return;
    logWithTime(QStringLiteral("Start Calibration"));
    // A pass under way may read the map that is reset here.
    stopPassBeforeDataChange();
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

void Body::startCalibPass(BinNormalizer normalize, bool innerNote)
{
    struct Record
    {
        double edge = 0;
    };
    // The statistics reach the members when the pass is complete.
    struct Statistics
    {
        double min = 1e300, max = -1e300, sum = 0;
        int count = 0;
    };
    const auto stats = std::make_shared<Statistics>();
    const AnalyzeCond region = calibCond;
    const BinSpectrumSource source = binSpectrumSource();
    const double stdEdge = stdSpectrum.edge;
    const int bx = region.bx, by = region.by;
    RunEngine::Pass<Record> pass;
    pass.region = region;
    pass.makeKernel = [=] {
        return [=](const RunBin &b, Record &r) {
            // The row's line goes before the bin's own lines, as in a walk one bin at a time.
            if (b.newRow)
                debugLine(rowDebugLine("progress", rowProgress(region, b.cy)));
            r.edge = normalize(source.at(b.cx, b.cy, bx, by), 0).edge;
        };
    };
    pass.record = [this, stats, region, stdEdge, innerNote](const RunBin &b, Record &r) {
        if (innerNote)
            qDebug() << "CalibCtrl:: CTYPE_INNERP is not impremented.  Using CTYPE_DMIDX insted.";
        const double v = r.edge - stdEdge;
        energyShiftMap.setData(b.cx, b.cy, region.bx, region.by, v);
        stats->min = std::min(stats->min, v);
        stats->max = std::max(stats->max, v);
        stats->sum += v;
        ++stats->count;
    };
    pass.finished = [this, stats, region] {
        calibMin = stats->min;
        calibMax = stats->max;
        calibAvr = stats->sum;
        calibCount = stats->count;
        finishCalibPass(region);
    };
    startHoldingPass(std::move(pass));
}

void Body::finishCalibPass(const AnalyzeCond &region)
{
    calibAvr /= calibCount;
    calibCtrl->DEMin->setText(QString::number(calibMin, 'g', 6));
    calibCtrl->DEMax->setText(QString::number(calibMax, 'g', 6));
    calibCtrl->DEAvr->setText(QString::number(calibAvr, 'g', 6));

    // The deviations are read back from the map, bin centre by bin centre, over the region
    // the pass walked.
    calibCond = region;
    do {
        const double t = energyShiftAt(calibCond.cx, calibCond.cy) - calibAvr;
        calibSigma += t * t;
    } while (calibCond.next());
    calibSigma = std::sqrt(calibSigma / calibCount);
    calibCtrl->DESigma->setText(QString::number(calibSigma, 'g', 6));

    energyShiftMap.genImg();
    ui.dispA->update();
    logWithTime(QStringLiteral("End Calibration   "));
}

void Body::normalizeEShift()
{
    stopPassBeforeDataChange();
    logWithTime(QStringLiteral("Start Normalize E Shift"));
    // An empty map has nothing to smooth (and no arrays to read).
    if (energyShiftMap.data) {
        energyShiftMap.deglitch2(40.0);
        energyShiftMap.copyProc2Data();
        energyShiftMap.genImg();
        ui.dispA->update();
    }
    logWithTime(QStringLiteral("End Normalize E Shift  "));
}

void Body::clearShiftMap()
{
    stopPassBeforeDataChange();
    energyShiftMap.clear();
}
