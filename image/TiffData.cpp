#include "image/TiffData.h"

#include "app/MemoryBudget.h"
#include "app/TextUtils.h"
#include "image/PixelMemory.h"
#include "widgets/ColorBar.h"
#include "widgets/ColorMapping.h"
#include "widgets/ColorTables.h"

#include <tiffio.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {
constexpr double largestDouble = 1.7976931348623157e308;
constexpr double smallestPositiveDouble = 2.2250738585072014e-308;

// The display buffer a w x h image of the given format needs: h rows of bytesPerLine bytes, as
// QImage expects them; 0 when there is none (unknown format, no pixels, or too large for
// QImage's int offsets).
size_t displayImageBytes(int format, quint32 w, quint32 h)
{
    if ((format != GrayFormat && format != HotFormat) || w == 0 || h == 0)
        return 0;
    const qint64 line = (qint64(bytesPerPixel(format)) * w + 3) / 4 * 4;
    const qint64 size = line * h;
    return line > std::numeric_limits<int>::max() || size > std::numeric_limits<int>::max() ? 0 : size_t(size);
}

// From this many pixels on (and no fewer than the table's entries) a table of the colours
// of the 16-bit values is cheaper than mapping each pixel on its own.
constexpr qint64 lookupTableThreshold = 4096;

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

TiffData::TiffData()
    : format(GrayFormat)
    , bytesPerPixel(2)
    , width(0)
    , height(0)
    , scanlineSize(0)
    , min(largestDouble)
    , max(smallestPositiveDouble)
    , energy(0)
    , colorBar(nullptr)
    , displayBuffer(nullptr)
    , image(nullptr)
    , xOffset(0)
    , yOffset(0)
    , pixelType(NoPixels)
    , fileEnergy(std::numeric_limits<double>::quiet_NaN())
{
}

TiffData::~TiffData()
{
    freePixels();
}

void TiffData::resetRange()
{
    min = largestDouble;
    max = smallestPositiveDouble;
}

bool TiffData::ownsRow(const void *row) const
{
    const auto p = uintptr_t(row);
    const auto block = uintptr_t(pixelBlock);
    return pixelBlock && p >= block && p < block + pixelBlockBytes;
}

void TiffData::releaseDisplay()
{
    // A buffer in the block goes with the block.
    if (displayBytes > 0)
        PixelMemory::release(displayBuffer, displayBytes);
    displayBuffer = nullptr;
    displayBytes = 0;
}

bool TiffData::allocateRows(size_t stride, quint32 count)
{
    freePixels();
    const size_t rowsEnd = (stride * count + 63) / 64 * 64;
    const size_t room = displayImageBytes(format, width, count);
    if (!MemoryBudget::enoughFor(qint64(rowsEnd + room), fileName))
        return false;
    pixelBlockBytes = rowsEnd + room;
    pixelBlock = PixelMemory::allocate(pixelBlockBytes);
    if (!pixelBlock && pixelBlockBytes > 0) {
        pixelBlockBytes = 0;
        return false;
    }
    rowBytes = stride * count;
    displayRoom = room;
    rows.resize(int(count));
    for (quint32 r = 0; r < count; ++r)
        rows[int(r)] = rowBytes > 0 ? pixelBlock + size_t(r) * stride : nullptr;
    return true;
}

void TiffData::freePixels()
{
    for (void *row : qAsConst(rows)) {
        if (!row || ownsRow(row))
            continue;
        switch (pixelType) {
        case Tiff16:
            _TIFFfree(row);
            break;
        case Img16:
            delete[] static_cast<quint16 *>(row);
            break;
        case Img32:
            delete[] static_cast<quint32 *>(row);
            break;
        case Float32:
            delete[] static_cast<float *>(row);
            break;
        default:
            break;
        }
    }
    rows.clear();
    flat = false;
    delete image;
    image = nullptr;
    releaseDisplay();
    PixelMemory::release(pixelBlock, pixelBlockBytes);
    pixelBlock = nullptr;
    pixelBlockBytes = 0;
    rowBytes = 0;
    displayRoom = 0;
}

