// The sum-up image: the pass over the region and the picture "sumUpImg.png".
#include "mainwindow/SumUp.h"

#include "analysis/MapData.h"
#include "app/Log.h"
#include "app/SafeWrite.h"
#include "gui/SafeWriteImage.h"

#include <QDebug>

#include <cstring>
#include <memory>

namespace {
// The line at the start of each row, "Sum Up : <cy> <lo> <hi>" as qDebug() writes those items,
// lo and hi the extremes of the map so far. The extremes' text is made again only when they
// changed, which after the first rows they seldom do.
class RowLine
{
public:
    QString text(int cy, double lo, double hi)
    {
        if (!made || !sameBits(lo, shownLo) || !sameBits(hi, shownHi)) {
            extremes.clear();
            QDebug(&extremes) << lo << hi;
            extremes.chop(1); // the blank QDebug puts after every item
            shownLo = lo;
            shownHi = hi;
            made = true;
        }
        return QStringLiteral("Sum Up : ") + QString::number(cy) + QLatin1Char(' ') + extremes;
    }

private:
    static bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

    bool made = false;
    double shownLo = 0, shownHi = 0;
    QString extremes;
};
} // namespace

SumUp::SumUp(MapData &map, Hooks hooks)
    : map(map)
    , hooks(std::move(hooks))
{
}

void SumUp::start()
{
    Input in;
    if (!hooks.region(in.region))
        return;
    hooks.stopPassBeforeDataChange();
    map.resetToRegion(in.region);
    in.ranges = hooks.ranges();
    in.images = hooks.images();
    const int bx = in.region.bx, by = in.region.by;
    RunEngine::Pass<double> pass;
    pass.region = in.region;
    pass.makeKernel = [in, bx, by] {
        return [in, bx, by](const RunBin &b, double &sum) { sum = sumUpBin(in.images, in.ranges, b.cx, b.cy, bx, by); };
    };
    MapData &m = map;
    pass.record = [&m, bx, by, line = std::make_shared<RowLine>()](const RunBin &b, double &sum) {
        if (b.newRow) {
            const bool proc = m.showProc;
            qDebug().noquote() << line->text(b.cy, proc ? m.procMin : m.dataMin, proc ? m.procMax : m.dataMax);
        }
        m.setData(b.cx, b.cy, bx, by, sum);
    };
    pass.finished = [render = hooks.renderMap, logSaved = hooks.logSaved] {
        const QImage picture = render();
        if (!picture.isNull()) {
            if (saveImageSafely(picture, QStringLiteral("sumUpImg.png")) && logSaved)
                logSaved({QStringLiteral("sumUpImg.png")});
        } else
            reportWriteFailure(QStringLiteral("sumUpImg.png"), QStringLiteral("no picture of the map"));
    };
    hooks.startHoldingPass(std::move(pass));
}
