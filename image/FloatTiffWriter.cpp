/*
 * Turns a float array into the bytes of a one-channel TIFF in memory and hands them to
 * writeFileSafely, so that libtiff itself does not write to the target file.
 */
#include "image/FloatTiffWriter.h"

#include "app/SafeWrite.h"
#include "image/TiffWriter.h"

#include <tiffio.h>

namespace {

bool encodeInto(TIFF *tif, int w, int h, const float *values)
{
    // TIFFDefaultStripSize works from the width, sample count and bit depth already set, so the
    // rows per strip come last.
    const bool tagsSet = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w))
        && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h))
        && TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE)
        && TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK)
        && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1) && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 32)
        && TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP)
        && TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG)
        && TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT)
        && TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    if (!tagsSet)
        return false;
    for (int y = 0; y < h; ++y) {
        // The row offset is computed in 64 bits: 50000 x 50000 values are more than an int can
        // count.
        if (TIFFWriteScanline(tif, const_cast<float *>(values + qint64(y) * w), uint32_t(y), 0) < 0)
            return false;
    }
    return TIFFWriteDirectory(tif) == 1;
}

} // namespace

QByteArray encodeFloatTiff(int w, int h, const float *values)
{
    if (w <= 0 || h <= 0 || !values)
        return QByteArray();
    MemoryTiff m;
    TIFF *tif = openMemoryTiff(m, QStringLiteral("memory"));
    if (!tif)
        return QByteArray();
    const bool ok = encodeInto(tif, w, h, values);
    // Closed on failure too, and before m.bytes is read, because closing may still write to the
    // memory file.
    TIFFClose(tif);
    return ok ? m.bytes : QByteArray();
}

bool writeFloatTiff(const QString &file, int w, int h, const float *values)
{
    const QByteArray bytes = encodeFloatTiff(w, h, values);
    return writeFileSafely(file, QIODevice::NotOpen, [&](QIODevice &device, QString *reason) {
        // Refused in here so that a failed encoding is reported the same way as a failed write. A
        // null array with a positive size counts as not encodable.
        if (bytes.isEmpty()) {
            *reason = w > 0 && h > 0 ? QStringLiteral("the image could not be encoded") : QStringLiteral("no pixels");
            return false;
        }
        return device.write(bytes) == bytes.size();
    });
}
