// The plot slot with what it adds to the shared painting: the information line under the plot
// and the pens of the target's base lines.
#include "widgets/Tavrinel.h"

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
    return {dashedPen(QColor(0, 192, 220), {8, 3}), dashedPen(QColor(0, 220, 192), {8, 3, 3, 3})};
}

void Tavrinel::draw(QPainter *p)
{
    paintPlot(p);
    ExtMsg->setText(
        tr("dMut = %1, Edge %2 [eV],").arg(QString::asprintf("% 6.3e", target.dMut), groupedNumber(target.edge)));
}
