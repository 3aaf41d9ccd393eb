// The plot slot with what it adds to the shared painting: the information line under the plot
// and the pens of the target's base lines. The earlier builds' information line gives the jump,
// the edge and the coefficients of both base lines, and their two base lines share one pen.
#include "widgets/Tavrinel.h"

#include "app/BuildVariant.h"
#include "app/TextUtils.h"

#include <QPainter>

namespace {

// The edge energy of the info line: grouped in thousands unless it came out in exponent form,
// where grouping would split the exponent.
QString groupedNumber(double v)
{
    const QString s = QString::number(v, 'g', 6);
    if (s.contains(QLatin1Char('e')))
        return s;
    return withThousandsSeparators(s);
}

QPen dashedPen(const QColor &c, const QVector<qreal> &dashes)
{
    QPen pen(c);
    pen.setWidth(1);
    pen.setDashPattern(dashes);
    return pen;
}

} // namespace

Tavrinel::TargetLinePens Tavrinel::targetLinePens()
{
    if (thisBuild != Build::Sorbentine) {
        const QPen pen = dashedPen(QColor(0, 192, 220), {6, 2});
        return {pen, pen};
    }
    return {dashedPen(QColor(0, 192, 220), {8, 3}), dashedPen(QColor(0, 220, 192), {8, 3, 3, 3})};
}

void Tavrinel::draw(QPainter *p)
{
    paintPlot(p);
    if (thisBuild != Build::Sorbentine) {
        // One number at a time, %1 to %10: QString::arg takes the lowest placeholder whole, so
        // replacing %1 leaves %10 alone.
        ExtMsg->setText(tr("dMut = %1, Edge %2 [eV], preVic %3 %4 %5 %6 postVic %7 %8 %9 %10")
                            .arg(target.dMut)
                            .arg(target.edge)
                            .arg(target.pre.c0)
                            .arg(target.pre.slope)
                            .arg(target.pre.C)
                            .arg(target.pre.D)
                            .arg(target.post.c0)
                            .arg(target.post.slope)
                            .arg(target.post.C)
                            .arg(target.post.D));
        return;
    }
    ExtMsg->setText(
        tr("dMut = %1, Edge %2 [eV],").arg(QString::asprintf("% 6.3e", target.dMut), groupedNumber(target.edge)));
}
