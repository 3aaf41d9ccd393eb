// Energy calibration: the standard taken from the panel, the pass with its region and its
// statistics, smoothing and clearing the energy-shift map.
#include "mainwindow/Calibration.h"

#include "app/BuildVariant.h"
#include "app/Log.h"
#include "mainwindow/CalibCtrl.h"
#include "widgets/Analyzed2DRes.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <memory>

Calibration::Calibration(CalibCtrl &panel, Analyzed2DRes &shiftMap, Hooks hooks)
    : panel(panel),
      shift(shiftMap),
      hooks(std::move(hooks))
{
}

void Calibration::takeStandard()
{
    if (!panel.standard)
        return;
    hooks.showStandard(*panel.standard);
    stdSpectrum = *panel.standard;
}

void Calibration::takeRegion()
{
    const ViewRegion view = hooks.viewRegion();
    const QSize size = hooks.imageSize();
    const int W = size.width(), H = size.height();
    // Half sizes as magnitudes within the image and a region within one bin of it: negative
    // ones would make steps that never leave the row, huge ones walks that never end.
    const int bx = boundedHalfSize(view.halfWidth, W);
    const int by = boundedHalfSize(view.halfHeight, H);
    cond.init(W, H, bx, by, boundedArea(view.area, W, H, bx, by), -1, -1);
}

void Calibration::request()
{
    if (!hooks.hasImages())
        return;
    logWithTime(QStringLiteral("Start Calibration"));
    // A pass under way may read the map that is reset here.
    hooks.stopPassBeforeDataChange();
    takeRegion();
    shift.resetToRegion(cond);
    minimum = 1e300;
    maximum = -1e300;
    mean = 0;
    sigma = 0;
    count = 0;
    pending = true;
    hooks.queuePass();
}

void Calibration::runQueued()
{
    if (!pending)
        return;
    pending = false;
    // Every build finds a bin's edge as its own spectra do; SorbentineD has one calibration
    // mode, which stores the same difference for both choices and writes no note.
    const EdgeHint hint = hooks.edgeHint();
    const bool victoreen = panel.victoreenBackground();
    const bool inner = thisBuild != Build::SorbentineD && panel.innerProductMode();
    const QString name = QStringLiteral("Body-Calib");
    std::function<XafsSpectrum(const Spectrum &)> normalize;
    if constexpr (thisBuild == Build::Sorbentine) {
        const SuggestElm cond = hint.cond;
        const int linear = victoreen ? 0 : 1;
        normalize = [name, cond, linear](const Spectrum &points) {
            return XafsSpectrum(points, name, linear, 0, cond);
        };
    } else if constexpr (thisBuild == Build::SorbentineC) {
        const double suggested = hint.suggestedEeV;
        normalize = [name, victoreen, suggested](const Spectrum &points) {
            return XafsSpectrum(points, name, victoreen, 0, suggested, -10.0, 10.0);
        };
    } else {
        const double suggested = hint.suggestedEeV;
        normalize = [name, victoreen, suggested](const Spectrum &points) {
            return XafsSpectrum(points, name, victoreen, 0, suggested);
        };
    }
    startPass(std::move(normalize), inner);
}

void Calibration::startPass(std::function<XafsSpectrum(const Spectrum &)> normalize, bool innerNote)
{
    // The statistics reach the members when the pass is complete.
    struct Statistics
    {
        double min = 1e300, max = -1e300, sum = 0;
        int count = 0;
    };
    const auto stats = std::make_shared<Statistics>();
    const AnalyzeCond walked = cond;
    const BinSpectrumSource source = hooks.binSource();
    const std::function<QString(double)> progressLine = hooks.progressLine;
    const double stdEdge = stdSpectrum.edge;
    const int bx = walked.bx, by = walked.by;
    RunEngine::Pass<Record> pass;
    pass.region = walked;
    pass.makeKernel = [=] {
        return [=](const RunBin &b, Record &r) {
            // The row's line goes before the bin's own lines, as in a walk one bin at a time.
            if (b.newRow)
                debugLine(progressLine(rowProgress(walked, b.cy)));
            r.edge = normalize(source.at(b.cx, b.cy, bx, by)).edge;
        };
    };
    pass.record = [this, stats, walked, stdEdge, innerNote](const RunBin &b, Record &r) {
        // The program's own text, spelling included: it must stay as it is.
        if (innerNote)
            qDebug() << "CalibCtrl:: CTYPE_INNERP is not impremented.  Using CTYPE_DMIDX insted.";
        const double v = r.edge - stdEdge;
        shift.setData(b.cx, b.cy, walked.bx, walked.by, v);
        stats->min = std::min(stats->min, v);
        stats->max = std::max(stats->max, v);
        stats->sum += v;
        ++stats->count;
    };
    pass.finished = [this, stats, walked] {
        minimum = stats->min;
        maximum = stats->max;
        mean = stats->sum;
        count = stats->count;
        finishPass(walked);
    };
    hooks.startHoldingPass(std::move(pass));
}

double Calibration::shiftAt(int x, int y) const
{
    return BinSpectrumSource::ShiftMap::valueAt(shift.cellLayout(), shift.cond.W, shift.cond.H, shift.data, x, y);
}

void Calibration::finishPass(const AnalyzeCond &walked)
{
    mean /= count;

    // The deviations are read back from the map, bin centre by bin centre, over the region
    // the pass walked.
    cond = walked;
    do {
        const double t = shiftAt(cond.cx, cond.cy) - mean;
        sigma += t * t;
    } while (cond.next());
    sigma = std::sqrt(sigma / count);
    panel.showShiftStatistics(minimum, maximum, mean, sigma);

    shift.genImg();
    hooks.updateView();
    logWithTime(QStringLiteral("End Calibration   "));
}

void Calibration::smoothShiftMap()
{
    hooks.stopPassBeforeDataChange();
    logWithTime(QStringLiteral("Start Normalize E Shift"));
    // An empty map has nothing to smooth (and no arrays to read).
    if (shift.data) {
        shift.deglitch2(40.0);
        shift.copyProc2Data();
        shift.genImg();
        hooks.updateView();
    }
    logWithTime(QStringLiteral("End Normalize E Shift  "));
}

void Calibration::clearShiftMap()
{
    hooks.stopPassBeforeDataChange();
    shift.clear();
}
