#include "widgets/Analyzed2DRes.h"

#include "app/Log.h"
#include "app/MemoryBudget.h"
#include "app/SafeWrite.h"
#include "widgets/ColorBar.h"
#include "widgets/ColorMapping.h"
#include "widgets/ColorTables.h"

#include <QDebug>
#include <QTextStream>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// A map whose values could not be given memory.
void reportNoRoom(const QString &name, const AnalyzeCond &cond)
{
    logFailure(QCoreApplication::translate("Failure", "Can't allocate map %1 %2 x %3")
                   .arg(debugText(name), QString::number(cond.W), QString::number(cond.H)));
}

// One value of the 16-bit export: clamped to [lo, hi] (lo first, then hi) and scaled to
// 0 .. 65535, truncated. A value that is not finite and a range of zero width give 0.
quint16 exportValue(double v, double lo, double hi)
{
    const double width = hi - lo;
    if (width == 0 || !std::isfinite(v))
        return 0;
    if (v < lo)
        v = lo;
    if (v > hi)
        v = hi;
    const double f = (v - lo) / width;
    if (!(f > 0))
        return 0;
    if (f >= 1)
        return 65535;
    return quint16(int(f * 65535));
}

void takeIn(double v, double &lo, double &hi)
{
    if (v < lo)
        lo = v;
    if (v > hi)
        hi = v;
}

// n values of 0, from zeroed memory that the system hands out page by page as values are
// written: the maps of a run that get no value (the rows of references not in use) cost no
// memory. Freed with freeValues.
double *newValues(qint64 n)
{
    return n > 0 ? static_cast<double *>(std::calloc(size_t(n), sizeof(double))) : nullptr;
}

void freeValues(double *values)
{
    std::free(values);
}

} // namespace

Analyzed2DRes::Analyzed2DRes(const QString &mapName)
    : name(mapName)
{
}

Analyzed2DRes::~Analyzed2DRes()
{
    freeArrays();
}

void Analyzed2DRes::freeImage()
{
    delete image;
    image = nullptr;
    delete[] pixels;
    pixels = nullptr;
    liveImage = false;
    std::vector<uchar>().swap(cellColours);
}

void Analyzed2DRes::freeArrays()
{
    freeImage();
    freeValues(data);
    data = nullptr;
    freeValues(proc);
    proc = nullptr;
}

double Analyzed2DRes::valueAt(int x, int y, bool processed) const
{
    const double *values = processed ? proc : data;
    if (!values || !inside(x, y))
        return std::nan("");
    const qint64 c = cells.cellAt(x, y);
    return c < 0 ? 0.0 : values[c];
}

void Analyzed2DRes::writeBlock(int ix, int iy, int xw, int yw, double t)
{
    if (!data)
        return;
    const qint64 cell = cells.cellOfBin(ix, iy, xw, yw);
    if (cell >= 0) {
        keepImageBefore(data);
        data[cell] = t;
        return;
    }
    AnalyzeCond block = cond;
    block.cx = ix, block.cy = iy;
    block.bx = qAbs(xw), block.by = qAbs(yw);
    // A block that covers no pixel of the image changes nothing.
    if (qMax(0, ix - block.bx) > qMin(cond.W - 1, ix + block.bx) || qMax(0, iy - block.by) > qMin(cond.H - 1, iy + block.by))
        return;
    keepImageBefore(data);
    // A block that is none of the region's bins needs a value per pixel.
    if (!cells.perPixel && !spreadToPixels())
        return;
    block.fillBlock(data, t);
}

void Analyzed2DRes::fillBin(double *values, const AnalyzeCond &c, double v)
{
    if (cells.perPixel) {
        c.fillBlock(values, v);
        return;
    }
    const qint64 cell = cells.cellOfBin(c.cx, c.cy, c.bx, c.by);
    if (cell >= 0)
        values[cell] = v;
}

void Analyzed2DRes::keepImageBefore(const double *values)
{
    if (!liveImage || !values || values != (shownProc ? proc : data))
        return;
    const int bpp = bytesPerPixel(imageFormat);
    std::vector<uchar> colours;
    try {
        colours.resize(size_t(cells.count()) * size_t(bpp));
    } catch (const std::bad_alloc &) {
        reportNoRoom(name, cond);
        return;
    }
    uchar *out = colours.data();
    for (qint64 i = 0; i < cells.count(); ++i)
        out = shownMapping.colorOf(std::isfinite(values[i]) ? (values[i] - shownLo) / (shownHi - shownLo) : 0.0, out);
    cellColours.swap(colours);
    liveImage = false;
}

