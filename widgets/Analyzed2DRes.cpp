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
#include <cstring>
#include <new>

namespace {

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

double *newValues(qint64 n)
{
    return new (std::nothrow) double[size_t(n)]();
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

void Analyzed2DRes::freeArrays()
{
    delete image;
    image = nullptr;
    delete[] pixels;
    pixels = nullptr;
    delete[] data;
    data = nullptr;
    delete[] proc;
    proc = nullptr;
}

double Analyzed2DRes::dataAt(int x, int y) const
{
    if (!data || !inside(x, y))
        return std::nan("");
    return data[qint64(y) * cond.W + x];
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
        proc = newValues(qint64(cond.W) * cond.H);
        if (!proc)
            logFailure() << "Can't allocate map" << name << cond.W << "x" << cond.H;
    }
    return proc;
}

qint64 Analyzed2DRes::bytesFor(const AnalyzeCond &ac) const
{
    if (ac.W <= 0 || ac.H <= 0)
        return 0;
    return qint64(ac.W) * ac.H * qint64(sizeof(double)) + qint64(ac.H) * bytesPerLine(imageFormat, ac.W);
}

qint64 Analyzed2DRes::bytesHeld() const
{
    const qint64 values = qint64(cond.W) * cond.H * qint64(sizeof(double));
    return (data ? values : 0) + (proc ? values : 0) + (pixels ? qint64(cond.H) * bytesPerLine(imageFormat, cond.W) : 0);
}

void Analyzed2DRes::clear()
{
    cond.reset();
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
    const qint64 n = qint64(cond.W) * cond.H;
    if (cond.W > 0 && cond.H > 0) {
        data = newValues(n);
        if (!data) {
            logFailure() << "Can't allocate map" << name << cond.W << "x" << cond.H;
            freeArrays();
        }
    }
    imgValid = false;
}

void Analyzed2DRes::genImg()
{
    delete image;
    image = nullptr;
    delete[] pixels;
    pixels = nullptr;
    const double *shown = shownValues();
    if (!shown) {
        imgValid = false;
        return;
    }
    const int w = cond.W, h = cond.H;
    pixels = newImageBuffer(imageFormat, w, h);
    if (pixels) {
        double lo, hi;
        activeRange(lo, hi);
        // One consistent copy of the handles for the whole picture.
        const ColorMapping mapping = currentColorMapping();
        const int bpl = bytesPerLine(imageFormat, w);
        for (int y = 0; y < h; ++y) {
            uchar *out = pixels + qint64(y) * bpl;
            const double *row = shown + qint64(y) * w;
            for (int x = 0; x < w; ++x)
                out = mapping.colorOf(std::isfinite(row[x]) ? (row[x] - lo) / (hi - lo) : 0.0, out);
        }
    }
    image = newQImage(imageFormat, pixels, w, h);
    imgValid = true;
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
        for (qint64 i = 0; i < pixelCount; ++i)
            out[i] = exportValue(values[i], lo, hi);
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
        const double v = inside(walk.cx, walk.cy) ? values[qint64(walk.cy) * cond.W + walk.cx] : std::nan("");
        out[valuesWritten++] = exportValue(v, lo, hi);
    } while (walk.next());
    return out;
}

void Analyzed2DRes::deglitch()
{
    if (!data || !ensureProc())
        return;
    const int dx = cond.dx, dy = cond.dy;
    auto procAt = [this](int x, int y) { return inside(x, y) ? proc[qint64(y) * cond.W + x] : std::nan(""); };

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
        c.fillBlock(proc, e);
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
        c.fillBlock(proc, u);
    } while (c.next());

    if (showProc)
        genImg();
}

void Analyzed2DRes::deglitch2(double limit)
{
    if (!data || !ensureProc())
        return;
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
        c.fillBlock(proc, out);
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
    std::memcpy(data, proc, size_t(qint64(cond.W) * cond.H) * sizeof(double));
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
    if (!imgValid)
        return;
    const int w = cond.W, h = cond.H;
    const qint64 n = qint64(w) * h;
    if (src->data && n > 0) {
        data = newValues(n);
        if (data)
            std::memcpy(data, src->data, size_t(n) * sizeof(double));
    }
    if (src->pixels) {
        pixels = newImageBuffer(imageFormat, w, h);
        if (pixels)
            std::memcpy(pixels, src->pixels, size_t(qint64(h) * bytesPerLine(imageFormat, w)));
    }
    // A copy stands on its own: its processed copy is made now, as the source's or all 0.
    if ((src->proc || src->data) && n > 0) {
        proc = newValues(n);
        if (proc && src->proc)
            std::memcpy(proc, src->proc, size_t(n) * sizeof(double));
    }
    image = newQImage(imageFormat, pixels, w, h);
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