double TiffData::storedValue(quint32 sx, quint32 sy) const
{
    const void *row = rows.at(int(sy));
    switch (pixelType) {
    case Tiff16:
    case Img16:
        return static_cast<const quint16 *>(row)[sx];
    case Img32:
        return static_cast<const quint32 *>(row)[sx];
    case Float32:
        return static_cast<const float *>(row)[sx];
    default:
        return 0;
    }
}

double TiffData::pixelValue(int x, int y) const
{
    const qint64 sx = qint64(x) - xOffset;
    const qint64 sy = qint64(y) - yOffset;
    if (sx < 0 || sx >= qint64(width) || sy < 0 || sy >= qint64(height) || sy >= rows.size())
        return 0;
    if (!rows.at(int(sy)))
        return 0;
    return storedValue(quint32(sx), quint32(sy));
}

double TiffData::boxSum(int x, int y, int dx, int dy) const
{
    const qint64 a = qAbs(qint64(dx));
    const qint64 b = qAbs(qint64(dy));
    if (pixelType == NoPixels)
        return 0;
    // Only the part of the box inside the stored rows adds anything; walking just that part
    // keeps the order of the additions (columns outer, rows inner).
    const qint64 stored = qMin<qint64>(height, rows.size());
    const qint64 sx0 = qMax<qint64>(qint64(x) - a - xOffset, 0);
    const qint64 sx1 = qMin<qint64>(qint64(x) + a - xOffset, qint64(width) - 1);
    const qint64 sy0 = qMax<qint64>(qint64(y) - b - yOffset, 0);
    const qint64 sy1 = qMin<qint64>(qint64(y) + b - yOffset, stored - 1);
    double sum = 0;
    for (qint64 sx = sx0; sx <= sx1; ++sx) {
        for (qint64 sy = sy0; sy <= sy1; ++sy) {
            if (rows.at(int(sy)))
                sum += storedValue(quint32(sx), quint32(sy));
        }
    }
    return sum;
}

void TiffData::makeImage()
{
    delete image;
    image = nullptr;
    releaseDisplay();
    // A flat image stands for an I0 value; a display of it would cost a full image.
    if (flat)
        return;
    const size_t bufferBytes = displayImageBytes(format, width, height);
    if (bufferBytes == 0)
        return;
    const int w = int(width);
    const int h = int(height);
    // A reader left room for the display image behind the rows; anything else gets a buffer of
    // its own. Every byte is written below, so neither needs clearing first.
    if (bufferBytes <= displayRoom) {
        displayBuffer = pixelBlock + (pixelBlockBytes - displayRoom);
        PixelMemory::prefault(pixelBlock, pixelBlockBytes, pixelBlockBytes - displayRoom, bufferBytes);
    } else {
        displayBuffer = PixelMemory::allocate(bufferBytes);
        if (!displayBuffer)
            return;
        displayBytes = bufferBytes;
        PixelMemory::prefault(displayBuffer, bufferBytes, 0, bufferBytes);
    }

    // One consistent copy of the bar's handles for the whole image, even while the GUI thread
    // drags them. The bytes are always written in this image's own format, whatever the bar's
    // format, so a bar of another format cannot overrun the buffer.
    ColorMapping mapping = currentColorMapping();
    mapping.format = format;
    const int bpp = ::bytesPerPixel(format);
    const qint64 lineBytes = bytesPerLine(format, w);
    const size_t padding = size_t(lineBytes - qint64(w) * bpp);
    const double lo = min;
    const double range = max - min;

    unsigned char outside[3] = {0, 0, 0};
    mapping.colorOf((0.0 - lo) / range, outside);

    // 16-bit images: a table over the values between the extremes.
    const bool sixteenBit = pixelType == Tiff16 || pixelType == Img16;
    int first = 0;
    int span = 65536;
    if (min <= max) {
        first = int(qBound(0.0, std::floor(min), 65535.0));
        span = int(qBound(0.0, std::ceil(max), 65535.0)) - first + 1;
    }
    std::vector<unsigned char> table;
    if (sixteenBit && qint64(w) * h >= qMax<qint64>(span, lookupTableThreshold)) {
        table.resize(size_t(span) * bpp);
        unsigned char *t = table.data();
        for (int v = first; v < first + span; ++v)
            t = mapping.colorOf((double(v) - lo) / range, t);
    }

    const qint64 storedRows = qMin<qint64>(height, rows.size());
    // Display columns [c0, c1) show stored columns c - xOffset.
    const qint64 c0 = qBound<qint64>(0, xOffset, w);
    const qint64 c1 = qBound<qint64>(0, qint64(xOffset) + width, w);
    for (int r = 0; r < h; ++r) {
        unsigned char *out = displayBuffer + r * lineBytes;
        const qint64 sy = qint64(r) - yOffset;
        const void *src = (sy >= 0 && sy < storedRows) ? rows.at(int(sy)) : nullptr;
        // QImage reads the padding at the end of a row too.
        std::memset(out + qint64(w) * bpp, 0, padding);
        if (!src || pixelType < Tiff16 || pixelType > Float32 || c1 <= c0) {
            for (int c = 0; c < w; ++c, out += bpp)
                std::memcpy(out, outside, size_t(bpp));
            continue;
        }
        for (qint64 c = 0; c < c0; ++c, out += bpp)
            std::memcpy(out, outside, size_t(bpp));
        const qint64 sx0 = c0 - xOffset;
        const qint64 n = c1 - c0;
        switch (pixelType) {
        case Tiff16:
        case Img16:
            out = table.empty() ? colourSpan(mapping, static_cast<const quint16 *>(src), sx0, n, lo, range, out)
                                : colourSpanByTable(mapping, table.data(), first, span, bpp,
                                                    static_cast<const quint16 *>(src), sx0, n, lo, range, out);
            break;
        case Img32:
            out = colourSpan(mapping, static_cast<const quint32 *>(src), sx0, n, lo, range, out);
            break;
        case Float32:
            out = colourSpan(mapping, static_cast<const float *>(src), sx0, n, lo, range, out);
            break;
        default:
            break;
        }
        for (qint64 c = c1; c < w; ++c, out += bpp)
            std::memcpy(out, outside, size_t(bpp));
    }
    image = newQImage(format, displayBuffer, w, h);
}