bool Analyzed2DRes::spreadToPixels()
{
    const MapCells pixelCells = MapCells::forPixels(cond.W, cond.H);
    const qint64 n = pixelCells.count();
    const bool withProc = proc != nullptr;
    const bool withColours = !cellColours.empty();
    const int bpp = bytesPerPixel(imageFormat);
    const qint64 bytes = n * qint64(sizeof(double)) * (withProc ? 2 : 1) + (withColours ? n * bpp : 0);
    if (!MemoryBudget::enoughFor(bytes, name))
        return false;
    double *spreadData = newValues(n);
    double *spreadProc = withProc ? newValues(n) : nullptr;
    std::vector<uchar> colours;
    if (withColours && spreadData)
        colours.resize(size_t(n) * size_t(bpp));
    if (!spreadData || (withProc && !spreadProc)) {
        freeValues(spreadData);
        freeValues(spreadProc);
        reportNoRoom(name, cond);
        return false;
    }
    const std::vector<qint64> columns = cells.columnCells();
    for (int y = 0; y < cond.H; ++y) {
        const qint64 rowCell = cells.rowCell(y);
        for (int x = 0; x < cond.W; ++x) {
            const qint64 c = rowCell < 0 || columns[size_t(x)] < 0 ? -1 : rowCell + columns[size_t(x)];
            const qint64 i = qint64(y) * cond.W + x;
            if (c < 0) {
                if (withColours)
                    std::memcpy(&colours[size_t(i) * bpp], zeroColour, size_t(bpp));
                continue;
            }
            spreadData[i] = data[c];
            if (withProc)
                spreadProc[i] = proc[c];
            if (withColours)
                std::memcpy(&colours[size_t(i) * bpp], &cellColours[size_t(c) * bpp], size_t(bpp));
        }
    }
    freeValues(data);
    freeValues(proc);
    data = spreadData;
    proc = spreadProc;
    cellColours.swap(colours);
    cells = pixelCells;
    return true;
}

void Analyzed2DRes::activeRange(double &lo, double &hi) const
{
    if (fixedScale) {
        lo = scaleMin, hi = scaleMax;
    } else if (showProc) {
        lo = procMin, hi = procMax;
    } else {
        lo = dataMin, hi = dataMax;
    }
}

double *Analyzed2DRes::ensureProc()
{
    if (!proc && data) {
        proc = newValues(cells.count());
        if (!proc)
            reportNoRoom(name, cond);
    }
    return proc;
}

qint64 Analyzed2DRes::bytesFor(const AnalyzeCond &ac) const
{
    if (ac.W <= 0 || ac.H <= 0)
        return 0;
    return MapCells::forRegion(ac).count() * qint64(sizeof(double));
}

qint64 Analyzed2DRes::bytesHeld() const
{
    const qint64 values = cells.count() * qint64(sizeof(double));
    return (data ? values : 0) + (proc ? values : 0) + qint64(cellColours.size())
        + (pixels ? qint64(cond.H) * bytesPerLine(imageFormat, cond.W) : 0);
}

void Analyzed2DRes::clear()
{
    cond.reset();
    cells = MapCells();
    dataMin = 1e300;
    dataMax = -1e300;
    procMin = 0;
    procMax = 1.0;
    freeArrays();
    imgValid = false;
}

void Analyzed2DRes::resetToRegion(const AnalyzeCond &ac)
{
    procMin = 0;
    procMax = 1.0;
    cond = ac;
    dataMin = 1e300;
    dataMax = -1e300;
    freeArrays();
    cells = MapCells::forRegion(cond);
    const qint64 n = cells.count();
    if (cond.W > 0 && cond.H > 0) {
        data = newValues(n);
        if (!data) {
            reportNoRoom(name, cond);
            freeArrays();
        }
    }
    imgValid = false;
}

