#include "analysis/MapData.h"

#include "app/Log.h"
#include "app/MemoryBudget.h"
#include "app/SafeWrite.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTextStream>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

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

// The values follow a header that says how they were had and how many bytes that took.
struct ValuesHeader
{
    size_t bytes;
    bool mapped;
};
constexpr size_t headerBytes = 64; // keeps the values as aligned as the memory under them

// Arrays from this size on are mapped from the system as zero pages of their own: the
// allocator would hand a freed large array's room out again and clear it first, so that a
// reset before a run would clear every map at once and make all of them resident.
constexpr size_t mappedFrom = size_t(1) << 16;

// n values of 0, from zeroed memory that the system hands out page by page as values are
// written: the maps of a run that get no value (the rows of references not in use) cost no
// memory, and making them costs no time. Freed with releaseValues.
double *newValues(qint64 n)
{
    if (n <= 0 || quint64(n) > (std::numeric_limits<size_t>::max() - headerBytes) / sizeof(double))
        return nullptr;
    const size_t bytes = headerBytes + size_t(n) * sizeof(double);
    void *memory = nullptr;
    bool mapped = false;
#ifdef Q_OS_LINUX
    if (bytes >= mappedFrom) {
        memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return nullptr;
        mapped = true;
    }
#endif
    if (!memory)
        memory = std::calloc(1, bytes);
    if (!memory)
        return nullptr;
    auto *header = static_cast<ValuesHeader *>(memory);
    header->bytes = bytes;
    header->mapped = mapped;
    return reinterpret_cast<double *>(static_cast<char *>(memory) + headerBytes);
}

void releaseValues(double *values)
{
    if (!values)
        return;
    void *memory = reinterpret_cast<char *>(values) - headerBytes;
#ifdef Q_OS_LINUX
    const ValuesHeader *header = static_cast<const ValuesHeader *>(memory);
    if (header->mapped) {
        ::munmap(memory, header->bytes);
        return;
    }
#endif
    std::free(memory);
}

// A copy of n values of src, null without src or memory.
double *copyOfValues(const double *src, qint64 n)
{
    double *values = src ? newValues(n) : nullptr;
    if (values)
        std::memcpy(values, src, size_t(n) * sizeof(double));
    return values;
}

} // namespace

MapData::MapData(const QString &mapName)
    : name(mapName)
{
}

MapData::~MapData()
{
    freeValues();
}

void MapData::freeValues()
{
    releaseValues(data);
    data = nullptr;
    releaseValues(proc);
    proc = nullptr;
}

double MapData::valueAt(int x, int y, bool processed) const
{
    const double *values = processed ? proc : data;
    if (!values || !inside(x, y))
        return std::nan("");
    const qint64 c = cells.cellAt(x, y);
    return c < 0 ? 0.0 : values[c];
}

void MapData::writeBlock(int ix, int iy, int xw, int yw, double t)
{
    if (!data)
        return;
    const qint64 cell = cells.cellOfBin(ix, iy, xw, yw);
    if (cell >= 0) {
        valuesChanging(data);
        data[cell] = t;
        return;
    }
    AnalyzeCond block = cond;
    block.cx = ix, block.cy = iy;
    block.bx = qAbs(xw), block.by = qAbs(yw);
    // A block that covers no pixel of the image changes nothing.
    if (qMax(0, ix - block.bx) > qMin(cond.W - 1, ix + block.bx)
        || qMax(0, iy - block.by) > qMin(cond.H - 1, iy + block.by))
        return;
    valuesChanging(data);
    // A block that is none of the region's bins needs a value per pixel.
    if (!cells.perPixel && !spreadToPixels())
        return;
    block.fillBlock(data, t);
}

void MapData::fillBin(double *values, const AnalyzeCond &c, double v)
{
    if (cells.perPixel) {
        c.fillBlock(values, v);
        return;
    }
    const qint64 cell = cells.cellOfBin(c.cx, c.cy, c.bx, c.by);
    if (cell >= 0)
        values[cell] = v;
}

bool MapData::spreadToPixels()
{
    const MapCells pixelCells = MapCells::forPixels(cond.W, cond.H);
    const qint64 n = pixelCells.count();
    const bool withProc = proc != nullptr;
    const qint64 bytes = n * qint64(sizeof(double)) * (withProc ? 2 : 1) + n * keptBytesPerCell();
    if (!MemoryBudget::enoughFor(bytes, name))
        return false;
    double *spreadData = newValues(n);
    double *spreadProc = withProc ? newValues(n) : nullptr;
    if (!spreadData || (withProc && !spreadProc)) {
        releaseValues(spreadData);
        releaseValues(spreadProc);
        reportNoRoom();
        return false;
    }
    cells.forEachPixel([&](qint64 i, qint64 c) {
        if (c < 0)
            return;
        spreadData[i] = data[c];
        if (withProc)
            spreadProc[i] = proc[c];
    });
    spreadKept(pixelCells);
    freeValues();
    data = spreadData;
    proc = spreadProc;
    cells = pixelCells;
    return true;
}

void MapData::shownRange(double &lo, double &hi) const
{
    if (showProc) {
        lo = procMin, hi = procMax;
    } else {
        lo = dataMin, hi = dataMax;
    }
}

double *MapData::ensureProc()
{
    if (!proc && data) {
        proc = newValues(cells.count());
        if (!proc)
            reportNoRoom();
    }
    return proc;
}

qint64 MapData::bytesFor(const AnalyzeCond &ac) const
{
    if (ac.W <= 0 || ac.H <= 0)
        return 0;
    return MapCells::forRegion(ac).count() * qint64(sizeof(double));
}

