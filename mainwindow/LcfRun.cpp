// The 2D LCF / MLCF run: the bins fitted on the run engine's pool threads from values read once
// at the start, the answers filed into the maps in region order on the main thread, the result
// images, the run's results-file entry and its weights table.
#include "mainwindow/LcfRun.h"

#include "analysis/LCFFit.h"
#include "analysis/MapData.h"
#include "analysis/ResultsH5.h"
#include "analysis/SubsetFits.h"
#include "app/Log.h"
#include "app/SafeWrite.h"
#include "runs/BinFastPath.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// The constraint as the results file and the weights table name it.
QString constraintName(LCFConstraint c)
{
    switch (c) {
    case LCFConstraint::NonNegative:
        return QStringLiteral("non-negative");
    case LCFConstraint::SumToOne:
        return QStringLiteral("non-negative, summing to one");
    case LCFConstraint::None:
        break;
    }
    return QStringLiteral("none");
}

// The window's texts keep the window's translation context.
QString windowText(const char *text)
{
    return QCoreApplication::translate("Body", text);
}

using BinInput = MapRunFrame::BinInput;
} // namespace

// A bin's answer. Of a fit of up to inlineRows references its lists are held in the record
// itself (`count` values), so that the pool threads allocate nothing for a bin; `result` then
// holds the rest and empty lists. Of a larger fit, and of a best-subset bin, `result` holds all
// (count is −1).
struct LcfRun::Bin
{
    static constexpr int inlineRows = 4;
    LCFResult result;
    int count = -1;
    int rows[inlineRows] = {};
    double coef[inlineRows] = {};
    double amount[inlineRows] = {};
    quint32 subset = 0; // a best-subset run's subset (SubsetFits' number)

    static void copyAllButLists(const LCFResult &from, LCFResult &to)
    {
        to.request = from.request;
        to.status = from.status;
        to.Z = from.Z;
        to.rFactor = from.rFactor;
        to.reducedChi2 = from.reducedChi2;
    }
    // Takes a fit's answer: its lists into the record when they fit, else the whole answer.
    void take(const LCFResult &r)
    {
        const int n = r.rows.size();
        if (n > inlineRows || r.coef.size() != n || r.amount.size() != n) {
            result = r;
            count = -1;
            return;
        }
        copyAllButLists(r, result);
        result.rows.clear();
        result.coef.clear();
        result.amount.clear();
        count = n;
        std::copy(r.rows.cbegin(), r.rows.cend(), rows);
        std::copy(r.coef.cbegin(), r.coef.cend(), coef);
        std::copy(r.amount.cbegin(), r.amount.cend(), amount);
    }
    // The answer as a fit gave it.
    void answerInto(LCFResult &r) const
    {
        if (count < 0) {
            r = result;
            return;
        }
        copyAllButLists(result, r);
        r.rows.resize(count);
        r.coef.resize(count);
        r.amount.resize(count);
        std::copy(rows, rows + count, r.rows.begin());
        std::copy(coef, coef + count, r.coef.begin());
        std::copy(amount, amount + count, r.amount.begin());
    }
};

// Everything the bins of a run read, and the settings it was made with for the results file.
struct LcfRun::Snapshot
{
    BinInput input;
    LCFFit fit;
    BinFastPath fast; // the common bins' way to the same result
    bool mlcf = false;
    double fitStart = 0, fitEnd = 0; // eV, as entered
    LCFRefSnapshots references;
    QVector<double> energies;
    std::shared_ptr<const ResultsInputs> inputs; // the stack the run read
    LCFConstraint constraint = LCFConstraint::None;
    bool bestSubset = false;
    SubsetFits subsets; // a best-subset run's fits
    // The squared R-factor and reduced χ² maps are filled (a constrained or best-subset run).
    bool statistics() const { return constraint != LCFConstraint::None || bestSubset; }
    Bin last; // of the last bin recorded
    quint32 lastFittedSubset = 0; // the subset of lastFitted, in a best-subset run
    quint64 subsetsSeen = 0; // bit s set when a bin's best subset was s (at most 6 references)
    qint64 lastFitted = -1; // the last bin recorded whose fit ran: the panel shows its curve
};

