// Energy calibration: the standard taken from the panel, the pass with its region and its
// statistics, smoothing and clearing the energy-shift map.
#include "mainwindow/Calibration.h"

#include "analysis/ResultsH5.h"
#include "app/BuildVariant.h"
#include "app/Log.h"
#include "panels/CalibCtrl.h"
#include "widgets/Analyzed2DRes.h"

#include <QCoreApplication>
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
    // Every build finds a bin's edge as its 2D runs do (BinRecipe), without an energy shift;
    // SorbentineD has one calibration mode, which stores the same difference for both choices
    // and writes no note.
    const BinRecipe recipe = hooks.recipe();
    const bool inner = thisBuild != Build::SorbentineD && panel.innerProductMode();
    std::function<XafsSpectrum(const Spectrum &)> normalize
        = [recipe](const Spectrum &points) { return recipe.spectrum(points, QStringLiteral("Body-Calib"), 0); };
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
    madeFrom = source.resultsInputs();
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
    passClock.start();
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
    if (hooks.runSummary) {
        const double seconds = passClock.elapsed() / 1000.0;
        hooks.runSummary(QCoreApplication::translate("Calibration", "Calibration: %1 bins in %2 s, shifts %3 to %4 eV")
                             .arg(count)
                             .arg(QString::number(seconds, 'f', seconds < 1 ? 2 : 1))
                             .arg(QString::number(minimum, 'g', 6), QString::number(maximum, 'g', 6)));
    }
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
    madeFrom.reset();
}
