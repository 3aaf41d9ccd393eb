/*
 * Colours the values of a map on demand instead of always holding a finished picture. genImg fixes
 * the range, the set of values and the colour mapping; renderPart, renderView and img then draw
 * through colourPixels, which finds the cell under each pixel. While liveImage is set, colours are
 * worked out from the current values. valuesChanging must run before those values are overwritten:
 * it stores one colour per cell, so the picture stays as it was generated. A changed scale, class
 * table or choice of values shows only after genImg has run again.
 */
#include "widgets/Analyzed2DRes.h"

#include "app/Log.h"
#include "widgets/ColorBar.h"
#include "widgets/ColorMapping.h"
#include "widgets/ColorTables.h"

#include <QFontMetrics>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {
// Calls draw(y0, y1) over bands of the rows [0, h) of a picture w pixels wide, side by side on
// the machine's threads (no more than SORBENTINE_RUN_THREADS asks the passes to use) when the
// picture is large enough to pay for them, else at once on this thread. Each band writes only
// its own rows; everything else is only read meanwhile.
template <class Draw>
void drawInBands(int w, int h, Draw draw)
{
    // A band must be worth 32768 pixels: a picture of 256 x 192 is drawn at once, while one of 512
    // x 512 is split into up to 8 bands.
    constexpr qint64 pixelsPerThread = 1 << 15;
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("SORBENTINE_RUN_THREADS", &ok);
    // A setting that is not a number, or not above zero, is ignored. The outer maximum covers
    // idealThreadCount() returning -1 when the number of cores cannot be found.
    const qint64 cores = std::max(1, ok && asked > 0 ? std::min(asked, QThread::idealThreadCount())
                                                     : QThread::idealThreadCount());
    const int bands = int(std::min({cores, qint64(w) * h / pixelsPerThread, qint64(h)}));
    if (bands <= 1) {
        draw(0, h);
        return;
    }
    std::vector<std::thread> helpers;
    int drawn = h; // rows from here on are left to helpers
    // Bands are handed out from the bottom up, so what is left is always one piece starting at row
    // 0. With 100 rows and 4 bands the helpers get 75-100, 50-75 and 25-50. If the second thread
    // cannot be started, this thread draws 0-75.
    for (int b = bands - 1; b >= 1; --b) {
        const int y0 = int(qint64(h) * b / bands);
        try {
            helpers.emplace_back(draw, y0, drawn);
        } catch (const std::system_error &) {
            break; // no thread to be had: this thread draws the rest
        }
        drawn = y0;
    }
    draw(0, drawn);
    // The helpers use the caller's buffers by reference, so they must finish before this returns.
    // Destroying a thread that was not joined would also end the program.
    for (std::thread &t : helpers)
        t.join();
}
} // namespace

Analyzed2DRes::Analyzed2DRes(const QString &mapName)
    : MapData(mapName)
{
}

Analyzed2DRes::~Analyzed2DRes()
{
    freeImage();
}

// The image is deleted before the pixels it was made over. Swapping with an empty vector gives the
// memory back, which clear() need not do.
void Analyzed2DRes::freeImage()
{
    delete image;
    image = nullptr;
    delete[] pixels;
    pixels = nullptr;
    liveImage = false;
    std::vector<uchar>().swap(cellColours);
}

// Freezes the picture before the given values change. Nothing happens if they are not the values
// on show or if the colours are already kept, so repeated calls cost little.
void Analyzed2DRes::valuesChanging(const double *values)
{
    if (!liveImage || !values || values != (shownProc ? proc : data))
        return;
    const int bpp = bytesPerPixel(imageFormat);
    // Built aside and swapped in at the end: if memory runs out, the picture remains live and
    // nothing is half replaced.
    std::vector<uchar> colours;
    try {
        colours.resize(size_t(cellLayout().count()) * size_t(bpp));
    } catch (const std::bad_alloc &) {
        reportNoRoom();
        return;
    }
    uchar *out = colours.data();
    for (qint64 i = 0; i < cellLayout().count(); ++i)
        out = colourOfValue(values[i], out);
    cellColours.swap(colours);
    liveImage = false;
}

