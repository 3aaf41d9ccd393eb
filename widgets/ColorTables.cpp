/*
 * Builds the grey and hot byte tables and turns fractions or indices into pointers to their
 * entries, beside helpers for image buffers and discrete colours. buildColorTables must run before
 * any grey or hot lookup, since these offset the global table pointers without a null test. Image
 * memory follows one row layout, padded to four bytes, which newImageBuffer allocates and
 * newQImage wraps.
 */
#include "widgets/ColorTables.h"

#include "image/TiffData.h"
#include "widgets/DisplayImage.h"

#include <cmath>
#include <cstring>
#include <limits>

unsigned char *grayColorTable = nullptr;
unsigned char *hotColorTable = nullptr;
QVector<QColor> linePalette;
ColorBar *currentColorBar = nullptr;
const int defaultColorBarFormat = GrayFormat;

namespace {
constexpr int grayEntries = 256;
constexpr int hotEntries = 767;

// ceil(n / 4) * 4 in 64 bits, so that huge widths cannot overflow.
qint64 alignedBytes(qint64 n)
{
    // Division truncates toward zero, so the signs need separate forms: 5 gives 8, -5 gives -4.
    return n >= 0 ? (n + 3) / 4 * 4 : -((-n) / 4 * 4);
}

// int() truncates toward zero; a NaN fraction gives entry 0.
int tableIndex(double v, double scale, int last)
{
    const double x = v * scale;
    if (!(x > 0))
        return 0;
    // Clamping comes before the cast because converting a double beyond int's range is undefined.
    if (x >= last)
        return last;
    return int(x);
}
} // namespace

const unsigned char *grayColorOf(double v)
{
    // Scale 256 gives the entries equal shares: 0.5 reads entry 128, and 1.0 gives 256, clamped to
    // 255.
    return grayColorTable + tableIndex(v, 256, grayEntries - 1);
}

const unsigned char *hotColorOf(double v)
{
    // Scale 766 reaches the last entry only from 1.0 on; 0.5 reads entry 383, at byte offset 1149.
    return hotColorTable + 3 * tableIndex(v, 766, hotEntries - 1);
}

const unsigned char *grayColorAt(int i)
{
    return grayColorTable + qBound(0, i, grayEntries - 1);
}

const unsigned char *hotColorAt(int i)
{
    return hotColorTable + 3 * qBound(0, i, hotEntries - 1);
}

ColorLookup colorLookupFor(int format)
{
    if (format == HotFormat)
        return hotColorOf;
    if (format == GrayFormat)
        return grayColorOf;
    return nullptr;
}

// ceil(n / 4) * 4, exact for negative n as well.
int alignedWidth(int n)
{
    return int(alignedBytes(n));
}

int bytesPerLine(int format, int w)
{
    return alignedWidth(bytesPerPixel(format) * w);
}

unsigned char *newImageBuffer(int format, int w, int h)
{
    if (format != HotFormat && format != GrayFormat)
        return nullptr;
    if (w <= 0 || h <= 0)
        return nullptr;
    // QImage addresses its bytes with int offsets.
    const qint64 size = qint64(h) * alignedBytes(qint64(bytesPerPixel(format)) * w);
    if (size <= 0 || size > std::numeric_limits<int>::max())
        return nullptr;
    // The parentheses zero the bytes, padding included; the caller owns the array and frees it
    // with delete[].
    return new unsigned char[size]();
}

QImage *newQImage(int format, unsigned char *buffer, int w, int h)
{
    // QImage neither copies nor owns the buffer, which must outlive it. Without a stride argument
    // it expects rows aligned to four bytes, as newImageBuffer lays them out.
    if (format == HotFormat)
        return new QImage(buffer, w, h, QImage::Format_RGB888);
    if (format == GrayFormat)
        return new QImage(buffer, w, h, QImage::Format_Grayscale8);
    return nullptr;
}

void buildColorTables()
{
    linePalette = QVector<QColor>() << QColor(255, 0, 0) << QColor(0, 255, 0) << QColor(0, 0, 255)
                                    << QColor(255, 200, 0) << QColor(255, 0, 200) << QColor(200, 255, 0)
                                    << QColor(200, 0, 255) << QColor(0, 255, 200) << QColor(0, 200, 255);
    currentColorBar = nullptr;
    TiffData::setDisplayPainter({makeDisplayImage, releaseDisplayImage, keepBarHandles});
    // The palette, bar pointer and painter hooks above are set again on every call.
    if (grayColorTable)
        return; // tables are read-only once built
    grayColorTable = new unsigned char[grayEntries];
    for (int i = 0; i < grayEntries; ++i)
        grayColorTable[i] = (unsigned char)i;
    hotColorTable = new unsigned char[3 * hotEntries];
    for (int i = 0; i < hotEntries; ++i) {
        unsigned char *e = hotColorTable + 3 * i;
        // Red, green and blue rise in turn: entry 300 is (255, 45, 0) and entry 600 is (255, 255,
        // 90).
        if (i <= 255) {
            e[0] = (unsigned char)i, e[1] = 0, e[2] = 0;
        } else if (i <= 510) {
            e[0] = 255, e[1] = (unsigned char)(i - 255), e[2] = 0;
        } else if (i <= 765) {
            e[0] = 255, e[1] = 255, e[2] = (unsigned char)(i - 510);
        } else {
            e[0] = 255, e[1] = 255, e[2] = 255;
        }
    }
}

QColor paletteColor(int i)
{
    const int n = linePalette.size();
    // An empty palette would make the modulo below divide by zero.
    if (n == 0)
        return QColor(0, 0, 0);
    // A negative index wraps too rather than reading before the palette.
    return linePalette.at((i % n + n) % n);
}

QColor clusterColour(int i)
{
    static const QColor table[clusterColourCount] = {
        QColor(230, 25, 75),  QColor(60, 180, 75),   QColor(0, 130, 200),  QColor(255, 225, 25),
        QColor(245, 130, 48), QColor(145, 30, 180),  QColor(70, 240, 240), QColor(240, 50, 230),
        QColor(210, 245, 60), QColor(250, 190, 212), QColor(0, 128, 128),  QColor(170, 110, 40)};
    // Adding the count before the second modulo keeps negatives in range: -1 gives 11, and 13
    // gives 1.
    return table[(i % clusterColourCount + clusterColourCount) % clusterColourCount];
}

QVector<QColor> clusterColours(int count)
{
    // Colours repeat after clusterColourCount entries; a count of zero or less gives an empty
    // vector.
    QVector<QColor> colours;
    for (int i = 0; i < count; ++i)
        colours.append(clusterColour(i));
    return colours;
}
