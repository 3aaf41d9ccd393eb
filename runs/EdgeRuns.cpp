// The edge and white-line run: the pass over the region, its maps, its table and its entry of
// the results file.
#include "runs/EdgeRuns.h"

#include "analysis/MapData.h"
#include "analysis/ResultsH5.h"
#include "app/Log.h"
#include "app/SafeWrite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <cmath>
#include <limits>
#include <vector>

namespace {
// The context is spelled out because a free function has no tr() of its own; it has to match the
// context in the translation files.
QString edgeText(const char *text)
{
    return QCoreApplication::translate("EdgeFeatures", text);
}

QString csvNumber(double v)
{
    // 17 significant digits let a double be read back exactly. A value that is not finite becomes
    // an empty cell.
    return std::isfinite(v) ? QString::number(v, 'g', 17) : QString();
}
} // namespace

// What every bin of a run reads, taken on the main thread as it starts, and the result it fills.
struct EdgeRuns::Run
{
    AnalyzeCond region;
    BinSpectrumSource source;
    BinRecipe recipe;
    EdgeFeaturePlan plan;
    // Filled by the record callback and handed to `last` when the pass finishes; if the pass is
    // stopped it goes away with the Run.
    std::unique_ptr<Result> result;
    QElapsedTimer clock;
};

// The list must stay in the order of the map enumeration, as the index picks the name. The names
// serve as table headings and as map names in the results entry; an index out of range gives an
// empty string.
QString EdgeRuns::mapName(int map)
{
    static const char *const names[MapCount]
        = {"white_line_energy", "white_line_height", "edge_half_jump", "edge_half_white_line",
           "edge_derivative",   "edge_area",         "jump",           "status"};
    return map >= 0 && map < MapCount ? QString::fromLatin1(names[map]) : QString();
}

// The heights, the jump and the status carry no unit and give an empty string.
QString EdgeRuns::mapUnit(int map)
{
    switch (map) {
    case WhiteLineEnergy:
    case EdgeHalfJump:
    case EdgeHalfWhiteLine:
    case EdgeDerivative:
    case EdgeArea:
        return QStringLiteral("eV");
    default:
        return QString();
    }
}

double EdgeRuns::mapValue(const EdgeFeatures &f, int map)
{
    switch (map) {
    case WhiteLineEnergy:
        return f.whiteLineEnergy;
    case WhiteLineHeight:
        return f.whiteLineHeight;
    case EdgeHalfJump:
        return f.edgeHalfJump;
    case EdgeHalfWhiteLine:
        return f.edgeHalfWhiteLine;
    case EdgeDerivative:
        return f.edgeDerivative;
    case EdgeArea:
        return f.edgeArea;
    case Jump:
        return f.jump;
    default:
        // Status is returned as a double so that it can be stored in a map like the others; any
        // other index lands here too.
        return double(f.status);
    }
}

// NaN marks a window bound as not chosen; resolvedSettings() recognises it and puts in a value
// around the suggested edge.
EdgeFeatureSettings EdgeRuns::unsetWindows()
{
    EdgeFeatureSettings s;
    s.edgeFrom = s.edgeTo = s.lineFrom = s.lineTo = std::numeric_limits<double>::quiet_NaN();
    return s;
}

EdgeFeatureSettings EdgeRuns::resolvedSettings() const
{
    const EdgeFeatureSettings around = EdgeFeatureSettings::around(hooks.suggestedEdge ? hooks.suggestedEdge() : 0);
    // Works on a copy, so `next` keeps its unset bounds and follows the suggested edge again at
    // the next run. Each bound is filled separately: if only edgeFrom was chosen, it stays and the
    // other three are taken from `around`.
    EdgeFeatureSettings s = next;
    for (auto field : {&EdgeFeatureSettings::edgeFrom, &EdgeFeatureSettings::edgeTo, &EdgeFeatureSettings::lineFrom,
                       &EdgeFeatureSettings::lineTo})
        if (std::isnan(s.*field))
            s.*field = around.*field;
    return s;
}

EdgeRuns::EdgeRuns(Hooks runHooks)
    : hooks(std::move(runHooks))
{
}

EdgeRuns::~EdgeRuns() = default;

// Returns false so that start() can report, notify and leave in one statement. `last` is not
// touched, so the maps of an earlier run stay readable.
bool EdgeRuns::refuse(const QString &why)
{
    logFailure(why);
    if (hooks.ended)
        hooks.ended(false);
    return false;
}