// The rows' maps kind by kind, then the panel's own: the residual map, and the goodness of fit
// of a constrained run or the subsets' map of a best-subset one.
struct LcfRun::Maps
{
    QVector<MapData *> rows;
    QVector<MapData *> panel;
    int rowCount = 0;
};

LcfRun::LcfRun(MapRunFrame &runFrame, Hooks runHooks, QObject *parent)
    : QObject(parent)
    , frame(runFrame)
    , hooks(std::move(runHooks))
{
}

// A run fits what the panel's mode selected when it began: another mode ends it with what it
// has recorded so far.
void LcfRun::modeChanged()
{
    frame.endByMode(*this, hooks.modeChosen());
}

// A reference row's maps go with the row: the last run's list no longer holds them, and its
// references are those of the rows that stay, under their new numbers.
void LcfRun::referenceRowRemoving(int row)
{
    if (running())
        stop();
    mapList.clear();
    if (!last)
        return;
    // No pass reads the run any more: the panel refuses the removal while one goes on.
    LCFRefSnapshots kept;
    for (LCFRefSnapshot r : qAsConst(last->references)) {
        if (r.row == row)
            continue;
        if (r.row > row)
            --r.row;
        kept.append(r);
    }
    last->references = kept;
}

LcfRun::~LcfRun()
{
    frame.release(*this);
}

LcfRun::Maps LcfRun::runMaps(const PanelMaps &p) const
{
    Maps m;
    m.rowCount = p.rows.size();
    for (int k = 0; k < p.kinds; ++k)
        for (const QVector<MapData *> &row : p.rows)
            m.rows.append(row[k]);
    m.panel = {p.residual};
    const LCFSettings settings = hooks.settings();
    if (settings.constraint != LCFConstraint::None || settings.bestSubset)
        m.panel << p.rFactor << p.chi2;
    if (settings.bestSubset)
        m.panel << p.subset;
    return m;
}

// Row j of kind k is map j + k · rows, the panel's maps follow.
void LcfRun::prepareMaps(const Maps &maps)
{
    rows = maps.rowCount;
    MapRunFrame::resetMaps(maps.rows + maps.panel, cond);
    // The maps of an earlier run's constraint or subsets are not this run's.
    for (MapData *m : {panel.rFactor, panel.chi2, panel.subset}) {
        if (!maps.panel.contains(m))
            m->clear();
    }
    // The residual map and the statistics are the panel's own.
    mapList = maps.rows;
}

bool LcfRun::bestSubsetRefused() const
{
    if (frame.running() || !hooks.settings().bestSubset)
        return false;
    int used = 0;
    for (const LCFRefSnapshot &r : hooks.references())
        used += r.used ? 1 : 0;
    if (used >= 1 && used <= lcfBestSubsetMaxReferences)
        return false;
    logFailure(windowText("2D best-subset LCF needs 1 to %1 used references").arg(lcfBestSubsetMaxReferences));
    return true;
}

