#ifndef SORBENTINE_FLOATTIFFWRITER_H
#define SORBENTINE_FLOATTIFFWRITER_H

#include <QByteArray>
#include <QString>

// Single-channel, uncompressed 32-bit IEEE float TIFF images (one sample per pixel, rows from
// the top), for maps whose values must survive the export: NaN stays NaN.

// The whole file encoded in memory; empty when the size is not positive or libtiff refuses.
QByteArray encodeFloatTiff(int w, int h, const float *values);

// Encodes first, then writes the bytes whole or not at all; a failure, an image of no pixels
// included, is reported as "Can't write <file>: <reason>" and leaves an old file as it was.
bool writeFloatTiff(const QString &file, int w, int h, const float *values);

#endif