// All refusals come before startPass, so a run that cannot start leaves the pass under way alone.
bool EdgeRuns::start()
{
    AnalyzeCond region;
    if (!hooks.region || !hooks.region(region))
        return refuse(edgeText("Edge and white line: the run needs I1 images"));
    if (region.x1 <= region.x0 || region.y1 <= region.y0 || region.W <= 0 || region.H <= 0)
        return refuse(edgeText("Edge and white line: the region holds no bins"));
    auto run = std::make_shared<Run>();
    run->region = region;
    run->region.begin();
    run->source = hooks.source();
    run->source.shift = BinSpectrumSource::ShiftMap(); // an energy-shift map is not applied
    run->recipe = hooks.recipe();
    QVector<double> energies;
    // The energies keep the order of the I1 images; the kernel pairs them with the spectrum's
    // points by index.
    for (const TiffData *image : run->source.i1)
        energies.append(image->energy);
    const EdgeFeatureSettings taken = resolvedSettings();
    run->plan = planEdgeFeatures(energies, taken);
    if (!run->plan.problem.isEmpty())
        return refuse(run->plan.problem);

    auto &r = run->result;
    r = std::make_unique<Result>();
    r->settings = taken;
    r->region = run->region;
    const RunRegion bins(run->region);
    // Sized for all bins before the pass starts, so that recording a bin is a plain write at its
    // index.
    r->bins.resize(size_t(bins.count()));
    r->x.resize(int(bins.count()));
    r->y.resize(int(bins.count()));
    for (int m = 0; m < MapCount; ++m) {
        r->maps[size_t(m)] = std::make_unique<MapData>(mapName(m));
        r->maps[size_t(m)]->resetToRegion(run->region);
    }

    RunEngine::Pass<Record> pass;
    pass.region = run->region;
    pass.mostBinsAhead = 1 << 20;
    // The kernels share the Run as const: they can read it but not change it, and their share
    // keeps it alive while they exist.
    const std::shared_ptr<const Run> in = run;
    // Each kernel made here owns its `mu` buffer, which is reused from bin to bin without being
    // shared between kernels; writing to the captured buffer is why the lambda is mutable.
    pass.makeKernel = [in] {
        return [in, mu = std::vector<double>()](const RunBin &b, Record &rec) mutable {
            const int bx = in->region.bx, by = in->region.by;
            const XafsSpectrum s
                = in->recipe.spectrum(in->source.at(b.cx, b.cy, bx, by), QStringLiteral("Body-EWL"), 0.0);
            const QVector<QPointF> &points = s.preBaseDoubleNormalized.points;
            const int n = in->plan.energies.size();
            // Values are copied only if there is one point for each energy. With 200 energies and
            // a spectrum of 0 or 199 points, edgeFeatures receives 200 NaNs instead of values set
            // against the wrong energies.
            mu.assign(size_t(n), std::numeric_limits<double>::quiet_NaN());
            if (points.size() == n)
                for (int i = 0; i < n; ++i)
                    mu[size_t(i)] = points[i].y();
            edgeFeatures(in->plan, mu.data(), s.dMut, s.pre.rms, rec);
        };
    };
    // The callbacks take a plain pointer; ownership rests with the kernel factory's share and with
    // `underWay`.
    Run *raw = run.get();
    pass.record = [raw](const RunBin &b, Record &rec) {
        Result &res = *raw->result;
        const int i = int(b.index);
        res.bins[size_t(i)] = rec;
        res.x[i] = b.cx;
        res.y[i] = b.cy;
        // A bin with both flags counts as left out only, so the two counts never overlap.
        if (rec.status & EdgeStatus::NotFinite)
            ++res.leftOut;
        else if (rec.status & EdgeStatus::Masked)
            ++res.masked;
        for (int m = 0; m < MapCount; ++m)
            res.maps[size_t(m)]->setData(b.cx, b.cy, raw->region.bx, raw->region.by, mapValue(rec, m));
    };
    pass.finished = [this, raw] {
        // `underWay` is released only if it still refers to this run. Moving it into `done` keeps
        // the Run alive to the end of the callback, even if the ended hook starts another run.
        const std::shared_ptr<Run> done = underWay.get() == raw ? std::move(underWay) : nullptr;
        // Until this point featuresAt(), saveTable() and addEntry() answer from the previous
        // finished run; from here on, from this one.
        last = std::move(raw->result);
        const double seconds = raw->clock.elapsed() / 1000.0;
        qDebug().noquote() << edgeText("Edge and white line: %1 bins in %2 s, %3 left out (a value that is not "
                                       "finite), %4 masked")
                                  .arg(last->bins.size())
                                  .arg(QString::number(seconds, 'f', seconds < 1 ? 2 : 1))
                                  .arg(last->leftOut)
                                  .arg(last->masked);
        // Called last, so the hook already finds the new result in place.
        if (hooks.ended)
            hooks.ended(true);
    };
    // The partial result is dropped and `last` keeps the previous finished run.
    pass.stopped = [this, raw] {
        if (underWay.get() == raw)
            underWay.reset();
        if (hooks.stopped)
            hooks.stopped();
    };
    run->clock.start();
    hooks.startPass(std::move(pass)); // stops the pass under way first
    // Set after startPass, so that a pass being stopped still finds its own run in `underWay` and
    // clears it.
    underWay = run;
    return true;
}