void LcfRun::start()
{
    if (bestSubsetRefused())
        return;
    // A constraint the fit chosen refuses (the panel does not offer it; its box may still hold it).
    if (!frame.running()) {
        const LCFSettings settings = hooks.settings();
        const QString refused = hooks.constraintRefusal(settings);
        if (!refused.isEmpty()) {
            logFailure(windowText("2D MLCF not run: %1").arg(refused));
            return;
        }
    }
    const PanelMaps panelMaps = hooks.maps();
    const Maps maps = runMaps(panelMaps);
    if (!frame.begin(*this, MapRunFrame::RunKind::LCF, cond, hooks.modeChosen(),
                     windowText("2D LCF needs the LCF mode"), maps.panel + maps.rows, windowText("the 2D LCF maps")))
        return;
    panel = panelMaps;
    logWithTime(QStringLiteral("2da 1:"));
    prepareMaps(maps);
    logWithTime(QStringLiteral("2da 2:"));

    // Everything the bins read, once: the form, the stacks, the reference set and the window.
    auto run = std::make_shared<Snapshot>();
    run->input = frame.input(cond);
    run->inputs = run->input.source.resultsInputs();
    const LCFSettings settings = hooks.settings();
    run->mlcf = settings.mlcf;
    run->fitStart = settings.fitStart;
    run->fitEnd = settings.fitEnd;
    run->constraint = settings.constraint;
    run->bestSubset = settings.bestSubset;
    run->references = hooks.references();
    run->fit = LCFFit(run->mlcf, run->references, run->fitStart, run->fitEnd, run->constraint);
    QVector<double> energies;
    energies.reserve(run->input.source.i1.size());
    for (const TiffData *image : qAsConst(run->input.source.i1))
        energies.append(image->energy);
    run->fit.prepareFor(energies);
    if (run->bestSubset) {
        run->subsets = SubsetFits(run->mlcf, run->references, run->fitStart, run->fitEnd, run->constraint,
                                  lcfBestSubsetMaxReferences);
        run->subsets.prepareFor(energies);
    }
    run->energies = energies;
    run->fast = BinFastPath(run->input.source, run->energies, run->input.bx, run->input.by,
                            run->input.recipe.fastPathSettings(), run->fit);
    last = run;
    launchPass(run);
}

void LcfRun::launchPass(const std::shared_ptr<Snapshot> &run)
{
    // A best-subset bin: every subset fitted to the bin's spectrum, the one with the least
    // reduced χ² kept; the used references outside it get weight 0 in the record.
    const auto bestSubsetAt
        = [](const Snapshot &in, const RunBin &bin, BinInput::Gathered &gathered, LCFFit::Scratch &w, Bin &rec) {
              const int k = in.input.gather(bin, gathered, nullptr);
              clearUpperVectorRegisters();
              const XafsSpectrum spectrum = in.input.spectrumFrom(bin, gathered, k);
              clearUpperVectorRegisters();
              const SubsetFit best = in.subsets.best(spectrum, w);
              rec.subset = best.subset;
              rec.count = -1;
              LCFResult &r = rec.result;
              r.status = best.result.status;
              r.Z = best.result.Z;
              r.rFactor = best.result.rFactor;
              r.reducedChi2 = best.result.reducedChi2;
              r.rows.clear();
              r.coef.clear();
              r.amount.clear();
              const double none = best.result.status == LCFResult::Fitted ? 0.0 : std::nan("");
              for (const LCFRefSnapshot &ref : in.references) {
                  if (!ref.used)
                      continue;
                  const int at = best.result.rows.indexOf(ref.row);
                  r.rows.append(ref.row);
                  r.coef.append(at >= 0 ? best.result.coef.at(at) : none);
                  r.amount.append(at >= 0 ? best.result.amount.at(at) : none);
              }
          };

    RunEngine::Pass<Bin> pass;
    pass.makeKernel = [run, bestSubsetAt]() -> RunEngine::Pass<Bin>::Kernel {
        auto scratch = std::make_shared<LCFFit::Scratch>();
        auto curve = std::make_shared<Spectrum>();
        auto gathered = std::make_shared<BinInput::Gathered>();
        auto fast = std::make_shared<BinFastPath::Scratch>();
        // The thread's own answer, written in place bin after bin; the record takes its values.
        auto answer = std::make_shared<LCFResult>();
        return [run, scratch, curve, gathered, fast, answer, bestSubsetAt](const RunBin &bin, Bin &rec) {
            const Snapshot &in = *run; // read only: every pool thread shares it
            const char *failure = nullptr;
            if (in.bestSubset) {
                bestSubsetAt(in, bin, *gathered, *scratch, rec);
                return;
            }
            const int k = in.input.gather(bin, *gathered, in.fast.i0Plan());
            clearUpperVectorRegisters();
            const double shift = in.input.source.shift.at(bin.cx, bin.cy);
            LCFResult &r = *answer;
            r.request = rec.result.request;
            if (!in.fast.fit(in.input.source, in.fit, gathered->sums, k, bin.cx, bin.cy, shift, gathered->first, 0,
                             *fast, *scratch, r, failure)) {
                const XafsSpectrum spectrum = in.input.spectrumFrom(bin, *gathered, k);
                clearUpperVectorRegisters();
                in.fit.fit(spectrum, *scratch, r, *curve, failure);
            }
            rec.take(r);
            if (failure)
                in.fit.logFailure(failure);
        };
    };
    pass.record = [this, run](const RunBin &bin, Bin &rec) {
        frame.reachedBin(cond, bin);
        recordBin(rec);
        if (run->statistics() && rec.result.ranFit()) {
            panel.rFactor->setData(cond.cx, cond.cy, cond.bx, cond.by, rec.result.rFactor);
            panel.chi2->setData(cond.cx, cond.cy, cond.bx, cond.by, rec.result.reducedChi2);
        }
        if (run->bestSubset) {
            panel.subset->setData(cond.cx, cond.cy, cond.bx, cond.by, rec.subset);
            if (rec.subset < 64)
                run->subsetsSeen |= quint64(1) << rec.subset;
        }
        if (rec.result.ranFit()) {
            run->lastFitted = bin.index;
            run->lastFittedSubset = rec.subset;
        }
        // Swapped, not copied: a best-subset record's lists go back to its pool thread unshared,
        // so that its next bin writes them in place instead of allocating anew.
        std::swap(run->last, rec);
    };
    frame.launch(*this, cond, std::move(pass));
}