qint64 Analyzed2DRes::keptBytesPerCell() const
{
    return cellColours.empty() ? 0 : bytesPerPixel(imageFormat);
}

// Turns colours kept per cell into colours kept per pixel. The layout the colours were stored with
// must still be in place, since its cell numbers index cellColours. Pixels without a cell get the
// zero colour.
void Analyzed2DRes::spreadKept(const MapCells &pixelCells)
{
    if (cellColours.empty())
        return;
    const size_t bpp = size_t(bytesPerPixel(imageFormat));
    std::vector<uchar> colours(size_t(pixelCells.count()) * bpp);
    cellLayout().forEachPixel([&](qint64 i, qint64 c) {
        std::memcpy(&colours[size_t(i) * bpp], c < 0 ? zeroColour : &cellColours[size_t(c) * bpp], bpp);
    });
    cellColours.swap(colours);
}

void Analyzed2DRes::barRange(double &lo, double &hi) const
{
    if (classTable.isEmpty()) {
        activeRange(lo, hi);
        return;
    }
    // Half a number of room on each side centres every class on its number: four classes numbered
    // from 1 give a bar from 0.5 to 4.5.
    lo = classNumberFrom - 0.5;
    hi = classNumberFrom + classTable.size() - 0.5;
}

void Analyzed2DRes::activeRange(double &lo, double &hi) const
{
    if (fixedScale) {
        lo = scaleMin, hi = scaleMax;
    } else {
        shownRange(lo, hi);
    }
}

qint64 Analyzed2DRes::bytesHeld() const
{
    return MapData::bytesHeld() + qint64(cellColours.size())
        + (pixels ? qint64(cond.H) * bytesPerLine(imageFormat, cond.W) : 0);
}

void Analyzed2DRes::clear()
{
    freeImage();
    MapData::clear();
    imgValid = false;
}

void Analyzed2DRes::resetToRegion(const AnalyzeCond &ac)
{
    freeImage();
    MapData::resetToRegion(ac);
    imgValid = false;
}

void Analyzed2DRes::genImg()
{
    freeImage();
    if (!shownValues()) {
        imgValid = false;
        return;
    }
    // The range comes first, as the zero colour below is scaled by it. These copies are what later
    // drawing uses, so moving the colour bar's handles does not alter a picture already generated.
    activeRange(shownLo, shownHi);
    shownProc = showProc;
    // One consistent copy of the handles for the whole picture, in the map's own format.
    shownMapping = currentColorMapping();
    shownMapping.format = imageFormat;
    if (classTable.isEmpty()) {
        // The place of the value 0 within the range, used for pixels without a cell: for a range
        // of -1 to 3 it is 0.25.
        shownMapping.colorOf((0.0 - shownLo) / (shownHi - shownLo), zeroColour);
    } else {
        // Class colours are written as three bytes per pixel, so the format is switched before any
        // buffer is sized. Pixels without a cell become black.
        imageFormat = HotFormat;
        shownMapping.format = HotFormat;
        std::memset(zeroColour, 0, sizeof(zeroColour));
    }
    liveImage = true;
    imgValid = true;
}

// Writes one pixel and returns the place just after it, so that callers can go on from there.
// Without classes, a value that is not finite gets the colour of the range's lower end.
uchar *Analyzed2DRes::colourOfValue(double v, uchar *out) const
{
    if (classTable.isEmpty())
        return shownMapping.colorOf(std::isfinite(v) ? (v - shownLo) / (shownHi - shownLo) : 0.0, out);
    // The value is an index into the table with its fraction dropped, so 2.7 picks entry 2.
    // Negative values, values past the end and NaN, which fails both comparisons, get the left-out
    // colour.
    const QColor c = (v >= 0 && v < classTable.size()) ? classTable.at(int(v)) : leftOutColour();
    out[0] = uchar(c.red()), out[1] = uchar(c.green()), out[2] = uchar(c.blue());
    return out + 3;
}

