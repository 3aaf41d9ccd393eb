#include "image/TiffWriter.h"

#include "app/Log.h"

#include <tiffio.h>

#include <vector>

TiffWriter::TiffWriter() = default;

TiffWriter::~TiffWriter() = default;

bool TiffWriter::write(QString file, unsigned w, int h, const short *data)
{
    TIFF *tif = TIFFOpen(nativeFileName(file).constData(), "w");
    if (!tif)
        return false;
    // RowsPerStrip is the width, so an image no taller than it is wide is a single strip.
    const bool tagsSet = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w))
        && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h))
        && TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE)
        && TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK)
        && TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(w)) && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1)
        && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16) && TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG)
        && TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    if (!tagsSet) {
        TIFFClose(tif);
        return false;
    }
    uint32_t perStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &perStrip);
    if (perStrip == 0) { // the strip loop below would never end
        TIFFClose(tif);
        return false;
    }
    const char *at = reinterpret_cast<const char *>(data);
    for (qint64 k = 0; k * perStrip < h; ++k) {
        const uint32_t rows = uint32_t(qMin<qint64>(perStrip, h - k * perStrip));
        const tmsize_t size = TIFFVStripSize(tif, rows);
        if (TIFFWriteEncodedStrip(tif, uint32_t(k), const_cast<char *>(at), size) < 0) {
            TIFFClose(tif);
            return false;
        }
        at += size;
    }
    // The directory is written on flush; a full disk shows up here, not in TIFFClose.
    const bool flushed = TIFFFlush(tif) == 1;
    TIFFClose(tif);
    return flushed;
}

bool TiffWriter::write(QString file, unsigned w, int h, const quint16 *data)
{
    return write(file, w, h, reinterpret_cast<const short *>(data));
}

void TiffWriter::writeConst(QString file, int w, int h, unsigned short value)
{
    if (w < 0 || h < 0)
        return;
    const std::vector<unsigned short> samples(size_t(w) * size_t(h), value);
    write(file, unsigned(w), h, reinterpret_cast<const short *>(samples.data()));
}

void TiffWriter::writeFlat(QString file, int w, int h)
{
    writeConst(file, w, h, 1);
}

void TiffWriter::writeDark(QString file, int w, int h)
{
    writeConst(file, w, h, 0);
}
