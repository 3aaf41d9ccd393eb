// The sum-up image: the I1 images of the listed index ranges added block by block over the
// analysed region into the "Sum Up Img" map, and its picture "sumUpImg.png".
#include "mainwindow/Body.h"
#include "app/Log.h"
#include "app/SafeWrite.h"

#include "panels/SumUpCtrl.h"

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

void Body::doSumUp()
{
    AnalyzeCond ac;
    if (!fillAnalyzeCond(ac))
        return;
    stopPassBeforeDataChange();
    Analyzed2DRes &map = analyzer->sumUpMap;
    map.resetToRegion(ac);
    const QVector<SumUpRange> ranges = analyzer->sumUpRanges();
    const QVector<TiffData *> images = i1Stack;
    const int bx = ac.bx, by = ac.by;
    RunEngine::Pass<double> pass;
    pass.region = ac;
    pass.makeKernel = [=] {
        return [=](const RunBin &b, double &sum) {
            sum = 0;
            // Ranges are half-open and taken as listed: an image in two ranges counts twice.
            for (const SumUpRange &r : ranges) {
                for (int j = qMax(r.first, 0); j < r.end && j < images.size(); ++j)
                    sum += images.at(j)->boxSum(b.cx, b.cy, bx, by);
            }
        };
    };
    pass.record = [&map, bx, by, line = std::make_shared<RowLine>()](const RunBin &b, double &sum) {
        if (b.newRow) {
            const bool proc = map.showProc;
            qDebug().noquote() << line->text(b.cy, proc ? map.procMin : map.dataMin, proc ? map.procMax : map.dataMax);
        }
        map.setData(b.cx, b.cy, bx, by, sum);
    };
    pass.finished = [&map] {
        map.genImg();
        const QImage picture = map.picture();
        if (!picture.isNull())
            savePicture(picture, QStringLiteral("sumUpImg.png"));
        else
            reportWriteFailure(QStringLiteral("sumUpImg.png"), QStringLiteral("no picture of the map"));
    };
    startHoldingPass(std::move(pass));
}
