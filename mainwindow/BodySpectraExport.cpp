// Per-pixel spectra export: the file of every block's spectrum over the analysed region, in
// its three forms, and the header and block walk that they share.
#include "mainwindow/Body.h"

#include "app/Log.h"
#include "app/SafeWrite.h"
#include "mainwindow/BodySpectraText.h"

#include <QDebug>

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

// The buffer goes to the file once it is this large, so memory stays flat for any region.
constexpr int flushAt = 1 << 20;

// The file being written, whole or not at all (SafeWrite): a failed or stopped export leaves
// the old file as it was.
struct SpectraFile
{
    explicit SpectraFile(const QString &name)
        : name(name)
        , out(name)
    {
    }
    QString name;
    SafeWrite out;
    QByteArray buf;

    bool open() { return out.open(QIODevice::Text); }
    bool flush()
    {
        const bool ok = out.device().write(buf) == buf.size();
        buf.resize(0); // keeps the reserved room (clear() would give it back)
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

struct RawXafsBlock : Body::SpectraBlockWriter
{
    void append(const Bin &b, QByteArray &line) const override
    {
        line.append(' ');
        appendReal(line, b.shift);
        const Spectrum s = b.source->at(b.cx, b.cy, b.bx, b.by);
        appendPairs(line, s, s);
    }
};

struct RawBlock : Body::SpectraBlockWriter
{
    void append(const Bin &b, QByteArray &line) const override
    {
        const Spectrum s = b.source->rawAt(b.cx, b.cy, b.bx, b.by);
        appendPairs(line, s, s);
    }
};

struct NormalizedBlock : Body::SpectraBlockWriter
{
    explicit NormalizedBlock(Body::BinNormalizer n) : normalize(std::move(n)) {}
    Body::BinNormalizer normalize;

    void append(const Bin &b, QByteArray &line) const override
    {
        line.append(' ');
        appendReal(line, b.shift);
        const XafsSpectrum x = normalize(b.source->at(b.cx, b.cy, b.bx, b.by), b.shift);
        // (μ − post) / (post − pre): about −1 below the edge, about 0 above it.
        appendPairs(line, x, x.postBaseDoubleNormalized);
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
    QByteArray &buf = file->buf;
    buf.reserve(flushAt + (1 << 16));
    buf.append(formatLine).append('\n');
    appendHeaderLine(buf, "# X-Range (x0, x1), steps : ", ac.x0, ac.x1);
    buf.append(' ');
    appendInt(buf, nx);
    buf.append('\n');
    appendHeaderLine(buf, "# Y-Range (y0, y1), steps : ", ac.y0, ac.y1);
    buf.append(' ');
    appendInt(buf, ny);
    buf.append('\n');
    appendHeaderLine(buf, "# Full Width, Height      : ", ac.W, ac.H);
    buf.append('\n');
    appendHeaderLine(buf, "# Bin Half Width, Height  : ", ac.bx, ac.by);
    buf.append('\n');
    appendHeaderLine(buf, "# Step dX, dY             : ", ac.dx, ac.dy);
    buf.append('\n');
    buf.append("# End of Header\n");

    struct Record
    {
        QByteArray line;
    };
    const BinSpectrumSource source = passSource();
    const int bx = ac.bx, by = ac.by;
    RunEngine::Pass<Record> pass;
    pass.region = ac;
    pass.makeKernel = [=] {
        return [=](const RunBin &b, Record &r) {
            // The row's line goes before the bin's own lines, as in a walk one bin at a time.
            if (b.newRow)
                debugLine(rowDebugLine("Save Xafs Spectra : Progress", rowProgress(ac, b.cy)));
            r.line.resize(0);
            appendInt(r.line, b.cx);
            r.line.append(' ');
            appendInt(r.line, b.cy);
            block->append({&source, b.cx, b.cy, bx, by, source.shift.at(b.cx, b.cy)}, r.line);
            r.line.append('\n');
        };
    };
    pass.record = [this, file](const RunBin &, Record &r) {
        file->buf.append(r.line);
        if (file->buf.size() >= flushAt && !file->flush()) {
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