bool TiffData::makeFlat(float value, quint32 w, quint32 h)
{
    freePixels();
    pixelType = Float32;
    width = w;
    height = h;
    pixelBlockBytes = (size_t(w) * sizeof(float) + 63) / 64 * 64;
    pixelBlock = PixelMemory::allocate(pixelBlockBytes);
    if (!pixelBlock && pixelBlockBytes > 0) {
        pixelBlockBytes = 0;
        pixelType = NoPixels;
        return false;
    }
    auto *row = reinterpret_cast<float *>(pixelBlock);
    std::fill(row, row + w, value);
    rowBytes = size_t(w) * sizeof(float);
    rows.fill(w > 0 ? pixelBlock : nullptr, int(h));
    flat = true;
    flatLevel = value;
    min = max = value;
    return true;
}

void TiffData::paintColorBar()
{
    if (!colorBar)
        return;
    colorBar->valueMin = min;
    colorBar->valueMax = max;
    colorBar->paintCBar();
}

double stackValue(const QVector<TiffData *> &stack, double energy, int x, int y, int dx, int dy)
{
    const int n = stack.size();
    if (n <= 0)
        return 1.0;
    auto sum = [&](int i) { return stack.at(i)->boxSum(x, y, dx, dy); };
    auto e = [&](int i) { return stack.at(i)->energy; };
    if (n == 1)
        return sum(0);
    if (energy < e(0))
        return lerp(energy, e(0), sum(0), e(1), sum(1));
    if (energy >= e(n - 1))
        return lerp(energy, e(n - 2), sum(n - 2), e(n - 1), sum(n - 1));
    // Bisection for k with E(k - 1) <= energy < E(k).
    int lo = 1;
    int hi = n - 1;
    while (lo < hi) {
        const int mid = (lo + hi - 1) / 2;
        if (energy >= e(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    const int k = lo;
    return lerp(energy, e(k - 1), sum(k - 1), e(k), sum(k));
}

void deleteStack(QVector<TiffData *> &stack)
{
    for (TiffData *d : qAsConst(stack))
        delete d;
    stack.clear();
}