void LcfRun::stop()
{
    frame.stop();
    logWithTime(QStringLiteral("2da 4:"));
}

// The answer names the row of each of its values; rows added since the run began have no map
// in the run and are passed over.
void LcfRun::recordBin(const Bin &rec)
{
    const AnalyzeCond &ac = cond;
    const int n = rows;
    const LCFResult &r = rec.result;
    const bool held = rec.count >= 0;
    const int values = held ? rec.count : std::min({r.rows.size(), r.coef.size(), r.amount.size()});
    for (int c = 0; c < values; ++c) {
        const int j = held ? rec.rows[c] : r.rows.at(c);
        if (j < 0 || j >= n)
            continue;
        mapList[j]->setData(ac.cx, ac.cy, ac.bx, ac.by, held ? rec.amount[c] : r.amount.at(c));
        mapList[n + j]->setData(ac.cx, ac.cy, ac.bx, ac.by, held ? rec.coef[c] : r.coef.at(c));
    }
    if (r.ranFit())
        panel.residual->setData(ac.cx, ac.cy, ac.bx, ac.by, r.Z);
}

// The panel's fields, its residual and its fitted curve as the latest bin recorded left them.
void LcfRun::showLatestBin()
{
    if (!last)
        return;
    Snapshot &run = *last;
    LCFResult answer;
    run.last.answerInto(answer);
    if (run.lastFitted < 0) {
        hooks.showBin(answer, nullptr);
        return;
    }
    // The curve is built for this one bin again, on this thread: the same computation.
    const RunBin bin = RunRegion(cond).bin(run.lastFitted);
    LCFFit::Scratch w;
    LCFResult r;
    Spectrum curve;
    const char *failure = nullptr;
    QStringList lines; // written already, with the bin's record
    QStringList *&sink = debugSinkOfThisThread();
    sink = &lines;
    const LCFFit *subset = run.bestSubset ? run.subsets.fitOf(run.lastFittedSubset) : nullptr;
    (subset ? *subset : run.fit).fit(run.input.spectrumAt(bin.cx, bin.cy), w, r, curve, failure);
    sink = nullptr;
    const XafsSpectrum fitted = AnalyzeProc::fittedSpectrum(curve, run.fit.isMLCF(), run.input.recipe.fitSuggestion);
    hooks.showBin(answer, &fitted);
}

