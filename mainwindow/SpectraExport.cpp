// The per-pixel spectra export: the file, its header and the pass over the blocks.
#include "mainwindow/SpectraExport.h"

#include "analysis/SpectraText.h"
#include "app/Log.h"
#include "app/SafeWrite.h"

#include <QFileInfo>

#include <cstring>
#include <memory>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

using namespace SpectraText;

namespace {
// What the file has been handed since its last write goes to it once it is this large, so
// memory stays flat for any region; a failed write is noticed there.
constexpr qint64 flushAt = 1 << 20;

using LineRecord = SpectraExport::Record;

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
    bool commit()
    {
        return flush() && out.commit();
    }
    void discard()
    {
        out.cancel();
    }
    void reportFailure()
    {
        reportWriteFailure(name, out.errorString());
    }
};

// Writes the line of the block centred on (cx, cy) in the form of the export.
void putBlock(const SpectraExport::Input &in, int cx, int cy, Line &line)
{
    const int bx = in.region.bx, by = in.region.by;
    const double shift = in.source.shift.at(cx, cy);
    switch (in.form) {
    case SpectraExport::Form::Normalized: {
        const XafsSpectrum x = in.recipe.spectrum(in.source.at(cx, cy, bx, by), QStringLiteral("Body-SaveEach"), shift);
        // (μ − post) / (post − pre): about −1 below the edge, about 0 above it.
        putBlockLine(line, cx, cy, &shift, x, x.postBaseDoubleNormalized);
        break;
    }
    case SpectraExport::Form::RawXafs: {
        const Spectrum s = in.source.at(cx, cy, bx, by);
        putBlockLine(line, cx, cy, &shift, s, s);
        break;
    }
    case SpectraExport::Form::Raw: {
        const Spectrum s = in.source.rawAt(cx, cy, bx, by);
        putBlockLine(line, cx, cy, nullptr, s, s);
        break;
    }
    }
}
} // namespace

SpectraExport::SpectraExport(Hooks hooks)
    : hooks(std::move(hooks))
{
}

const char *SpectraExport::formatLine(Form form)
{
    switch (form) {
    case Form::Normalized:
        return "# Sorbentine Save Normalized Xafs Spectra 1.0";
    case Form::RawXafs:
        return "# Sorbentine Save Raw Xafs Spectra 1.0";
    case Form::Raw:
        break;
    }
    return "# Sorbentine Save Raw Spectra 1.0";
}

void SpectraExport::saveChecked(const QString &fname, Checked forms)
{
    if (forms.normalized)
        save(fname, Form::Normalized);
    if (forms.rawXafs)
        save(fname, Form::RawXafs);
    if (forms.raw)
        save(fname, Form::Raw);
}

bool SpectraExport::save(const QString &fname, Form form)
{
    Input in;
    in.form = form;
    // The normalised form takes the form's recipe before the region, as its slot always did.
    if (form == Form::Normalized)
        in.recipe = hooks.recipe();
    if (!hooks.region(in.region))
        return false;
    // A pass under way would be stopped by the export's own; it goes before the file opens.
    hooks.stopPass();
    const auto file = std::make_shared<SpectraFile>(withDefaultSuffix(fname, QStringLiteral("dat")));
    if (!file->open()) {
        reportOpenFailure(file->name, file->out.errorString());
        return false;
    }
    const QByteArray header = headerText(formatLine(form), in.region);
    const auto chunks = std::make_shared<TextChunks>();
    {
        const std::shared_ptr<TextChunk> first = chunks->take(header.size());
        std::memcpy(first->bytes.get(), header.constData(), size_t(header.size()));
        file->add({first, 0, int(header.size())});
    }

    in.source = hooks.source();
    const std::function<QString(double)> progressLine = hooks.progressLine;
    RunEngine::Pass<Record> pass;
    pass.region = in.region;
    pass.makeKernel = [in, chunks, progressLine] {
        return [in, progressLine, line = std::make_shared<Line>(chunks)](const RunBin &b, Record &r) {
            // The row's line goes before the bin's own lines, as in a walk one bin at a time.
            if (b.newRow)
                debugLine(progressLine(rowProgress(in.region, b.cy)));
            putBlock(in, b.cx, b.cy, *line);
            r.chunk = line->where();
            r.offset = line->offset();
            r.size = line->size();
        };
    };
    pass.record = [stop = hooks.stopPass, file](const RunBin &, Record &r) {
        if (!file->addLine(std::move(r))) {
            file->reportFailure();
            stop();
        }
    };
    pass.finished = [file, logSaved = hooks.logSaved] {
        if (!file->commit())
            file->reportFailure();
        else if (logSaved)
            logSaved({QFileInfo(file->name).fileName()});
    };
    pass.stopped = [file] { file->discard(); };
    hooks.startHoldingPass(std::move(pass));
    return true;
}
