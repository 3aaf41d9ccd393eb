/*
 * Keeps the memory of one image record and computes box sums from it, alone or across a stack.
 * allocateRows and makeFlat get one block that the rows point into, and freePixels gives it back
 * together with the display image. Painting is left to the functions handed to setDisplayPainter,
 * shared by all records, while the record owns the buffer they paint into. stackValue asks
 * stackSpan for the images around an energy and interpolates their box sums, which needs a stack
 * sorted by rising energy.
 */
#include "image/TiffData.h"

#include "app/MemoryBudget.h"
#include "app/TextUtils.h"
#include "image/DisplayFormat.h"
#include "image/PixelMemory.h"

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

TiffData::DisplayPainter displayPainter;
} // namespace

size_t TiffData::displayImageBytes(int format, quint32 w, quint32 h)
{
    if ((format != GrayFormat && format != HotFormat) || w == 0 || h == 0)
        return 0;
    // QImage lines are padded to 4 bytes: at one byte per pixel, a width of 101 takes 104. The ::
    // is needed because the member bytesPerPixel hides the function.
    const qint64 line = (qint64(::bytesPerPixel(format)) * w + 3) / 4 * 4;
    const qint64 size = line * h;
    return line > std::numeric_limits<int>::max() || size > std::numeric_limits<int>::max() ? 0 : size_t(size);
}

void TiffData::setDisplayPainter(const DisplayPainter &painter)
{
    displayPainter = painter;
}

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
    , displayLower(0)
    , displayUpper(1)
    , displayXOffset(0)
    , displayYOffset(0)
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
    // Compared as integers, because ordering pointers into different blocks has no dependable
    // result in C++.
    const auto p = uintptr_t(row);
    const auto block = uintptr_t(pixelBlock);
    return pixelBlock && p >= block && p < block + pixelBlockBytes;
}

void TiffData::releaseImage()
{
    // Also without an image: the display layer may count the record as the one that has it.
    if (displayPainter.release)
        displayPainter.release(*this);
    // The hook has deleted the image by now; its buffer may go only after it, since the image
    // shows that memory.
    image = nullptr;
    PixelMemory::release(displayBuffer, displayBytes);
    displayBuffer = nullptr;
    displayBytes = 0;
}

bool TiffData::allocateRows(size_t stride, quint32 count)
{
    // The old pixels go before the new ones are asked for, so the two are never held together. A
    // refusal below therefore leaves the record without rows.
    freePixels();
    // Rounded up to 64 bytes: 3 rows of 100 bytes take a block of 320, while rowBytes stays 300.
    const size_t rowsEnd = (stride * count + 63) / 64 * 64;
    if (!MemoryBudget::enoughFor(qint64(rowsEnd), fileName))
        return false;
    pixelBlockBytes = rowsEnd;
    pixelBlock = PixelMemory::allocate(pixelBlockBytes);
    // Null for a block of 0 bytes is no failure: an image without pixels succeeds with null rows.
    if (!pixelBlock && pixelBlockBytes > 0) {
        pixelBlockBytes = 0;
        return false;
    }
    rowBytes = stride * count;
    rows.resize(int(count));
    for (quint32 r = 0; r < count; ++r)
        rows[int(r)] = rowBytes > 0 ? pixelBlock + size_t(r) * stride : nullptr;
    return true;
}

// Call this while pixelType still describes the present rows, as it picks how outside rows are
// freed. Width, height and pixelType stay as they were, so afterwards rows.size() is what tells
// that the pixels are gone.
void TiffData::freePixels()
{
    for (void *row : qAsConst(rows)) {
        // Rows inside the block go with it below. In a flat image they are all the same pointer,
        // which must not be freed once per row.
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
    pendingRange = false;
    releaseImage();
    PixelMemory::release(pixelBlock, pixelBlockBytes);
    pixelBlock = nullptr;
    pixelBlockBytes = 0;
    rowBytes = 0;
}

// Checks neither the column nor a null row; pixelValue and boxSum do so before they call it.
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
    // In 64 bits, so the subtraction cannot overflow. With xOffset 3, image column 5 is stored
    // column 2.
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
    // With x = 1, dx = 2, no offset and width 10, columns -1 to 3 are cut to 0 to 3. A box wholly
    // outside leaves the start above the end, so the loops do not run and the sum is 0.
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
    // Done even when nothing is painted: the old image goes and the present offsets are kept in
    // any case.
    keepDisplayState();
    // A flat image stands for an I0 value; a display of it would cost a full image.
    if (flat || !displayPainter.paint)
        return;
    displayPainter.paint(*this);
}