void LcfRun::showProgress(double percent)
{
    hooks.showProgress(percent);
}

void LcfRun::showMapsOnTheWay()
{
    if (hooks.mapsShownOnTheWay())
        generateImages();
}

void LcfRun::finish()
{
    cond.next(); // past the last bin, as the walk leaves it
    generateImages();
    frame.updateView();
    logWithTime(QStringLiteral("2da 3:"));
    frame.complete(summary());
}

QString LcfRun::summary() const
{
    const qint64 bins = RunRegion(cond).count();
    const PanelMaps p = hooks.maps();
    QStringList maps;
    int used = 0;
    for (int j = 0; j < p.rows.size(); ++j) {
        if (!p.used.value(j))
            continue;
        ++used;
        for (const MapData *m : p.rows.at(j))
            maps << hooks.quantity(*m);
    }
    for (const MapData *m : panelMapsFilled())
        maps << hooks.quantity(*m);
    return tr("LCF run: %1 bins in %2 s, %3 references, maps %4")
        .arg(bins)
        .arg(frame.elapsedText())
        .arg(used)
        .arg(maps.join(QStringLiteral(", ")));
}

QVector<MapData *> LcfRun::panelMapsFilled() const
{
    const PanelMaps p = hooks.maps();
    QVector<MapData *> maps {p.residual};
    if (last && last->statistics())
        maps << p.rFactor << p.chi2;
    if (last && last->bestSubset)
        maps << p.subset;
    return maps;
}

// Subset s holds the j-th used reference (in row order) where its bit j is set; a bin without
// a fit holds 0, which no subset is.
void LcfRun::nameSubsets()
{
    if (!last || !last->bestSubset || !hooks.showClasses)
        return;
    QVector<int> used;
    for (const LCFRefSnapshot &r : qAsConst(last->references)) {
        if (r.used)
            used << r.row;
    }
    const int count = 1 << std::min(int(used.size()), lcfBestSubsetMaxReferences);
    QStringList names;
    for (int s = 0; s < count; ++s)
        names << ((last->subsetsSeen >> s) & 1 ? hooks.subsetLabel(quint32(s), used) : QString());
    hooks.showClasses(*hooks.maps().subset, names);
}

void LcfRun::generateImages()
{
    nameSubsets();
    hooks.makePictures(mapList + panelMapsFilled());
    frame.showCurrentMap();
}

// --- the results file: the maps of the last run and the settings it was made with ---

