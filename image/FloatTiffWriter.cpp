#include "image/FloatTiffWriter.h"

#include "app/SafeWrite.h"

#include <tiffio.h>

#include <cstring>
#include <limits>

namespace {

// A growable buffer that libtiff reads, writes and seeks through TIFFClientOpen.
struct MemoryFile
{
    QByteArray bytes;
    qint64 at = 0;
};

tmsize_t memRead(thandle_t h, void *buf, tmsize_t size)
{
    auto *m = static_cast<MemoryFile *>(h);
    const qint64 n = qBound<qint64>(0, m->bytes.size() - m->at, size);
    if (n > 0)
        std::memcpy(buf, m->bytes.constData() + m->at, size_t(n));
    m->at += n;
    return tmsize_t(n);
}

tmsize_t memWrite(thandle_t h, void *buf, tmsize_t size)
{
    auto *m = static_cast<MemoryFile *>(h);
    const qint64 end = m->at + size;
    if (size < 0 || end > std::numeric_limits<int>::max())
        return -1;
    if (end > m->bytes.size())
        m->bytes.resize(int(end));
    std::memcpy(m->bytes.data() + m->at, buf, size_t(size));
    m->at = end;
    return size;
}

toff_t memSeek(thandle_t h, toff_t off, int whence)
{
    auto *m = static_cast<MemoryFile *>(h);
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = m->at;
    else if (whence == SEEK_END)
        base = m->bytes.size();
    const qint64 to = base + qint64(off);
    if (to < 0 || to > std::numeric_limits<int>::max())
        return toff_t(-1);
    // A seek past the end leaves a gap of zeros, as a file would read it.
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
    return toff_t(static_cast<MemoryFile *>(h)->bytes.size());
}

int memMap(thandle_t, void **, toff_t *)
{
    return 0;
}

void memUnmap(thandle_t, void *, toff_t)
{
}

bool encodeInto(TIFF *tif, int w, int h, const float *values)
{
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
    MemoryFile m;
    TIFF *tif = TIFFClientOpen("memory", "w", &m, memRead, memWrite, memSeek, memClose, memSize, memMap, memUnmap);
    if (!tif)
        return QByteArray();
    const bool ok = encodeInto(tif, w, h, values);
    TIFFClose(tif);
    return ok ? m.bytes : QByteArray();
}

bool writeFloatTiff(const QString &file, int w, int h, const float *values)
{
    const QByteArray bytes = encodeFloatTiff(w, h, values);
    return writeFileSafely(file, QIODevice::NotOpen, [&](QIODevice &device, QString *reason) {
        if (bytes.isEmpty()) {
            *reason = w > 0 && h > 0 ? QStringLiteral("the image could not be encoded") : QStringLiteral("no pixels");
            return false;
        }
        return device.write(bytes) == bytes.size();
    });
}
