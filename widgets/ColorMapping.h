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

// The mapping of currentColorBar (a consistent copy), or the default one while none is set.
ColorMapping currentColorMapping();

#endif