void Analyzed2DRes::setClassColours(const QVector<QColor> &table)
{
    classTable = table;
}

void Analyzed2DRes::drawLegend(QPainter *p, const QVector<QColor> &colours, const QStringList &texts)
{
    QVector<int> shown;
    // Only entries with a text get a row, but their original index is kept, because it also
    // selects the colour.
    for (int i = 0; i < texts.size(); ++i) {
        if (!texts.at(i).isEmpty())
            shown.append(i);
    }
    if (shown.isEmpty())
        return;
    const QFontMetrics fm = p->fontMetrics();
    int width = 0;
    for (int i : qAsConst(shown))
        width = std::max(width, fm.horizontalAdvance(texts.at(i)));
    const int row = fm.height() + 2;
    p->save();
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(255, 255, 255, 210));
    p->drawRect(4, 4, width + 30, row * shown.size() + 6);
    for (int k = 0; k < shown.size(); ++k) {
        const int i = shown.at(k);
        const int y = 7 + k * row;
        p->fillRect(QRect(8, y + (row - 10) / 2, 14, 10), i < colours.size() ? colours.at(i) : leftOutColour());
        p->setPen(Qt::black);
        p->drawText(26, y + fm.ascent(), texts.at(i));
    }
    p->restore();
}

// The buffer must hold count pixels of the current format. Bands call this side by side, so it may
// only read the object's state.
void Analyzed2DRes::colourPixels(int y, const int *xs, int count, uchar *out) const
{
    const int bpp = bytesPerPixel(imageFormat);
    const qint64 rowCell = cellLayout().rowCell(y);
    const double *values = shownProc ? proc : data;
    // A row without cells skips the lookup for each pixel.
    for (int k = 0; k < count; ++k) {
        const qint64 c = rowCell < 0 ? -1 : cellLayout().cellAt(xs[k], y);
        if (c < 0) {
            std::memcpy(out, zeroColour, size_t(bpp));
            out += bpp;
        } else if (liveImage) {
            out = colourOfValue(values[c], out);
        } else {
            std::memcpy(out, &cellColours[size_t(c) * bpp], size_t(bpp));
            out += bpp;
        }
    }
}

QImage Analyzed2DRes::renderPart(const QRect &part) const
{
    if (!imgValid || (liveImage && !(shownProc ? proc : data)))
        return QImage();
    // Parts reaching beyond the map are cut, so the result can be smaller than asked for.
    const QRect r = part & QRect(0, 0, cond.W, cond.H);
    if (r.isEmpty())
        return QImage();
    QImage out(r.size(), QImage::Format(imageFormat));
    if (out.isNull())
        return out;
    std::vector<int> xs(size_t(r.width()));
    for (int k = 0; k < r.width(); ++k)
        xs[size_t(k)] = r.x() + k;
    // The rows through one pointer taken here: scanLine() of the threads would write the image.
    uchar *const bits = out.bits();
    const qint64 bpl = out.bytesPerLine();
    drawInBands(r.width(), r.height(), [&](int j0, int j1) {
        for (int j = j0; j < j1; ++j)
            colourPixels(r.y() + j, xs.data(), r.width(), bits + j * bpl);
    });
    return out;
}

