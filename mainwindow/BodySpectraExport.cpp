// Per-pixel spectra export: the file of every block's spectrum over the analysed region, in
// its three forms, and the header and block walk that they share.
#include "mainwindow/Body.h"

#include "app/Log.h"
#include "app/SafeWrite.h"
#include "mainwindow/BodySpectraText.h"

#include <QDebug>

#include <cstring>
#include <memory>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

using namespace SpectraText;

namespace {
void appendHeaderLine(QByteArray &out, const char *key, int a, int b)
{
    out.append(key);
    appendInt(out, a);
    out.append(' ');
    appendInt(out, b);
}

// What the file has been handed since its last write goes to it once it is this large, so
// memory stays flat for any region; a failed write is noticed there.
constexpr qint64 flushAt = 1 << 20;

// One bin's line, where a pool thread wrote it.
struct LineRecord
{
    std::shared_ptr<const TextChunk> chunk;
    int offset = 0;
    int size = 0;
};

// The file being written, whole or not at all (SafeWrite): a failed or stopped export leaves
// the old file as it was. The lines stay in the chunks they were written into; the file keeps
// the pieces of them not written yet (neighbouring lines of a chunk as one piece) and writes
// them, in order, once they make flushAt bytes.
struct SpectraFile
{
    explicit SpectraFile(const QString &name)
        : name(name)
        , out(name)
    {
    }
    QString name;
    SafeWrite out;
    std::vector<LineRecord> pieces;
    qint64 pending = 0; // bytes in pieces

    bool open() { return out.open(QIODevice::Text); }
    // Takes the line over (its record no longer holds its chunk).
    void add(LineRecord &&line)
    {
        pending += line.size;
        if (!pieces.empty()) {
            LineRecord &last = pieces.back();
            if (last.chunk == line.chunk && last.offset + last.size == line.offset) {
                last.size += line.size;
                line.chunk.reset();
                return;
            }
        }
        pieces.push_back(std::move(line));
    }
    // Adds the line and writes what the file holds once it reaches flushAt; false when a
    // write failed.
    bool addLine(LineRecord &&line)
    {
        add(std::move(line));
        return pending < flushAt || flush();
    }
    bool flush()
    {
        bool ok = true;
        for (const LineRecord &p : pieces) {
            if (out.device().write(p.chunk->bytes.get() + p.offset, p.size) != p.size) {
                ok = false;
                break;
            }
        }
        pieces.clear(); // the chunks go back to be written into again
        pending = 0;
        startDiskWrites();
        return ok;
    }
    // Has the system start writing what was handed over to the disk, without waiting: the
    // disk works while the bins are computed, and the sync of the commit (which waits for the
    // whole file) has only the last part left. Nothing changes in what is written.
    void startDiskWrites()
    {
#ifdef Q_OS_LINUX
        const int fd = out.device().handle();
        if (fd >= 0)
            ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); // not a file (a pipe): nothing to do
#endif
    }
    bool commit() { return flush() && out.commit(); }
    void discard() { out.cancel(); }
    void reportFailure() { reportWriteFailure(name, out.errorString()); }
};

// Writes " shift" (when there is one) and the pairs of s (values from `values`) after what the
// line holds.
void putShiftAndPairs(Line &line, const double *shift, const Spectrum &s, const Spectrum &values)
{
    char *p = line.room(1 + maxRealChars + pairsRoom(s.points.size()));
    if (shift) {
        *p++ = ' ';
        p = putReal(p, *shift);
    }
    line.wrote(putPairs(p, s, values));
}

struct RawXafsBlock : Body::SpectraBlockWriter
{
    void append(const Bin &b, Line &line) const override
    {
        const Spectrum s = b.source->at(b.cx, b.cy, b.bx, b.by);
        putShiftAndPairs(line, &b.shift, s, s);
    }
};

struct RawBlock : Body::SpectraBlockWriter
{
    void append(const Bin &b, Line &line) const override
    {
        const Spectrum s = b.source->rawAt(b.cx, b.cy, b.bx, b.by);
        putShiftAndPairs(line, nullptr, s, s);
    }
};

struct NormalizedBlock : Body::SpectraBlockWriter
{
    explicit NormalizedBlock(Body::BinNormalizer n) : normalize(std::move(n)) {}
    Body::BinNormalizer normalize;

    void append(const Bin &b, Line &line) const override
    {
        const XafsSpectrum x = normalize(b.source->at(b.cx, b.cy, b.bx, b.by), b.shift);
        // (μ − post) / (post − pre): about −1 below the edge, about 0 above it.
        putShiftAndPairs(line, &b.shift, x, x.postBaseDoubleNormalized);
    }
};
} // namespace

