#ifndef SORBENTINE_STACKFILEIMAGES_H
#define SORBENTINE_STACKFILEIMAGES_H

#include <QString>

class TiffData;

// The dark image from a file: the mean of an HDF5 stack's dark images, or any image file as
// TiffData::load reads it. False, with the failure line written, when there is none.
bool loadDarkImage(TiffData &dark, const QString &file);

#endif
