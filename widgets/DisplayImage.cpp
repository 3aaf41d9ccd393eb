// The display images of the stacks' records: their pixels through the colour bar's handles
// that the record keeps, made for one record at a time.
#include "widgets/DisplayImage.h"

#include "image/TiffData.h"
#include "widgets/ColorBar.h"
#include "widgets/ColorMapping.h"
#include "widgets/ColorTables.h"

#include <QCoreApplication>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>

#include <cmath>
#include <cstring>
#include <vector>

namespace {
// From this many pixels on (and no fewer than the table's entries) a table of the colours
// of the 16-bit values is cheaper than mapping each pixel on its own.
constexpr qint64 lookupTableThreshold = 4096;

// The one record that has a display image: the memory of the pictures is that of one image
// whatever the size of the stacks.
QMutex picturedLock;
TiffData *pictured = nullptr;

// The record becomes the one with a display image; the one before lets go of its image.
void takeThePicture(TiffData &d)
{
    TiffData *before;
    {
        QMutexLocker lock(&picturedLock);
        before = pictured;
        pictured = &d;
    }
    if (before && before != &d)
        before->releaseImage();
}

// Writes the colours of columns [c0, c1) of one display row from the stored row src, whose
// element sx = c - xOffset.
template<typename T>
unsigned char *colourSpan(const ColorMapping &m, const T *src, qint64 sx0, qint64 n, double lo, double range,
                          unsigned char *out)
{
    for (qint64 i = 0; i < n; ++i)
        out = m.colorOf((double(src[sx0 + i]) - lo) / range, out);
    return out;
}

// The same through a table of the colours of the 16-bit values first .. first + span - 1;
// a value outside the table (never after a read) is mapped on its own.
unsigned char *colourSpanByTable(const ColorMapping &m, const unsigned char *table, int first, int span, int bpp,
                                 const quint16 *src, qint64 sx0, qint64 n, double lo, double range, unsigned char *out)
{
    src += sx0;
    if (bpp == 1) {
        for (qint64 i = 0; i < n; ++i) {
            const unsigned k = unsigned(int(src[i]) - first);
            if (Q_LIKELY(k < unsigned(span)))
                out[i] = table[k];
            else
                m.colorOf((double(src[i]) - lo) / range, out + i);
        }
        return out + n;
    }
    for (qint64 i = 0; i < n; ++i) {
        const unsigned k = unsigned(int(src[i]) - first);
        if (Q_LIKELY(k < unsigned(span)))
            out = static_cast<unsigned char *>(std::memcpy(out, table + size_t(k) * bpp, size_t(bpp))) + bpp;
        else
            out = m.colorOf((double(src[i]) - lo) / range, out);
    }
    return out;
}
} // namespace

void makeDisplayImage(TiffData &d)
{
    const size_t bufferBytes = TiffData::displayImageBytes(d.format, d.width, d.height);
    if (bufferBytes == 0)
        return;
    const int w = int(d.width);
    const int h = int(d.height);
    takeThePicture(d);
    unsigned char *const displayBuffer = d.displayBufferFor(bufferBytes);
    if (!displayBuffer)
        return;

    // The handles the record keeps. The bytes are always written in this image's own format,
    // whatever the bar's format, so a bar of another format cannot overrun the buffer.
    ColorMapping mapping;
    mapping.format = d.format;
    mapping.lower = d.displayLower;
    mapping.upper = d.displayUpper;
    const int bpp = bytesPerPixel(d.format);
    const qint64 lineBytes = bytesPerLine(d.format, w);
    const size_t padding = size_t(lineBytes - qint64(w) * bpp);
    const double lo = d.min;
    const double range = d.max - d.min;

    unsigned char outside[3] = {0, 0, 0};
    mapping.colorOf((0.0 - lo) / range, outside);

    // 16-bit images: a table over the values between the extremes.
    const bool sixteenBit = d.pixelType == TiffData::Tiff16 || d.pixelType == TiffData::Img16;
    int first = 0;
    int span = 65536;
    if (d.min <= d.max) {
        first = int(qBound(0.0, std::floor(d.min), 65535.0));
        span = int(qBound(0.0, std::ceil(d.max), 65535.0)) - first + 1;
    }
    std::vector<unsigned char> table;
    if (sixteenBit && qint64(w) * h >= qMax<qint64>(span, lookupTableThreshold)) {
        table.resize(size_t(span) * bpp);
        unsigned char *t = table.data();
        for (int v = first; v < first + span; ++v)
            t = mapping.colorOf((double(v) - lo) / range, t);
    }

    const qint64 storedRows = qMin<qint64>(d.height, d.rows.size());
    // Display columns [c0, c1) show stored columns c - xOffset.
    const int xOffset = d.displayXOffset;
    const qint64 c0 = qBound<qint64>(0, xOffset, w);
    const qint64 c1 = qBound<qint64>(0, qint64(xOffset) + d.width, w);
    for (int r = 0; r < h; ++r) {
        unsigned char *out = displayBuffer + r * lineBytes;
        const qint64 sy = qint64(r) - d.displayYOffset;
        const void *src = (sy >= 0 && sy < storedRows) ? d.rows.at(int(sy)) : nullptr;
        // QImage reads the padding at the end of a row too.
        std::memset(out + qint64(w) * bpp, 0, padding);
        if (!src || d.pixelType < TiffData::Tiff16 || d.pixelType > TiffData::Float32 || c1 <= c0) {
            for (int c = 0; c < w; ++c, out += bpp)
                std::memcpy(out, outside, size_t(bpp));
            continue;
        }
        for (qint64 c = 0; c < c0; ++c, out += bpp)
            std::memcpy(out, outside, size_t(bpp));
        const qint64 sx0 = c0 - xOffset;
        const qint64 n = c1 - c0;
        switch (d.pixelType) {
        case TiffData::Tiff16:
        case TiffData::Img16:
            out = table.empty() ? colourSpan(mapping, static_cast<const quint16 *>(src), sx0, n, lo, range, out)
                                : colourSpanByTable(mapping, table.data(), first, span, bpp,
                                                    static_cast<const quint16 *>(src), sx0, n, lo, range, out);
            break;
        case TiffData::Img32:
            out = colourSpan(mapping, static_cast<const quint32 *>(src), sx0, n, lo, range, out);
            break;
        case TiffData::Float32:
            out = colourSpan(mapping, static_cast<const float *>(src), sx0, n, lo, range, out);
            break;
        default:
            break;
        }
        for (qint64 c = c1; c < w; ++c, out += bpp)
            std::memcpy(out, outside, size_t(bpp));
    }
    d.image = newQImage(d.format, displayBuffer, w, h);
}

void releaseDisplayImage(TiffData &d)
{
    delete d.image;
    d.image = nullptr;
    QMutexLocker lock(&picturedLock);
    if (pictured == &d)
        pictured = nullptr;
}

void keepBarHandles(TiffData &d)
{
    // One consistent copy of the handles, even while the GUI thread drags them.
    const ColorMapping m = currentColorMapping();
    d.displayLower = m.lower;
    d.displayUpper = m.upper;
}

void paintColorBar(TiffData &d)
{
    if (!d.colorBar)
        return;
    d.colorBar->valueMin = d.min;
    d.colorBar->valueMax = d.max;
    d.colorBar->classes.clear();
    d.colorBar->quantity = QCoreApplication::translate("ColorBarScale", "image value");
    d.colorBar->paintCBar();
}
