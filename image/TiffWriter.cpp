#include "image/TiffWriter.h"

#include "app/Log.h"
#include "app/SafeWrite.h"

#include <tiffio.h>

#include <unistd.h>
#include <vector>

TiffWriter::TiffWriter() = default;

TiffWriter::~TiffWriter() = default;

namespace {
// Writes the image to an open TIFF handle; false when a tag, a strip or the directory fails.
bool writeImage(TIFF *tif, unsigned w, int h, const short *data)
{
    // RowsPerStrip is the width, so an image no taller than it is wide is a single strip.
    const bool tagsSet = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w))
        && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h))
        && TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE)
        && TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK)
        && TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(w)) && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1)
        && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16) && TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG)
        && TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    if (!tagsSet)
        return false;
    uint32_t perStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &perStrip);
    if (perStrip == 0) // the strip loop below would never end
        return false;
    const char *at = reinterpret_cast<const char *>(data);
    for (qint64 k = 0; k * perStrip < h; ++k) {
        const uint32_t rows = uint32_t(qMin<qint64>(perStrip, h - k * perStrip));
        const tmsize_t size = TIFFVStripSize(tif, rows);
        if (TIFFWriteEncodedStrip(tif, uint32_t(k), const_cast<char *>(at), size) < 0)
            return false;
        at += size;
    }
    // The directory is written on flush; a full disk shows up here, not in TIFFClose.
    return TIFFFlush(tif) == 1;
}
} // namespace

bool TiffWriter::write(QString file, unsigned w, int h, const short *data)
{
    // libtiff writes into the temporary file of a SafeWrite through a descriptor of its own,
    // which TIFFClose closes; the old file is replaced only when the image is complete.
    SafeWrite out(file);
    if (!out.open())
        return false;
    const int fd = dup(out.device().handle());
    if (fd < 0)
        return false;
    TIFF *tif = TIFFFdOpen(fd, nativeFileName(file).constData(), "w");
    if (!tif) {
        close(fd);
        return false;
    }
    const bool written = writeImage(tif, w, h, data);
    TIFFClose(tif);
    if (!written) {
        out.cancel();
        return false;
    }
    return out.commit();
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