bool LcfRun::addLCFEntry(ResultsEntry &e) const
{
    e.addRegion(cond);
    if (!last)
        return false;
    const Snapshot &run = *last;
    const PanelMaps p = hooks.maps();
    // The maps of the rows the run fitted with; the other rows' maps only hold zeros.
    for (const LCFRefSnapshot &r : run.references) {
        if (!r.used || r.row < 0 || r.row >= p.rows.size())
            continue;
        const QVector<MapData *> &maps = p.rows.at(r.row);
        if (maps.size() > 0)
            e.addMap(QStringLiteral("amount_%1").arg(r.row), *maps.at(0));
        if (maps.size() > 1)
            e.addMap(QStringLiteral("fraction_%1").arg(r.row), *maps.at(1));
    }
    e.addMap(QStringLiteral("residual"), *p.residual);
    if (run.statistics()) {
        e.addMap(QStringLiteral("rfactor"), *p.rFactor);
        e.addMap(QStringLiteral("reduced_chi2"), *p.chi2);
    }
    if (run.bestSubset)
        e.addMap(QStringLiteral("best_subset"), *p.subset);
    if (e.maps.isEmpty())
        return false;
    e.inputs = run.inputs;
    e.attributes.append({QStringLiteral("fit_mode"), run.mlcf ? QStringLiteral("MLCF") : QStringLiteral("LCF")});
    e.attributes.append({QStringLiteral("fit_start_eV"), run.fitStart});
    e.attributes.append({QStringLiteral("fit_end_eV"), run.fitEnd});
    // Written only where the fit was not the plain one, which keeps a plain run's file as it was.
    if (run.constraint != LCFConstraint::None)
        e.attributes.append({QStringLiteral("constraint"), constraintName(run.constraint)});
    if (run.bestSubset)
        e.attributes.append({QStringLiteral("best_subset"), true});
    // The curve each used reference gave the fit at the stack's energies: pre-edge based
    // double-normalised for LCF, post-edge based for MLCF.
    for (const LCFRefSnapshot &r : run.references) {
        if (!r.used)
            continue;
        ResultsCurve c;
        c.name = QStringLiteral("reference_%1").arg(r.row);
        c.longName = r.row >= 0 && r.row < p.names.size() ? p.names.at(r.row) : c.name;
        for (double E : run.energies) {
            c.energy.append(E);
            c.value.append(run.mlcf ? r.doubleNormalizedPostBase(E) : r.doubleNormalizedPreBase(E));
        }
        e.attributes.append({c.name + QStringLiteral("_delta_E_eV"), r.deltaE});
        e.references.append(c);
    }
    return true;
}

// --- the weights table ---

bool LcfRun::saveWeightsTable(const QString &file) const
{
    const QString word = QStringLiteral("analyzer_save_weights_table: ");
    if (frame.running()) {
        logFailure(word + windowText("a 2D run is under way, nothing written"));
        return false;
    }
    if (file.isEmpty()) {
        logFailure(word + windowText("no file named, nothing written"));
        return false;
    }
    // The weights are the rows' fraction maps of the last run, as long as they hold its values.
    QVector<const MapData *> weights;
    QStringList header = {QStringLiteral("x"), QStringLiteral("y")};
    const PanelMaps p = hooks.maps();
    if (last) {
        for (const LCFRefSnapshot &r : last->references) {
            if (!r.used || r.row < 0 || r.row >= p.rows.size())
                continue;
            const QVector<MapData *> &maps = p.rows.at(r.row);
            if (maps.size() > 1 && maps.at(1)->data) {
                weights.append(maps.at(1));
                header << QStringLiteral("weight_%1").arg(r.row);
            }
        }
    }
    if (!last || weights.isEmpty()) {
        logFailure(word + windowText("no 2D LCF run has made weights yet, nothing written"));
        return false;
    }
    header << QStringLiteral("r_factor_squared") << QStringLiteral("reduced_chi2");
    const bool statistics = last->statistics() && p.rFactor->data && p.chi2->data;
    // QString::number writes the C locale's numbers whatever the user's locale.
    const auto number = [](double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); };
    return writeFileSafely(file, QIODevice::Text, [&](QIODevice &device, QString *) {
        QByteArray out = header.join(QLatin1Char(',')).toLatin1() + '\n';
        const RunRegion region(cond);
        const qint64 bins = region.count();
        for (qint64 i = 0; i < bins; ++i) {
            const RunBin bin = region.bin(i);
            QStringList row = {QString::number(bin.cx), QString::number(bin.cy)};
            for (const MapData *map : qAsConst(weights))
                row << number(map->valueAt(bin.cx, bin.cy));
            row << number(statistics ? p.rFactor->valueAt(bin.cx, bin.cy) : std::nan(""));
            row << number(statistics ? p.chi2->valueAt(bin.cx, bin.cy) : std::nan(""));
            out += row.join(QLatin1Char(',')).toLatin1() + '\n';
            // Written in blocks: a table of a million bins is not held whole.
            if (out.size() > (1 << 20)) {
                if (device.write(out) != out.size())
                    return false;
                out.clear();
            }
        }
        return device.write(out) == out.size();
    });
}
