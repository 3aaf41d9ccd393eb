/*
 * Turns a data fraction into a QColor through ColorMapping::colorOf and fetches the current bar's
 * mapping.
 */
#include "widgets/ColorMapping.h"

#include "widgets/ColorBar.h"

QColor ColorMapping::colorOfValue(double x) const
{
    unsigned char c[3] = {0, 0, 0};
    if (format == HotFormat) {
        colorOf(x, c);
        return QColor(c[0], c[1], c[2]);
    }
    if (format == GrayFormat) {
        colorOf(x, c);
        // The grey lookup fills only c[0], so that byte serves all three channels.
        return QColor(c[0], c[0], c[0]);
    }
    return QColor();
}

ColorMapping currentColorMapping()
{
    ColorBar *bar = currentColorBar;
    return bar ? bar->mapping() : ColorMapping();
}
