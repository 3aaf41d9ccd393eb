#ifndef SORBENTINE_COLORMAPPING_H
#define SORBENTINE_COLORMAPPING_H

#include "widgets/ColorTables.h"

#include <QColor>

// The value-to-colour rule of a colour bar, as a value: a fraction x of the data range is
// stretched between the two handles, clamped to [0, 1] and looked up in the bar's table.
// Loader threads colour their images through a copy, so they never read a bar mid-drag.
struct ColorMapping
{
    int format = defaultColorBarFormat;
    double lower = 0.0;
    double upper = 1.0;

    // Writes one grey byte (format 24) or r, g, b (format 13) at out and returns the
    // position after them; writes nothing for any other format.
    unsigned char *colorOf(double x, unsigned char *out) const;
    // Opaque colour of the same mapping; invalid for an unknown format.
    QColor colorOfValue(double x) const;
};

inline unsigned char *ColorMapping::colorOf(double x, unsigned char *out) const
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

// The mapping of currentColorBar (a consistent copy), or the default one while none is set.
ColorMapping currentColorMapping();

#endif