QImage *TiffData::ensureImage()
{
    if (image || flat || !displayPainter.paint)
        return image;
    // Only for a record that never kept a state. Otherwise the image comes back as last kept, and
    // later changes of the bar or offsets wait for makeImage or keepDisplayState.
    if (!displayStateKept)
        keepDisplayState();
    displayPainter.paint(*this);
    return image;
}

void TiffData::keepDisplayState()
{
    releaseImage();
    displayStateKept = true;
    displayXOffset = xOffset;
    displayYOffset = yOffset;
    if (displayPainter.keepHandles)
        displayPainter.keepHandles(*this);
}

// Frees the previous buffer first, so no image may still be showing it; both callers of paint see
// to that.
uchar *TiffData::displayBufferFor(size_t bufferBytes)
{
    // The painter writes every byte, so the buffer needs no clearing first.
    PixelMemory::release(displayBuffer, displayBytes);
    displayBuffer = PixelMemory::allocate(bufferBytes);
    displayBytes = displayBuffer ? bufferBytes : 0;
    if (displayBuffer)
        PixelMemory::prefault(displayBuffer, bufferBytes, 0, bufferBytes);
    return displayBuffer;
}

bool TiffData::makeFlat(float value, quint32 w, quint32 h)
{
    // Must come before pixelType changes, since outside rows are freed by their old type; it also
    // clears flat, which is set again below.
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
    // Each of the h entries is the same pointer: 2000 x 2000 pixels store 8000 bytes, and a write
    // to one row would show in all.
    rows.fill(w > 0 ? pixelBlock : nullptr, int(h));
    flat = true;
    flatLevel = value;
    min = max = value;
    return true;
}

// Above or below the range of the stack, the two images at that end are given. An energy equal to
// an inner image's makes that image the first of the pair.
StackSpan stackSpan(const QVector<TiffData *> &stack, double energy)
{
    const int n = stack.size();
    if (n <= 0)
        return {};
    if (n == 1)
        return {0, -1};
    auto e = [&](int i) { return stack.at(i)->energy; };
    if (energy < e(0))
        return {0, 1};
    if (energy >= e(n - 1))
        return {n - 2, n - 1};
    // Bisection for k with E(k - 1) <= energy < E(k).
    int lo = 1;
    int hi = n - 1;
    while (lo < hi) {
        // Stays below hi, so each turn narrows the range. For energies 100, 200, 300, 400 and a
        // wanted 250: lo 1, hi 3, mid 1 gives lo 2; mid 2 gives hi 2; the span is {1, 2}.
        const int mid = (lo + hi - 1) / 2;
        if (energy >= e(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    return {lo - 1, lo};
}

double stackValue(const QVector<TiffData *> &stack, double energy, int x, int y, int dx, int dy)
{
    const StackSpan span = stackSpan(stack, energy);
    if (span.first < 0)
        return 1.0;
    const TiffData *a = stack.at(span.first);
    // A single image gives its plain sum, whatever the energy asked for.
    if (span.second < 0)
        return a->boxSum(x, y, dx, dy);
    const TiffData *b = stack.at(span.second);
    return lerp(energy, a->energy, a->boxSum(x, y, dx, dy), b->energy, b->boxSum(x, y, dx, dy));
}

void deleteStack(QVector<TiffData *> &stack)
{
    // Pointers to these records held elsewhere dangle afterwards, and a record listed twice would
    // be deleted twice.
    for (TiffData *d : qAsConst(stack))
        delete d;
    stack.clear();
}
