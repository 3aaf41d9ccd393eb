#include "widgets/ColorMapping.h"

#include "widgets/ColorBar.h"

unsigned char *ColorMapping::colorOf(double x, unsigned char *out) const
{
    const ColorLookup lookup = colorLookupFor(format);
    if (!lookup)
        return out;
    double t = (x - lower) / (upper - lower);
    if (t < 0)
        t = 0;
    else if (t > 1)
        t = 1;
    const unsigned char *c = lookup(t);
    if (format == HotFormat) {
        out[0] = c[0], out[1] = c[1], out[2] = c[2];
        return out + 3;
    }
    out[0] = c[0];
    return out + 1;
}

QColor ColorMapping::colorOfValue(double x) const
{
    unsigned char c[3] = {0, 0, 0};
    if (format == HotFormat) {
        colorOf(x, c);
        return QColor(c[0], c[1], c[2]);
    }
    if (format == GrayFormat) {
        colorOf(x, c);
        return QColor(c[0], c[0], c[0]);
    }
    return QColor();
}

ColorMapping currentColorMapping()
{
    ColorBar *bar = currentColorBar;
    return bar ? bar->mapping() : ColorMapping();
}