qint64 MapData::bytesHeld() const
{
    const qint64 values = cells.count() * qint64(sizeof(double));
    return (data ? values : 0) + (proc ? values : 0);
}

void MapData::clear()
{
    cond.reset();
    cells = MapCells();
    dataMin = 1e300;
    dataMax = -1e300;
    procMin = 0;
    procMax = 1.0;
    freeValues();
}

void MapData::resetToRegion(const AnalyzeCond &ac)
{
    procMin = 0;
    procMax = 1.0;
    cond = ac;
    dataMin = 1e300;
    dataMax = -1e300;
    freeValues();
    cells = MapCells::forRegion(cond);
    if (cond.W > 0 && cond.H > 0) {
        data = newValues(cells.count());
        if (!data)
            reportNoRoom();
    }
}

quint16 *MapData::tiffDataForSave(bool fixed, double sMin, double sMax, bool asAnalyzed)
{
    double lo = sMin, hi = sMax;
    if (!fixed)
        shownRange(lo, hi);
    const double *values = shownValues();
    if (!values)
        return nullptr;
    const qint64 pixelCount = qint64(cond.W) * cond.H;
    if (!asAnalyzed) {
        if (!MemoryBudget::enoughFor(pixelCount * qint64(sizeof(quint16)), name))
            return nullptr;
        quint16 *out = new quint16[size_t(pixelCount)];
        cells.forEachPixel([&](qint64 i, qint64 c) { out[i] = exportValue(c < 0 ? 0.0 : values[c], lo, hi); });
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

template <class Step>
void MapData::walkBins(const char *line, Step step) const
{
    AnalyzeCond c = cond;
    c.begin();
    do {
        if (c.newRow)
            qDebug() << line << c.cy;
        step(c);
    } while (c.next());
}

template <class Value>
void MapData::fillProcessed(Value value)
{
    procMin = 1e300;
    procMax = -1e300;
    walkBins("deglitch 2", [&](const AnalyzeCond &c) {
        const double u = value(c);
        takeIn(u, procMin, procMax);
        fillBin(proc, c, u);
    });
}

void MapData::deglitch()
{
    if (!data || !ensureProc())
        return;
    const int dx = cond.dx, dy = cond.dy;
    valuesChanging(proc);

    // e: the bin's second difference along the rows and the columns, where both neighbours
    // are inside.
    double sum = 0;
    int count = 0;
    walkBins("deglitch", [&](const AnalyzeCond &c) {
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
    });

    const double threshold = count > 0 ? sum / count * deglitchF : 0;
    const double range = dataMax - dataMin;
    fillProcessed([&](const AnalyzeCond &c) {
        const double v = dataAt(c.cx, c.cy);
        if (!(valueAt(c.cx, c.cy, true) > threshold
              && (v < dataMin + deglitchR * range || v > dataMax - deglitchR * range)))
            return v;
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
        return n > 0 ? s / n : v;
    });
}

void MapData::deglitch2(double limit)
{
    if (!data || !ensureProc())
        return;
    valuesChanging(proc);
    double sum = 0;
    int count = 0;
    walkBins("deglitch2", [&](const AnalyzeCond &c) {
        const double v = dataAt(c.cx, c.cy);
        if (std::fabs(v) < limit) {
            sum += v;
            ++count;
        }
    });
    const double mean = count > 0 ? sum / count : 0;

    static const int offsets[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
    fillProcessed([&](const AnalyzeCond &c) {
        const double v = dataAt(c.cx, c.cy);
        if (!(std::fabs(v - mean) > limit))
            return v;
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
        return n > 0 ? s / n : 0.0;
    });
}

void MapData::setDeglitchConds(double f, double r)
{
    deglitchF = f;
    deglitchR = r;
}

void MapData::copyProc2Data()
{
    if (!data || !ensureProc())
        return;
    valuesChanging(data);
    std::memcpy(data, proc, size_t(cells.count()) * sizeof(double));
    dataMin = procMin;
    dataMax = procMax;
}

void MapData::copyValuesFrom(const MapData &src, bool withValues)
{
    number = src.number;
    name = src.name;
    cond = src.cond;
    valuesWritten = src.valuesWritten;
    dataMin = src.dataMin;
    dataMax = src.dataMax;
    procMin = src.procMin;
    procMax = src.procMax;
    deglitchF = src.deglitchF;
    deglitchR = src.deglitchR;
    showProc = src.showProc;
    freeValues();
    cells = src.cells;
    const qint64 n = cells.count();
    if (!withValues || n <= 0)
        return;
    data = copyOfValues(src.data, n);
    if (src.proc)
        proc = copyOfValues(src.proc, n);
    else if (src.data)
        proc = newValues(n);
}

bool MapData::saveAsText(const QFileInfo &fi, bool comma, bool xyz)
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

bool MapData::saveAsText(const QFileInfo &fi, bool asAnalyzed, bool comma, bool xyz)
{
    Q_UNUSED(asAnalyzed);
    return saveAsText(fi, comma, xyz);
}

void MapData::writeText(QIODevice &device, bool comma, bool xyz)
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

void MapData::reportNoRoom() const
{
    logFailure(QCoreApplication::translate("Failure", "Can't allocate map %1 %2 x %3")
                   .arg(debugText(name), QString::number(cond.W), QString::number(cond.H)));
}

bool mapsFitInMemory(const QVector<MapData *> &maps, const AnalyzeCond &ac, const QString &what)
{
    qint64 needed = 0, held = 0;
    for (const MapData *map : maps) {
        if (!map)
            continue;
        needed += map->bytesFor(ac);
        held += map->bytesHeld();
    }
    return MemoryBudget::enoughFor(needed, what, held);
}