bool EdgeRuns::featuresAt(int x, int y, EdgeFeatures &out) const
{
    if (!last)
        return false;
    const RunRegion bins(last->region);
    const AnalyzeCond &ac = last->region;
    // Rounds to the nearest bin centre. With firstX = 10 and dx = 3, x = 14 gives 4 / 3 ≈ 1.33,
    // hence column 1, centred on 13.
    const int column = int(std::lround(double(x - bins.firstX) / bins.dx));
    const int row = int(std::lround(double(y - bins.firstY) / bins.dy));
    if (column < 0 || column >= bins.columns || row < 0 || row >= bins.rows)
        return false;
    // Bins are numbered row by row: with 10 columns, row 2 and column 3 make index 23.
    const RunBin b = bins.bin(qint64(row) * bins.columns + column);
    // Where the step exceeds the bin's width, pixels between bins belong to none. With bx = 1 and
    // centres at 10 and 15, x = 12 rounds to the bin at 10 but lies 2 away, so there is no answer.
    if (std::abs(x - b.cx) > ac.bx || std::abs(y - b.cy) > ac.by)
        return false;
    out = last->bins.at(size_t(b.index));
    return true;
}

bool EdgeRuns::saveTable(const QString &file) const
{
    if (!last) {
        logFailure(edgeText("No edge and white-line maps to save in %1").arg(file));
        return false;
    }
    const Result &r = *last;
    return writeFileSafely(file, QIODevice::Text, [&](QIODevice &device, QString *) {
        QTextStream out(&device);
        out << "x,y";
        for (int m = 0; m < MapCount; ++m)
            out << ',' << mapName(m);
        out << '\n';
        for (int i = 0; i < int(r.bins.size()); ++i) {
            const EdgeFeatures &f = r.bins.at(size_t(i));
            out << r.x.at(i) << ',' << r.y.at(i);
            // Stops before Status, which is written after the loop as an integer. This matches the
            // heading only as long as Status is the last map.
            for (int m = 0; m < Status; ++m)
                out << ',' << csvNumber(mapValue(f, m));
            out << ',' << f.status << '\n';
        }
        // The stream buffers its output, so a failed write may show in its status only after the
        // flush.
        out.flush();
        return out.status() == QTextStream::Ok;
    });
}

// Without a finished run the entry is left unchanged and false is returned.
bool EdgeRuns::addEntry(ResultsEntry &e) const
{
    if (!last)
        return false;
    const Result &r = *last;
    e.addRegion(r.region);
    for (int m = 0; m < MapCount; ++m)
        e.addMap(mapName(m), *r.maps[size_t(m)]);
    // These are the windows the run worked with, unset bounds already filled in, and not the
    // settings chosen for the next run.
    e.attributes.append({QStringLiteral("edge_window_start_eV"), r.settings.edgeFrom});
    e.attributes.append({QStringLiteral("edge_window_end_eV"), r.settings.edgeTo});
    e.attributes.append({QStringLiteral("white_line_window_start_eV"), r.settings.lineFrom});
    e.attributes.append({QStringLiteral("white_line_window_end_eV"), r.settings.lineTo});
    e.attributes.append({QStringLiteral("white_line_method"), whiteLineMethodName(r.settings.method)});
    e.attributes.append({QStringLiteral("mask_threshold"), r.settings.threshold});
    e.attributes.append({QStringLiteral("left_out_bins"), r.leftOut});
    e.attributes.append({QStringLiteral("masked_bins"), r.masked});
    return true;
}