QImage Analyzed2DRes::renderView(const QRectF &view, const QSize &size) const
{
    if (!imgValid || size.isEmpty() || (liveImage && !(shownProc ? proc : data)))
        return QImage();
    QImage out(size, QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    out.fill(Qt::transparent);
    const int bpp = bytesPerPixel(imageFormat);
    // The image columns under the pixels' centres; those off the image are left out.
    std::vector<int> xs, at;
    for (int i = 0; i < size.width(); ++i) {
        // Each target pixel samples the column under its centre: 100 columns shown on 50 pixels
        // give columns 1, 3, 5 and so on. Rounding down before the test matters, as a plain cast
        // would turn -0.5 into column 0.
        const double x = std::floor(view.x() + (i + 0.5) * view.width() / size.width());
        if (x >= 0 && x < cond.W) {
            xs.push_back(int(x));
            at.push_back(i);
        }
    }
    std::vector<uchar> colours(xs.size() * size_t(bpp));
    for (int j = 0; j < size.height() && !xs.empty(); ++j) {
        const double y = std::floor(view.y() + (j + 0.5) * view.height() / size.height());
        // Written as a negation so that NaN is rejected too. Skipped rows stay transparent.
        if (!(y >= 0 && y < cond.H))
            continue;
        colourPixels(int(y), xs.data(), int(xs.size()), colours.data());
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(j));
        for (size_t k = 0; k < xs.size(); ++k) {
            const uchar *c = &colours[k * size_t(bpp)];
            line[at[k]] = bpp == 3 ? qRgb(c[0], c[1], c[2]) : qRgb(c[0], c[0], c[0]);
        }
    }
    return out;
}

// Builds the whole picture on first use and keeps it until freeImage. The pointer still belongs to
// this object, so callers must not hold it across genImg, clear or resetToRegion.
QImage *Analyzed2DRes::img()
{
    if (image || !imgValid)
        return image;
    const int w = cond.W, h = cond.H;
    pixels = newImageBuffer(imageFormat, w, h);
    if (pixels) {
        const int bpl = bytesPerLine(imageFormat, w);
        std::vector<int> xs(static_cast<size_t>(w));
        for (int x = 0; x < w; ++x)
            xs[size_t(x)] = x;
        drawInBands(w, h, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                colourPixels(y, xs.data(), w, pixels + qint64(y) * bpl);
        });
    }
    image = newQImage(imageFormat, pixels, w, h);
    return image;
}

void Analyzed2DRes::updateColorBar()
{
    if (!currentColorBar)
        return;
    double lo, hi;
    barRange(lo, hi);
    currentColorBar->valueMin = lo;
    currentColorBar->valueMax = hi;
    currentColorBar->quantity = shownQuantity();
    currentColorBar->classes = classTable;
    currentColorBar->paintCBar();
}

void Analyzed2DRes::deglitch()
{
    MapData::deglitch();
    if (showProc)
        genImg();
}

void Analyzed2DRes::deglitch2(double limit)
{
    MapData::deglitch2(limit);
    if (showProc)
        genImg();
}

void Analyzed2DRes::selectProcImg(bool f)
{
    // Set before genImg, which reads it to choose the values. The colour bar is not updated here,
    // unlike in the two scale setters.
    showProc = f;
    genImg();
}

void Analyzed2DRes::setFixedScale(bool f)
{
    fixedScale = f;
    genImg();
    updateColorBar();
}

void Analyzed2DRes::setScale(double min, double max)
{
    // The limits are stored in any case but take effect only while fixedScale is set.
    scaleMin = min;
    scaleMax = max;
    genImg();
    updateColorBar();
}

void Analyzed2DRes::copyFrom(const Analyzed2DRes *src)
{
    if (!src || src == this)
        return;
    imgValid = src->imgValid;
    imageFormat = src->imageFormat;
    classTable = src->classTable;
    scaleMin = src->scaleMin;
    scaleMax = src->scaleMax;
    fixedScale = src->fixedScale;
    // Must come before the live flag and kept colours are taken over, as it resets both. The
    // finished picture is not copied; img() builds it again when asked.
    freeImage();
    copyValuesFrom(*src, imgValid);
    if (!imgValid)
        return;
    // The image as the source shows it: what its genImg fixed, coloured alike.
    liveImage = src->liveImage;
    shownMapping = src->shownMapping;
    shownLo = src->shownLo;
    shownHi = src->shownHi;
    shownProc = src->shownProc;
    cellColours = src->cellColours;
    std::memcpy(zeroColour, src->zeroColour, sizeof(zeroColour));
}