bool Body::saveEachSpectrumWith(const QString &fname, const char *formatLine,
                                std::shared_ptr<const SpectraBlockWriter> block)
{
    AnalyzeCond ac;
    if (!fillAnalyzeCond(ac))
        return false;
    // A pass under way would be stopped by the export's own; it goes before the file opens.
    stopPassBeforeDataChange();
    const auto file = std::make_shared<SpectraFile>(withDefaultSuffix(fname, QStringLiteral("dat")));
    if (!file->open()) {
        reportOpenFailure(file->name, file->out.errorString());
        return false;
    }
    const int nx = (ac.x1 - ac.x0 - ac.bx - 1) / ac.dx + 1;
    const int ny = (ac.y1 - ac.y0 - ac.by - 1) / ac.dy + 1;
    QByteArray header;
    header.append(formatLine).append('\n');
    appendHeaderLine(header, "# X-Range (x0, x1), steps : ", ac.x0, ac.x1);
    header.append(' ');
    appendInt(header, nx);
    header.append('\n');
    appendHeaderLine(header, "# Y-Range (y0, y1), steps : ", ac.y0, ac.y1);
    header.append(' ');
    appendInt(header, ny);
    header.append('\n');
    appendHeaderLine(header, "# Full Width, Height      : ", ac.W, ac.H);
    header.append('\n');
    appendHeaderLine(header, "# Bin Half Width, Height  : ", ac.bx, ac.by);
    header.append('\n');
    appendHeaderLine(header, "# Step dX, dY             : ", ac.dx, ac.dy);
    header.append('\n');
    header.append("# End of Header\n");
    const auto chunks = std::make_shared<TextChunks>();
    {
        const std::shared_ptr<TextChunk> first = chunks->take(header.size());
        std::memcpy(first->bytes.get(), header.constData(), size_t(header.size()));
        file->add({first, 0, int(header.size())});
    }

    const BinSpectrumSource source = passSource();
    const int bx = ac.bx, by = ac.by;
    RunEngine::Pass<LineRecord> pass;
    pass.region = ac;
    pass.makeKernel = [=] {
        return [=, line = std::make_shared<Line>(chunks)](const RunBin &b, LineRecord &r) {
            // The row's line goes before the bin's own lines, as in a walk one bin at a time.
            if (b.newRow)
                debugLine(rowDebugLine("Save Xafs Spectra : Progress", rowProgress(ac, b.cy)));
            line->begin();
            char *p = line->room(2 * maxIntChars + 1);
            p = putInt(p, b.cx);
            *p++ = ' ';
            line->wrote(putInt(p, b.cy));
            block->append({&source, b.cx, b.cy, bx, by, source.shift.at(b.cx, b.cy)}, *line);
            p = line->room(1);
            *p++ = '\n';
            line->wrote(p);
            r.chunk = line->where();
            r.offset = line->offset();
            r.size = line->size();
        };
    };
    pass.record = [this, file](const RunBin &, LineRecord &r) {
        if (!file->addLine(std::move(r))) {
            file->reportFailure();
            runEngine.stop();
        }
    };
    pass.finished = [file] {
        if (!file->commit())
            file->reportFailure();
    };
    pass.stopped = [file] { file->discard(); };
    startHoldingPass(std::move(pass));
    return true;
}

void Body::saveEachSpectrum(QString fname)
{
    if (ui.SaveAsNormalizedXAFS->isChecked())
        saveEachNormalizedXafsSpectrum(fname);
    if (ui.SaveAsRawXAFS->isChecked())
        saveEachRawXafsSpectrum(fname);
    if (ui.SaveAsRaw->isChecked())
        saveEachRawSpectrum(fname);
}

void Body::saveEachRawXafsSpectrum(QString fname)
{
    saveEachSpectrumWith(fname, "# Sorbentine Save Raw Xafs Spectra 1.0", std::make_shared<RawXafsBlock>());
}

void Body::saveEachRawSpectrum(QString fname)
{
    saveEachSpectrumWith(fname, "# Sorbentine Save Raw Spectra 1.0", std::make_shared<RawBlock>());
}

void Body::saveEachNormalizedWith(const QString &fname, BinNormalizer normalize)
{
    saveEachSpectrumWith(fname, "# Sorbentine Save Normalized Xafs Spectra 1.0",
                         std::make_shared<NormalizedBlock>(std::move(normalize)));
}
