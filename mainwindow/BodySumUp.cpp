// The sum-up image: the I1 images of the listed index ranges added block by block over the
// analysed region into the "Sum Up Img" map, and its picture "sumUpImg.png".
#include "mainwindow/Body.h"
#include "app/Log.h"

#include "analysis/SumUpCtrl.h"

#include <QDebug>

void Body::doSumUp()
{
    AnalyzeCond ac;
    if (!fillAnalyzeCond(ac))
        return;
    Analyzed2DRes &map = analyzer->sumUpMap;
    map.resetToRegion(ac);
    const QVector<SumUpRange> &ranges = analyzer->SumUpC->ranges;
    const int images = i1Stack.size();
    do {
        if (ac.newRow) {
            const bool proc = map.showProc;
            qDebug() << "Sum Up :" << ac.cy << (proc ? map.procMin : map.dataMin) << (proc ? map.procMax : map.dataMax);
        }
        double sum = 0;
        // Ranges are half-open and taken as listed: an image in two ranges counts twice.
        for (const SumUpRange &r : ranges) {
            for (int j = qMax(r.first, 0); j < r.end && j < images; ++j)
                sum += i1Stack.at(j)->boxSum(ac.cx, ac.cy, ac.bx, ac.by);
        }
        map.setData(ac.cx, ac.cy, ac.bx, ac.by, sum);
    } while (ac.next());
    map.genImg();
    if (map.image)
        savePicture(*map.image, QStringLiteral("sumUpImg.png"));
    else
        logFailure() << "Can't write sumUpImg.png: no picture of the map";
}
