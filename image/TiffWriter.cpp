#include "image/TiffWriter.h"

#include "app/Log.h"
#include "app/SafeWrite.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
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
    return TIFFFlush(tif) == 1;
}
tmsize_t memRead(thandle_t, void *, tmsize_t)
{
    return 0;
}

tmsize_t memWrite(thandle_t h, void *buf, tmsize_t size)
{
    auto *m = static_cast<MemoryTiff *>(h);
    if (size < 0 || m->at > std::numeric_limits<int>::max() - qint64(size))
        return -1;
    const qint64 end = m->at + size;
    if (end > m->bytes.size())
        m->bytes.resize(int(end));
    std::memcpy(m->bytes.data() + m->at, buf, size_t(size));
    m->at = end;
    return size;
}

toff_t memSeek(thandle_t h, toff_t off, int whence)
{
    auto *m = static_cast<MemoryTiff *>(h);
    const qint64 base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->bytes.size() : 0;
    const qint64 to = base + qint64(off);
    if (to < 0 || to > std::numeric_limits<int>::max())
        return toff_t(-1);
    // A seek beyond the end leaves a gap of zeros, as in a file.
    if (to > m->bytes.size()) {
        const int old = m->bytes.size();
        m->bytes.resize(int(to));
        std::memset(m->bytes.data() + old, 0, size_t(to - old));
    }
    m->at = to;
    return toff_t(to);
}

int memClose(thandle_t)
{
    return 0;
}

toff_t memSize(thandle_t h)
{
    return toff_t(static_cast<MemoryTiff *>(h)->bytes.size());
}

int memMap(thandle_t, void **, toff_t *)
{
    return 0;
}

void memUnmap(thandle_t, void *, toff_t)
{
}

// Keeps libtiff's first error message for the failure line; the global handler still gets it.
int keepError(TIFF *, void *user, const char *module, const char *fmt, va_list ap)
{
    auto *m = static_cast<MemoryTiff *>(user);
    if (m->error.isEmpty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, fmt, ap);
        m->error = module && *module
            ? QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(module), QString::fromLocal8Bit(text))
            : QString::fromLocal8Bit(text);
    }
    return 0;
}
} // namespace

TIFF *openMemoryTiff(MemoryTiff &m, const QString &name)
{
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, keepError, &m);
    TIFF *tif = TIFFClientOpenExt(nativeFileName(name).constData(), "wm", &m, memRead, memWrite, memSeek, memClose,
                                  memSize, memMap, memUnmap, options);
    TIFFOpenOptionsFree(options);
    return tif;
}

bool writeTiff16(const QString &file, unsigned w, int h, const short *data, QString *reason)
{
    // The whole file is made in memory and then written through a SafeWrite, which reports every
    // short write: libtiff's own view of a failed write to a file is not to be trusted.
    MemoryTiff m;
    TIFF *tif = openMemoryTiff(m, file);
    if (!tif) {
        *reason = m.error.isEmpty() ? QStringLiteral("the TIFF library cannot start the file") : m.error;
        return false;
    }
    const bool encoded = writeImage(tif, w, h, data);
    TIFFClose(tif);
    if (!encoded) {
        *reason = m.error.isEmpty() ? QStringLiteral("the TIFF library refused the image") : m.error;
        return false;
    }
    return writeBytesSafely(file, m.bytes, reason);
}

bool TiffWriter::write(QString file, unsigned w, int h, const short *data)
{
    QString reason;
    return writeTiff16(file, w, h, data, &reason);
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
