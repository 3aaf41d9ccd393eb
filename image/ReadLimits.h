#ifndef SORBENTINE_READLIMITS_H
#define SORBENTINE_READLIMITS_H

#include <QtGlobal>

// The sizes beyond which every reader of images and stacks refuses what a file declares,
// before anything is allocated for it. Files come from outside: the limits lie far above any
// detector or instrument, and low enough that a forged header cannot make a reader allocate
// without bound.

// The most pixels one image may have (16384 x 16384).
constexpr qint64 maxImagePixels = qint64(1) << 28;
// The widest image side a stack header may declare (its square is maxImagePixels).
constexpr qint64 maxImageSide = qint64(1) << 14;
// More images than this are no stack an instrument writes; a larger count is a damaged or
// forged header.
constexpr qint64 maxStackImages = 1000000;
// As many pages as a multi-page TIFF stack may hold energies; far more is a damaged file.
constexpr int maxStackPages = 100000;
// A scanning microscope records hundreds of energies; far more is a damaged header.
constexpr int maxHeaderEnergies = 100000;
// The widest image side an OLE stack's header may declare, for one image and for a mosaic of
// them.
constexpr qint64 maxOleImageSide = 65535;

// An image of w x h pixels has more than maxImagePixels (false for a side of 0 or less).
constexpr bool tooManyPixels(qint64 w, qint64 h)
{
    return w > 0 && h > 0 && w > maxImagePixels / h;
}

#endif
