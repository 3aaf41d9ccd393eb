#include "widgets/ColorBar.h"

#include <QMutexLocker>

ColorBar::ColorBar(QWidget *parent)
    : QWidget(parent)
    , format(defaultColorBarFormat)
{
}

ColorMapping ColorBar::mapping() const
{
    QMutexLocker lock(&mappingLock);
    ColorMapping m;
    m.format = format;
    m.lower = lower;
    m.upper = upper;
    return m;
}

unsigned char *ColorBar::colorOf(double x, unsigned char *out) const
{
    return mapping().colorOf(x, out);
}

QColor ColorBar::colorOfValue(double x) const
{
    return mapping().colorOfValue(x);
}
