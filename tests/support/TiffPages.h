#ifndef SORBENTINE_TIFFPAGES_H
#define SORBENTINE_TIFFPAGES_H

#include <QFile>
#include <QString>
#include <QtGlobal>

#include <tiffio.h>

#include <functional>
#include <vector>

// Writes `pages` uint16 pages of w x h through libtiff into one TIFF file, pixel(k, x, y) at
// column x of row y of page k, in strips of rowsPerStrip rows; false when it cannot be written.
// Inline: the benchmarks write their files with it too.
inline bool writeTiffPages(const QString &path, int w, int h, int pages,
                           const std::function<quint16(int, int, int)> &pixel,
                           int rowsPerStrip = 2)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    bool ok = true;
    std::vector<quint16> row(size_t(qMax(w, 0)));
    for (int k = 0; k < pages && ok; ++k) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(rowsPerStrip));
        for (int y = 0; y < h && ok; ++y) {
            for (int x = 0; x < w; ++x)
                row[size_t(x)] = pixel(k, x, y);
            ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) >= 0;
        }
        ok = ok && TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return ok;
}

#endif