void Analyzed2DRes::genImg()
{
    freeImage();
    if (!shownValues()) {
        imgValid = false;
        return;
    }
    activeRange(shownLo, shownHi);
    shownProc = showProc;
    // One consistent copy of the handles for the whole picture, in the map's own format.
    shownMapping = currentColorMapping();
    shownMapping.format = imageFormat;
    shownMapping.colorOf((0.0 - shownLo) / (shownHi - shownLo), zeroColour);
    liveImage = true;
    imgValid = true;
}

void Analyzed2DRes::colourPixels(int y, const int *xs, int count, uchar *out) const
{
    const int bpp = bytesPerPixel(imageFormat);
    const qint64 rowCell = cells.rowCell(y);
    const double *values = shownProc ? proc : data;
    for (int k = 0; k < count; ++k) {
        const qint64 c = rowCell < 0 ? -1 : cells.cellAt(xs[k], y);
        if (c < 0) {
            std::memcpy(out, zeroColour, size_t(bpp));
            out += bpp;
        } else if (liveImage) {
            const double v = values[c];
            out = shownMapping.colorOf(std::isfinite(v) ? (v - shownLo) / (shownHi - shownLo) : 0.0, out);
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
    const QRect r = part & QRect(0, 0, cond.W, cond.H);
    if (r.isEmpty())
        return QImage();
    QImage out(r.size(), QImage::Format(imageFormat));
    if (out.isNull())
        return out;
    std::vector<int> xs(size_t(r.width()));
    for (int k = 0; k < r.width(); ++k)
        xs[size_t(k)] = r.x() + k;
    for (int j = 0; j < r.height(); ++j)
        colourPixels(r.y() + j, xs.data(), r.width(), out.scanLine(j));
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
        const double x = std::floor(view.x() + (i + 0.5) * view.width() / size.width());
        if (x >= 0 && x < cond.W) {
            xs.push_back(int(x));
            at.push_back(i);
        }
    }
    std::vector<uchar> colours(xs.size() * size_t(bpp));
    for (int j = 0; j < size.height() && !xs.empty(); ++j) {
        const double y = std::floor(view.y() + (j + 0.5) * view.height() / size.height());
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
        for (int y = 0; y < h; ++y)
            colourPixels(y, xs.data(), w, pixels + qint64(y) * bpl);
    }
    image = newQImage(imageFormat, pixels, w, h);
    return image;
}

void Analyzed2DRes::updateColorBar()
{
    if (!currentColorBar)
        return;
    double lo, hi;
    activeRange(lo, hi);
    currentColorBar->valueMin = lo;
    currentColorBar->valueMax = hi;
    currentColorBar->paintCBar();
}

quint16 *Analyzed2DRes::tiffDataForSave(bool fixed, double sMin, double sMax, bool asAnalyzed)
{
    double lo, hi;
    if (fixed) {
        lo = sMin, hi = sMax;
    } else if (showProc) {
        lo = procMin, hi = procMax;
    } else {
        lo = dataMin, hi = dataMax;
    }
    const double *values = shownValues();
    if (!values)
        return nullptr;
    const qint64 pixelCount = qint64(cond.W) * cond.H;
    if (!asAnalyzed) {
        if (!MemoryBudget::enoughFor(pixelCount * qint64(sizeof(quint16)), name))
            return nullptr;
        quint16 *out = new quint16[size_t(pixelCount)];
        const std::vector<qint64> columns = cells.columnCells();
        quint16 *o = out;
        for (int y = 0; y < cond.H; ++y) {
            const qint64 rowCell = cells.rowCell(y);
            for (int x = 0; x < cond.W; ++x) {
                const qint64 c = rowCell < 0 || columns[size_t(x)] < 0 ? -1 : rowCell + columns[size_t(x)];
                *o++ = exportValue(c < 0 ? 0.0 : values[c], lo, hi);
            }
        }
        valuesWritten = int(pixelCount);
        return out;
    }
    // One value per block. A region reaching past the image can hold more blocks than pixels,
    // and the caller reads one value per block, so the array is sized for both.
    AnalyzeCond walk = cond;
    qint64 blocks = 0;
    walk.begin();
    do
        ++blocks;
    while (walk.next());
    if (!MemoryBudget::enoughFor(qMax(pixelCount, blocks) * qint64(sizeof(quint16)), name))
        return nullptr;
    quint16 *out = new quint16[size_t(qMax(pixelCount, blocks))]();
    valuesWritten = 0;
    walk.begin();
    do {
        out[valuesWritten++] = exportValue(valueAt(walk.cx, walk.cy, values == proc), lo, hi);
    } while (walk.next());
    return out;
}

void Analyzed2DRes::deglitch()
{
    if (!data || !ensureProc())
        return;
    const int dx = cond.dx, dy = cond.dy;
    auto procAt = [this](int x, int y) { return valueAt(x, y, true); };
    keepImageBefore(proc);

    AnalyzeCond c = cond;
    double sum = 0;
    int count = 0;
    c.begin();
    do {
        if (c.newRow)
            qDebug() << "deglitch" << c.cy;
        const double v = dataAt(c.cx, c.cy);
        const bool h = inside(c.cx - dx, c.cy) && inside(c.cx + dx, c.cy);
        const bool vert = inside(c.cx, c.cy - dy) && inside(c.cx, c.cy + dy);
        const double eH = h ? std::fabs(2 * v - dataAt(c.cx - dx, c.cy) - dataAt(c.cx + dx, c.cy)) : 0;
        const double eV = vert ? std::fabs(2 * v - dataAt(c.cx, c.cy - dy) - dataAt(c.cx, c.cy + dy)) : 0;
        const double e = (h && vert) ? (eH + eV) / 2 : h ? eH : vert ? eV : 0;
        fillBin(proc, c, e);
        // A bin without a result must not make the threshold NaN for the whole map.
        if (std::isfinite(e)) {
            sum += e;
            ++count;
        }
    } while (c.next());

    const double threshold = count > 0 ? sum / count * deglitchF : 0;
    const double range = dataMax - dataMin;
    procMin = 1e300;
    procMax = -1e300;
    c.begin();
    do {
        if (c.newRow)
            qDebug() << "deglitch 2" << c.cy;
        const double v = dataAt(c.cx, c.cy);
        double u = v;
        if (procAt(c.cx, c.cy) > threshold
            && (u < dataMin + deglitchR * range || u > dataMax - deglitchR * range)) {
            const int nx[4] = {c.cx - dx, c.cx + dx, c.cx, c.cx};
            const int ny[4] = {c.cy, c.cy, c.cy - dy, c.cy + dy};
            double s = 0;
            int n = 0;
            for (int k = 0; k < 4; ++k) {
                const double w = dataAt(nx[k], ny[k]);
                if (std::isfinite(w)) {
                    s += w;
                    ++n;
                }
            }
            if (n > 0)
                u = s / n;
        }
        takeIn(u, procMin, procMax);
        fillBin(proc, c, u);
    } while (c.next());

    if (showProc)
        genImg();
}

void Analyzed2DRes::deglitch2(double limit)
{
    if (!data || !ensureProc())
        return;
    keepImageBefore(proc);
    AnalyzeCond c = cond;
    double sum = 0;
    int count = 0;
    c.begin();
    do {
        if (c.newRow)
            qDebug() << "deglitch2" << c.cy;
        const double v = dataAt(c.cx, c.cy);
        if (std::fabs(v) < limit) {
            sum += v;
            ++count;
        }
    } while (c.next());
    const double mean = count > 0 ? sum / count : 0;

    procMin = 1e300;
    procMax = -1e300;
    static const int offsets[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
    c.begin();
    do {
        if (c.newRow)
            qDebug() << "deglitch 2" << c.cy;
        const double v = dataAt(c.cx, c.cy);
        double out = v;
        if (std::fabs(v - mean) > limit) {
            double s = 0;
            int n = 0;
            for (const auto &o : offsets) {
                const int x = c.cx + cond.dx * o[0], y = c.cy + cond.dy * o[1];
                if (!inside(x, y))
                    continue;
                const double w = dataAt(x, y);
                if (std::fabs(w - mean) < limit) {
                    s += w;
                    ++n;
                }
            }
            out = n > 0 ? s / n : 0;
        }
        takeIn(out, procMin, procMax);
        fillBin(proc, c, out);
    } while (c.next());

    if (showProc)
        genImg();
}

void Analyzed2DRes::setDeglitchConds(double f, double r)
{
    deglitchF = f;
    deglitchR = r;
}

void Analyzed2DRes::selectProcImg(bool f)
{
    showProc = f;
    genImg();
}

void Analyzed2DRes::copyProc2Data()
{
    if (!data || !ensureProc())
        return;
    keepImageBefore(data);
    std::memcpy(data, proc, size_t(cells.count()) * sizeof(double));
    dataMin = procMin;
    dataMax = procMax;
}

void Analyzed2DRes::setFixedScale(bool f)
{
    fixedScale = f;
    genImg();
    updateColorBar();
}

void Analyzed2DRes::setScale(double min, double max)
{
    scaleMin = min;
    scaleMax = max;
    genImg();
    updateColorBar();
}

void Analyzed2DRes::copyFrom(const Analyzed2DRes *src)
{
    if (!src || src == this)
        return;
    number = src->number;
    name = src->name;
    cond = src->cond;
    imgValid = src->imgValid;
    imageFormat = src->imageFormat;
    valuesWritten = src->valuesWritten;
    dataMin = src->dataMin;
    dataMax = src->dataMax;
    scaleMin = src->scaleMin;
    scaleMax = src->scaleMax;
    fixedScale = src->fixedScale;
    procMin = src->procMin;
    procMax = src->procMax;
    deglitchF = src->deglitchF;
    deglitchR = src->deglitchR;
    showProc = src->showProc;
    freeArrays();
    cells = src->cells;
    if (!imgValid)
        return;
    const qint64 n = cells.count();
    if (src->data && n > 0) {
        data = newValues(n);
        if (data)
            std::memcpy(data, src->data, size_t(n) * sizeof(double));
    }
    // A copy stands on its own: its processed copy is made now, as the source's or all 0.
    if ((src->proc || src->data) && n > 0) {
        proc = newValues(n);
        if (proc && src->proc)
            std::memcpy(proc, src->proc, size_t(n) * sizeof(double));
    }
    // The image as the source shows it: what its genImg fixed, coloured alike.
    liveImage = src->liveImage;
    shownMapping = src->shownMapping;
    shownLo = src->shownLo;
    shownHi = src->shownHi;
    shownProc = src->shownProc;
    cellColours = src->cellColours;
    std::memcpy(zeroColour, src->zeroColour, sizeof(zeroColour));
}

bool Analyzed2DRes::saveAsText(const QFileInfo &fi, bool comma, bool xyz)
{
    SafeWrite f(fi.filePath());
    if (!f.open(QIODevice::Text)) {
        reportOpenFailure(fi.filePath(), f.errorString());
        return false;
    }
    // A map without data leaves an empty file.
    if (data)
        writeText(f.device(), comma, xyz);
    if (!f.commit()) {
        reportWriteFailure(fi.filePath(), f.errorString());
        return false;
    }
    return true;
}

void Analyzed2DRes::writeText(QIODevice &device, bool comma, bool xyz)
{
    QTextStream out(&device);
    const QString sep = comma ? QStringLiteral(",") : QStringLiteral(" ");
    const QString line = comma ? QStringLiteral("%1,%2,%3\n") : QStringLiteral("%1 %2 %3\n");
    cond.begin();
    do {
        const double v = dataAt(cond.cx, cond.cy);
        const QString value = QString::number(std::isfinite(v) ? v : 0.0, 'g', 6);
        if (xyz) {
            out << line.arg(cond.cx).arg(cond.cy).arg(value);
        } else {
            if (cond.newRow)
                out << "\n";
            else
                out << sep;
            out << value;
        }
    } while (cond.next());
    if (!xyz)
        out << "\n";
}

bool Analyzed2DRes::saveAsText(const QFileInfo &fi, bool asAnalyzed, bool comma, bool xyz)
{
    Q_UNUSED(asAnalyzed);
    return saveAsText(fi, comma, xyz);
}

bool mapsFitInMemory(const QVector<Analyzed2DRes *> &maps, const AnalyzeCond &ac, const QString &what)
{
    qint64 needed = 0, held = 0;
    for (const Analyzed2DRes *map : maps) {
        if (!map)
            continue;
        needed += map->bytesFor(ac);
        held += map->bytesHeld();
    }
    return MemoryBudget::enoughFor(needed, what, held);
}
