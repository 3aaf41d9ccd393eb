// The 2D LCF and element runs: the bins fitted or analysed on the run engine's pool threads from
// values read once at the start, the results filed into the maps in region order on the main
// thread, progress, stop, the result images and the runs' results-file entries.
#include "mainwindow/MapRuns.h"

#include "analysis/LCFFit.h"
#include "analysis/ResultsH5.h"
#include "analysis/SubsetFits.h"
#include "app/Log.h"
#include "app/SafeWrite.h"
#include "panels/Analyzer.h"
#include "panels/ElemCtrl.h"
#include "panels/LCFReference.h"
#include "runs/BinFastPath.h"
#include "runs/BinSpectrumSums.h"
#include "runs/RunEngine.h"
#include "widgets/Analyzed2DRes.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
struct LCFBin
{
    LCFResult result;
    quint32 subset = 0; // a best-subset run's subset (SubsetFits' number)
};

struct ElemsBin
{
    ElemResult result;
    bool correlated = false; // the bin has a correlation (used rows with ratios of both kinds)
    double correlation = 0;
};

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
} // namespace

// What every bin of a run reads, taken from the form, the stacks and the panel at the start.
struct MapRuns::BinInput
{
    BinSpectrumSource source;
    BinRecipe recipe;
    int bx = 0, by = 0;
    int dx = 1;          // the region's step between bin centres along a row
    qint64 columns = 1;  // its bins per row

    XafsSpectrum spectrumAt(int cx, int cy) const
    {
        const double shift = source.shift.at(cx, cy);
        return recipe.spectrum(source.at(cx, cy, bx, by), shift);
    }

    // A pool thread's box sums of the bins gathered last: bins first … first + sums.count − 1.
    struct Gathered
    {
        BinSums sums;
        qint64 first = -1;
    };
    // Bins gathered together: at most one cache line of 16-bit pixels of every image a row.
    static constexpr qint64 gatherRun = 32;

    // The same spectrum as spectrumAt(bin.cx, bin.cy), through box sums gathered for the bins
    // from this one on along its row, which the pool thread computes next.
    XafsSpectrum spectrumAt(const RunBin &bin, Gathered &g) const
    {
        const int k = gather(bin, g, nullptr);
        clearUpperVectorRegisters();
        return spectrumFrom(bin, g, k);
    }

    // Gathers the box sums from this bin on unless g holds them; returns the bin's place in
    // them. The sums of one gathering come from one plan (or none): the run passes its own.
    int gather(const RunBin &bin, Gathered &g, const I0Plan *plan) const
    {
        if (g.first < 0 || bin.index < g.first || bin.index >= g.first + g.sums.count) {
            const qint64 rowEnd = (bin.index / columns + 1) * columns;
            const int count = int(std::min(rowEnd - bin.index, gatherRun));
            gatherBinSums(source, bin.cx, dx, count, bin.cy, bx, by, g.sums, plan);
            g.first = bin.index;
        }
        return int(bin.index - g.first);
    }

    // The bin's spectrum from its place k in the gathered sums.
    XafsSpectrum spectrumFrom(const RunBin &bin, const Gathered &g, int k) const
    {
        const double shift = source.shift.at(bin.cx, bin.cy);
        const Spectrum raw = binSpectrumFromSums(source, g.sums, k, bin.cx, bin.cy, bx, by);
        clearUpperVectorRegisters();
        return recipe.spectrum(raw, shift);
    }
};

struct MapRuns::LCFRun
{
    BinInput input;
    LCFFit fit;
    BinFastPath fast; // the common bins' way to the same result
    // The settings the fit was made with, for the results file.
    bool mlcf = false;
    double fitStart = 0, fitEnd = 0; // eV, as entered
    LCFRefSnapshots references;
    QVector<double> energies;
    LCFConstraint constraint = LCFConstraint::None;
    bool bestSubset = false;
    SubsetFits subsets; // a best-subset run's fits
    // The squared R-factor and reduced χ² maps are filled (a constrained or best-subset run).
    bool statistics() const { return constraint != LCFConstraint::None || bestSubset; }
    LCFResult last;         // of the last bin recorded
    quint32 lastFittedSubset = 0; // the subset of lastFitted, in a best-subset run
    qint64 lastFitted = -1; // the last bin recorded whose fit ran: the panel shows its curve
};

struct MapRuns::ElemsRun
{
    BinInput input;
    ElemCtrlSnapshots rows;
    Analyzer::ElemsRunRows use; // the rows' Use boxes and standard ratios, the main target
    AElemsCondsSnapshot backgrounds;
    bool hasLast = false;
    ElemResult last;
    bool correlated = false; // a bin since the last slice had a correlation
};

MapRuns::MapRuns(RunEngine &runEngine, Analyzer &panel, Hooks runHooks, QObject *parent)
    : QObject(parent)
    , engine(runEngine)
    , analyzer(panel)
    , hooks(std::move(runHooks))
{
    connectPanel();
}

MapRuns::~MapRuns() = default;

void MapRuns::connectPanel()
{
    // A run fits or analyses what the panel's mode selected when it began; another mode ends
    // it, with what it has recorded so far, once the code that changed the mode has returned.
    const auto modeChanged = [this] {
        if ((kind == RunKind::LCF && !analyzer.lcfModeChosen())
            || (kind == RunKind::Elems && !analyzer.elemsModeChosen())) {
            logFailure(windowText("2D run ended: the analysis mode was changed"));
            const RunKind ended = kind;
            engine.cancel();
            showLatestBin();
            endRun(ended);
        }
    };
    connect(analyzer.modeGroup, QOverload<QAbstractButton *, bool>::of(&QButtonGroup::buttonToggled), this,
            modeChanged, Qt::QueuedConnection);
    // Rebuilt element rows take their maps with them: the element run ends as Stop ends it.
    // The list of the last run's maps goes with them.
    connect(&analyzer, &Analyzer::elemRowsRebuilding, this, [this] {
        if (kind == RunKind::Elems)
            stopElems();
        elemsMapList.clear();
        elemsRows = 0;
    });
    // A reference row's maps go with the row: the last LCF run's list no longer holds them, and
    // its references are those of the rows that stay, under their new numbers.
    connect(&analyzer, &Analyzer::refRowRemoving, this, [this](int row) {
        if (kind == RunKind::LCF)
            stopLCF();
        lcfMapList.clear();
        if (!lcfRun)
            return;
        // No pass reads the run any more: the panel refuses the removal while one goes on.
        LCFRefSnapshots kept;
        for (LCFRefSnapshot r : qAsConst(lcfRun->references)) {
            if (r.row == row)
                continue;
            if (r.row > row)
                --r.row;
            kept.append(r);
        }
        lcfRun->references = kept;
    });
}

// --- what both runs share ---

namespace {
// The maps a run fills in their numbering order: the rows' maps kind by kind, then the panel's
// own (the residual map; the two correlation maps).
struct RunMaps
{
    QVector<Analyzed2DRes *> rows;
    QVector<Analyzed2DRes *> panel;
    int rowCount = 0;
    int kinds = 0;
};

RunMaps runMaps(Analyzer &a, bool lcf)
{
    RunMaps m;
    if (lcf) {
        m.rowCount = a.refs.size();
        m.kinds = a.lcfKinds;
        for (int k = 0; k < m.kinds; ++k)
            for (const LCFReference *row : qAsConst(a.refs))
                m.rows.append(row->maps[k]);
        m.panel = {&a.zansaMap};
        // A constrained run adds its goodness of fit, a best-subset run the subsets' map.
        const Analyzer::LCFSettings settings = a.lcfSettings();
        if (settings.constraint != LCFConstraint::None || settings.bestSubset)
            m.panel << &a.rFactorMap << &a.chi2Map;
        if (settings.bestSubset)
            m.panel << &a.subsetMap;
    } else {
        m.rowCount = a.elems.size();
        m.kinds = ElemCtrl::mapKinds;
        for (int k = 0; k < m.kinds; ++k)
            for (ElemCtrl *row : qAsConst(a.elems))
                m.rows.append(row->map(k));
        m.panel = {&a.elemsCorMap, &a.elemsCorThMap};
    }
    return m;
}
} // namespace

bool MapRuns::beginRun(RunKind runKind)
{
    const bool lcf = runKind == RunKind::LCF;
    // A click while any run is under way is that kind's Stop.
    if (running()) {
        if (lcf)
            stopLCF();
        else
            stopElems();
        return false;
    }
    AnalyzeCond &cond = lcf ? lcfCond : elemsCond;
    if (!hooks.region(cond))
        return false;
    // In another mode the run would fit nothing: no run starts.
    if (!(lcf ? analyzer.lcfModeChosen() : analyzer.elemsModeChosen())) {
        logFailure(lcf ? windowText("2D LCF needs the LCF mode")
                       : windowText("2D element analysis needs the element mode"));
        return false;
    }
    const RunMaps maps = runMaps(analyzer, lcf);
    if (!mapsFitInMemory(maps.panel + maps.rows, cond,
                         lcf ? windowText("the 2D LCF maps") : windowText("the 2D element maps")))
        return false;
    kind = runKind;
    runClock.start();
    ++runSerial;
    analyzer.setContAccess(true);
    if (lcf)
        analyzer.setProgress(0);
    else
        analyzer.setElemsProgress(0);
    return true;
}

// Numbers the maps of the run by their place in the order of runMaps (row j of kind k is
// j + k · rows, the panel's maps follow) and resets them to its region.
void MapRuns::prepareMaps(RunKind runKind)
{
    const bool lcf = runKind == RunKind::LCF;
    const RunMaps maps = runMaps(analyzer, lcf);
    (lcf ? lcfRows : elemsRows) = maps.rowCount;
    const QVector<Analyzed2DRes *> all = maps.rows + maps.panel;
    for (int i = 0; i < all.size(); ++i) {
        all[i]->setNo(i);
        all[i]->resetToRegion(lcf ? lcfCond : elemsCond);
    }
    // The maps of an earlier run's constraint or subsets are not this run's.
    if (lcf) {
        for (Analyzed2DRes *m : {&analyzer.rFactorMap, &analyzer.chi2Map, &analyzer.subsetMap}) {
            if (!maps.panel.contains(m))
                m->clear();
        }
    }
    // The element run lists its correlation maps after the rows' maps; the residual map is
    // the panel's own.
    (lcf ? lcfMapList : elemsMapList) = lcf ? maps.rows : all;
}

MapRuns::BinInput MapRuns::runInput(const AnalyzeCond &ac)
{
    BinInput in;
    in.source = hooks.source();
    in.bx = ac.bx;
    in.by = ac.by;
    const RunRegion region(ac);
    in.dx = region.dx;
    in.columns = region.columns;
    in.recipe = hooks.recipe();
    analyzer.keepSuggestion(in.recipe.fitSuggestion);
    return in;
}

template<class Record>
void MapRuns::launch(RunKind runKind, RunEngine::Pass<Record> pass)
{
    const bool lcf = runKind == RunKind::LCF;
    pass.region = lcf ? lcfCond : elemsCond;
    pass.sliceDone = [this] { showLatestBin(); };
    pass.finished = [this, runKind] { finishRun(runKind); };
    // A bin's record is a few numbers: the pool threads may run far ahead of the recording.
    pass.mostBinsAhead = 65536;
    if (lcf)
        pass.stopped = [this] { stopLCF(); };
    else
        pass.stopped = [this] { stopElems(); };
    engine.start(std::move(pass));
}

void MapRuns::runReachedBin(RunKind runKind, const RunBin &bin)
{
    if (bin.index == 0)
        return;
    const bool lcf = runKind == RunKind::LCF;
    AnalyzeCond &cond = lcf ? lcfCond : elemsCond;
    cond.cx = bin.cx;
    cond.cy = bin.cy;
    cond.newRow = bin.newRow;
    if (!bin.newRow)
        return;
    if (lcf) {
        if (analyzer.lcfMapsShownOnTheWay())
            generateLCFImages();
        analyzer.setProgress(rowProgress(cond, cond.cy));
    } else {
        if (analyzer.elemsMapsShownOnTheWay())
            generateElemsImages();
        analyzer.setElemsProgress(rowProgress(cond, cond.cy));
    }
}

void MapRuns::finishRun(RunKind runKind)
{
    const bool lcf = runKind == RunKind::LCF;
    (lcf ? lcfCond : elemsCond).next(); // past the last bin, as the walk leaves it
    if (lcf)
        generateLCFImages();
    else
        generateElemsImages();
    hooks.updateView();
    if (lcf)
        logWithTime(QStringLiteral("2da 3:"));
    if (hooks.runSummary)
        hooks.runSummary(summaryOf(runKind));
    endRun(runKind);
}

QString MapRuns::summaryOf(RunKind runKind) const
{
    const bool lcf = runKind == RunKind::LCF;
    const qint64 bins = RunRegion(lcf ? lcfCond : elemsCond).count();
    const double s = runClock.isValid() ? runClock.nsecsElapsed() / 1e9 : 0.0;
    const QString time = QString::number(s, 'f', s < 1 ? 2 : 1);
    if (!lcf)
        return tr("Element run: %1 bins in %2 s, %3 elements").arg(bins).arg(time).arg(analyzer.elems.size());
    QStringList maps;
    int used = 0;
    for (const LCFReference *row : qAsConst(analyzer.refs)) {
        if (!row->isUsed())
            continue;
        ++used;
        for (const Analyzed2DRes *m : row->maps)
            maps << m->shownQuantity();
    }
    maps << analyzer.zansaMap.shownQuantity();
    return tr("LCF run: %1 bins in %2 s, %3 references, maps %4")
        .arg(bins)
        .arg(time)
        .arg(used)
        .arg(maps.join(QStringLiteral(", ")));
}

void MapRuns::endRun(RunKind runKind)
{
    engine.cancel();
    kind = RunKind::None;
    analyzer.setContAccess(false);
    if (runKind == RunKind::LCF)
        analyzer.setProgress(100);
    else
        analyzer.setElemsProgress(100);
    hooks.runEnded();
}

void MapRuns::stopRun()
{
    engine.cancel();
    showLatestBin();
    kind = RunKind::None;
    analyzer.setContAccess(false);
}

// The panel's fields, its residual and its fitted curve as the latest bin recorded left them.
void MapRuns::showLatestBin()
{
    if (kind == RunKind::LCF && lcfRun) {
        LCFRun &run = *lcfRun;
        analyzer.lcfResult = run.last;
        if (run.last.ranFit())
            analyzer.noticedNewZ(run.last.Z);
        if (run.lastFitted >= 0) {
            // The curve is built for this one bin again, on this thread: the same computation.
            const RunBin bin = RunRegion(lcfCond).bin(run.lastFitted);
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
            analyzer.fitted = AnalyzeProc::fittedSpectrum(curve, run.fit.isMLCF(), run.input.recipe.fitSuggestion);
        }
    } else if (kind == RunKind::Elems && elemsRun) {
        ElemsRun &run = *elemsRun;
        if (run.hasLast)
            analyzer.showElemsResult(run.last);
        if (run.correlated)
            analyzer.setCorrelation(analyzer.correlation);
        run.correlated = false;
    }
}

// --- LCF / MLCF ---

void MapRuns::startLCF()
{
    if (!running() && analyzer.lcfSettings().bestSubset) {
        int used = 0;
        for (const LCFRefSnapshot &r : analyzer.referenceSet())
            used += r.used ? 1 : 0;
        if (used < 1 || used > Analyzer::bestSubsetMaxReferences) {
            logFailure(
                windowText("2D best-subset LCF needs 1 to %1 used references").arg(Analyzer::bestSubsetMaxReferences));
            return;
        }
    }
    if (!beginRun(RunKind::LCF))
        return;
    logWithTime(QStringLiteral("2da 1:"));
    prepareMaps(RunKind::LCF);
    logWithTime(QStringLiteral("2da 2:"));

    // Everything the bins read, once: the form, the stacks, the reference set and the window.
    auto run = std::make_shared<LCFRun>();
    run->input = runInput(lcfCond);
    const Analyzer::LCFSettings settings = analyzer.lcfSettings();
    run->mlcf = settings.mlcf;
    run->fitStart = settings.fitStart;
    run->fitEnd = settings.fitEnd;
    run->constraint = settings.constraint;
    run->bestSubset = settings.bestSubset;
    run->references = analyzer.referenceSet();
    run->fit = LCFFit(run->mlcf, run->references, run->fitStart, run->fitEnd, run->constraint);
    QVector<double> energies;
    energies.reserve(run->input.source.i1.size());
    for (const TiffData *image : qAsConst(run->input.source.i1))
        energies.append(image->energy);
    run->fit.prepareFor(energies);
    if (run->bestSubset) {
        run->subsets = SubsetFits(run->mlcf, run->references, run->fitStart, run->fitEnd, run->constraint,
                                  Analyzer::bestSubsetMaxReferences);
        run->subsets.prepareFor(energies);
    }
    run->energies = energies;
    run->fast = BinFastPath(run->input.source, run->energies, run->input.bx, run->input.by,
                            run->input.recipe.fastPathSettings(), run->fit);
    lcfRun = run;

    // A best-subset bin: every subset fitted to the bin's spectrum, the one with the least
    // reduced χ² kept; the used references outside it get weight 0 in the record.
    const auto bestSubsetAt = [](const LCFRun &in, const RunBin &bin, BinInput::Gathered &gathered,
                                 LCFFit::Scratch &w, LCFBin &rec) {
        const int k = in.input.gather(bin, gathered, nullptr);
        clearUpperVectorRegisters();
        const XafsSpectrum spectrum = in.input.spectrumFrom(bin, gathered, k);
        clearUpperVectorRegisters();
        const SubsetFit best = in.subsets.best(spectrum, w);
        rec.subset = best.subset;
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

    RunEngine::Pass<LCFBin> pass;
    pass.makeKernel = [run, bestSubsetAt]() -> RunEngine::Pass<LCFBin>::Kernel {
        auto scratch = std::make_shared<LCFFit::Scratch>();
        auto curve = std::make_shared<Spectrum>();
        auto gathered = std::make_shared<BinInput::Gathered>();
        auto fast = std::make_shared<BinFastPath::Scratch>();
        return [run, scratch, curve, gathered, fast, bestSubsetAt](const RunBin &bin, LCFBin &rec) {
            const LCFRun &in = *run; // read only: every pool thread shares it
            const char *failure = nullptr;
            if (in.bestSubset) {
                bestSubsetAt(in, bin, *gathered, *scratch, rec);
                return;
            }
            const int k = in.input.gather(bin, *gathered, in.fast.i0Plan());
            clearUpperVectorRegisters();
            const double shift = in.input.source.shift.at(bin.cx, bin.cy);
            if (!in.fast.fit(in.input.source, in.fit, gathered->sums, k, bin.cx, bin.cy, shift, gathered->first, 0,
                             *fast, *scratch, rec.result, failure)) {
                const XafsSpectrum spectrum = in.input.spectrumFrom(bin, *gathered, k);
                clearUpperVectorRegisters();
                in.fit.fit(spectrum, *scratch, rec.result, *curve, failure);
            }
            if (failure)
                in.fit.logFailure(failure);
        };
    };
    pass.record = [this, run](const RunBin &bin, LCFBin &rec) {
        runReachedBin(RunKind::LCF, bin);
        recordLCFBin(rec.result);
        if (run->statistics() && rec.result.ranFit()) {
            const AnalyzeCond &ac = lcfCond;
            analyzer.rFactorMap.setData(ac.cx, ac.cy, ac.bx, ac.by, rec.result.rFactor);
            analyzer.chi2Map.setData(ac.cx, ac.cy, ac.bx, ac.by, rec.result.reducedChi2);
        }
        if (run->bestSubset)
            analyzer.subsetMap.setData(lcfCond.cx, lcfCond.cy, lcfCond.bx, lcfCond.by, rec.subset);
        if (rec.result.ranFit()) {
            run->lastFitted = bin.index;
            run->lastFittedSubset = rec.subset;
        }
        // Swapped, not copied: the record's lists go back to its pool thread unshared, so
        // that its next fit writes them in place instead of allocating anew.
        std::swap(run->last, rec.result);
    };
    launch(RunKind::LCF, std::move(pass));
}

void MapRuns::stopLCF()
{
    stopRun();
    logWithTime(QStringLiteral("2da 4:"));
}

// The answer names the row of each of its values; rows added since the run began have no map
// in the run and are passed over.
void MapRuns::recordLCFBin(const LCFResult &r)
{
    const AnalyzeCond &ac = lcfCond;
    const int n = lcfRows;
    for (int c = 0; c < r.rows.size() && c < r.coef.size() && c < r.amount.size(); ++c) {
        const int j = r.rows.at(c);
        if (j < 0 || j >= n)
            continue;
        lcfMapList[j]->setData(ac.cx, ac.cy, ac.bx, ac.by, r.amount.at(c));
        lcfMapList[n + j]->setData(ac.cx, ac.cy, ac.bx, ac.by, r.coef.at(c));
    }
    if (r.ranFit())
        analyzer.zansaMap.setData(ac.cx, ac.cy, ac.bx, ac.by, r.Z);
}

void MapRuns::generateLCFImages()
{
    for (Analyzed2DRes *map : qAsConst(lcfMapList))
        map->genImg();
    analyzer.zansaMap.genImg();
    hooks.showMap(analyzer.currentMap());
}

// --- element analysis ---

void MapRuns::startElems()
{
    if (!beginRun(RunKind::Elems))
        return;
    prepareMaps(RunKind::Elems);

    auto run = std::make_shared<ElemsRun>();
    run->input = runInput(elemsCond);
    run->rows = analyzer.elemSnapshots();
    run->use = analyzer.elemsRunRows();
    run->backgrounds = analyzer.elemsBackgrounds();
    elemsRun = run;

    RunEngine::Pass<ElemsBin> pass;
    pass.makeKernel = [run]() -> RunEngine::Pass<ElemsBin>::Kernel {
        auto gathered = std::make_shared<BinInput::Gathered>();
        return [run, gathered](const RunBin &bin, ElemsBin &rec) {
            const ElemsRun &in = *run; // read only: every pool thread shares it
            AnalyzeProc::elementsOf(in.input.spectrumAt(bin, *gathered), in.rows, in.use.mainTarget, in.backgrounds,
                                    rec.result);
            // The panel's correlation of the bin's ratios with the rows' standard ratios.
            double A = 0, B = 0, C = 0;
            for (int i = 0; i < in.rows.size(); ++i) {
                if (!in.use.used[i])
                    continue;
                const double r = rec.result.ratioToMain[i], s = in.use.stdRatios[i];
                A += r * r;
                B += s * r;
                C += s * s;
            }
            rec.correlated = A > 0 && C > 0;
            rec.correlation = rec.correlated ? B / std::sqrt(A * C) : 0;
        };
    };
    pass.record = [this, run](const RunBin &bin, ElemsBin &rec) {
        runReachedBin(RunKind::Elems, bin);
        // A bin without correlation keeps the one before it, as the panel's field does.
        if (rec.correlated) {
            analyzer.correlation = rec.correlation;
            run->correlated = true;
        }
        recordElemsBin(rec.result, analyzer.correlation);
        run->last = rec.result;
        run->hasLast = true;
    };
    launch(RunKind::Elems, std::move(pass));
}

void MapRuns::stopElems()
{
    stopRun();
}

void MapRuns::recordElemsAtRegion()
{
    recordElemsBin(analyzer.elemsResult, analyzer.correlation);
}

void MapRuns::recordElemsBin(const ElemResult &r, double cor)
{
    const AnalyzeCond &ac = elemsCond;
    const int n = elemsRows;
    // Before the first element run there are no maps to file into.
    if (elemsMapList.size() < 7 * n + 2)
        return;
    const QVector<double> *kinds[ElemCtrl::mapKinds] = {&r.dMut, &r.ratioToMain, &r.muPlus, &r.muMinus,
                                                        &r.dE,   &r.roi,         &r.nroi};
    for (int k = 0; k < ElemCtrl::mapKinds; ++k) {
        for (int j = 0; j < n && j < kinds[k]->size(); ++j)
            elemsMapList[j + k * n]->setData(ac.cx, ac.cy, ac.bx, ac.by, kinds[k]->at(j));
    }
    elemsMapList[7 * n]->setData(ac.cx, ac.cy, ac.bx, ac.by, cor);
    elemsMapList[7 * n + 1]->setData(ac.cx, ac.cy, ac.bx, ac.by, analyzer.corThreshold > cor ? 0 : cor);
}

void MapRuns::generateElemsImages()
{
    for (Analyzed2DRes *map : qAsConst(elemsMapList))
        map->genImg();
    hooks.showMap(analyzer.currentMap());
}

// --- the results file: the maps of the last runs and the settings they were made with ---

bool MapRuns::addLCFEntry(ResultsEntry &e) const
{
    e.addRegion(lcfCond);
    if (!lcfRun)
        return false;
    const LCFRun &run = *lcfRun;
    // The maps of the rows the run fitted with; the other rows' maps only hold zeros.
    for (const LCFRefSnapshot &r : run.references) {
        if (!r.used || r.row < 0 || r.row >= analyzer.refs.size())
            continue;
        const QVector<Analyzed2DRes *> &maps = analyzer.refs.at(r.row)->maps;
        if (maps.size() > 0)
            e.addMap(QStringLiteral("amount_%1").arg(r.row), *maps.at(0));
        if (maps.size() > 1)
            e.addMap(QStringLiteral("fraction_%1").arg(r.row), *maps.at(1));
    }
    e.addMap(QStringLiteral("residual"), analyzer.zansaMap);
    if (run.statistics()) {
        e.addMap(QStringLiteral("rfactor"), analyzer.rFactorMap);
        e.addMap(QStringLiteral("reduced_chi2"), analyzer.chi2Map);
    }
    if (run.bestSubset)
        e.addMap(QStringLiteral("best_subset"), analyzer.subsetMap);
    if (e.maps.isEmpty())
        return false;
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
        const LCFReference *row = r.row >= 0 && r.row < analyzer.refs.size() ? analyzer.refs.at(r.row) : nullptr;
        c.longName = row ? row->name : c.name;
        for (double E : run.energies) {
            c.energy.append(E);
            c.value.append(run.mlcf ? r.doubleNormalizedPostBase(E) : r.doubleNormalizedPreBase(E));
        }
        e.attributes.append({c.name + QStringLiteral("_delta_E_eV"), r.deltaE});
        e.references.append(c);
    }
    return true;
}

bool MapRuns::addElemsEntry(ResultsEntry &e) const
{
    e.addRegion(elemsCond);
    if (!elemsRun)
        return false;
    const ElemsRun &run = *elemsRun;
    static const char *const kinds[ElemCtrl::mapKinds] = {"dMut", "ratio_to_main", "mu_plus", "mu_minus",
                                                          "dE",   "roi",           "nroi"};
    // Rows rebuilt since the run carry new maps without data, which add nothing.
    for (int j = 0; j < analyzer.elems.size(); ++j) {
        ElemCtrl *row = analyzer.elems.at(j);
        for (int k = 0; k < ElemCtrl::mapKinds; ++k) {
            if (const Analyzed2DRes *map = row->map(k))
                e.addMap(QStringLiteral("%1_%2").arg(QLatin1String(kinds[k])).arg(j), *map);
        }
    }
    e.addMap(QStringLiteral("correlation"), analyzer.elemsCorMap);
    e.addMap(QStringLiteral("correlation_threshold"), analyzer.elemsCorThMap);
    if (e.maps.isEmpty())
        return false;
    e.attributes.append({QStringLiteral("main_target"), run.use.mainTarget});
    e.attributes.append({QStringLiteral("background_dMut"), run.backgrounds.bgDMut});
    e.attributes.append({QStringLiteral("background_dE_eV"), run.backgrounds.bgDE});
    e.attributes.append({QStringLiteral("background_ROI"), run.backgrounds.bgROI});
    e.attributes.append({QStringLiteral("background_NROI"), run.backgrounds.bgNROI});
    e.attributes.append({QStringLiteral("correlation_threshold"), analyzer.corThreshold});
    const QStringList names = analyzer.elemNames();
    for (int j = 0; j < run.rows.size(); ++j) {
        const ElemCtrlSnapshot &r = run.rows.at(j);
        const QString p = QStringLiteral("element_%1_").arg(j);
        if (j < names.size())
            e.attributes.append({p + QStringLiteral("name"), names.at(j)});
        e.attributes.append({p + QStringLiteral("edge_eV"), r.eng});
        e.attributes.append({p + QStringLiteral("jump_half_width_eV"), r.prePostDE});
        e.attributes.append({p + QStringLiteral("roi_start_eV"), r.roiStart});
        e.attributes.append({p + QStringLiteral("roi_end_eV"), r.roiEnd});
        e.attributes.append({p + QStringLiteral("threshold_dMut"), r.thDMut});
        e.attributes.append({p + QStringLiteral("no_negative"), r.noNeg});
        e.attributes.append({p + QStringLiteral("used"), j < run.use.used.size() && run.use.used.at(j)});
    }
    return true;
}

// --- the weights table ---

bool MapRuns::saveWeightsTable(const QString &file) const
{
    const QString word = QStringLiteral("analyzer_save_weights_table: ");
    if (running()) {
        logFailure(word + windowText("a 2D run is under way, nothing written"));
        return false;
    }
    if (file.isEmpty()) {
        logFailure(word + windowText("no file named, nothing written"));
        return false;
    }
    // The weights are the rows' fraction maps of the last LCF run, as long as they hold its values.
    QVector<const Analyzed2DRes *> weights;
    QStringList header = {QStringLiteral("x"), QStringLiteral("y")};
    if (lcfRun) {
        for (const LCFRefSnapshot &r : lcfRun->references) {
            if (!r.used || r.row < 0 || r.row >= analyzer.refs.size())
                continue;
            const QVector<Analyzed2DRes *> &maps = analyzer.refs.at(r.row)->maps;
            if (maps.size() > 1 && maps.at(1)->data) {
                weights.append(maps.at(1));
                header << QStringLiteral("weight_%1").arg(r.row);
            }
        }
    }
    if (!lcfRun || weights.isEmpty()) {
        logFailure(word + windowText("no 2D LCF run has made weights yet, nothing written"));
        return false;
    }
    header << QStringLiteral("r_factor_squared") << QStringLiteral("reduced_chi2");
    const bool statistics = lcfRun->statistics() && analyzer.rFactorMap.data && analyzer.chi2Map.data;
    // QString::number writes the C locale's numbers whatever the user's locale.
    const auto number = [](double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); };
    return writeFileSafely(file, QIODevice::Text, [&](QIODevice &device, QString *) {
        QByteArray out = header.join(QLatin1Char(',')).toLatin1() + '\n';
        const RunRegion region(lcfCond);
        const qint64 bins = region.count();
        for (qint64 i = 0; i < bins; ++i) {
            const RunBin bin = region.bin(i);
            QStringList row = {QString::number(bin.cx), QString::number(bin.cy)};
            for (const Analyzed2DRes *map : qAsConst(weights))
                row << number(map->valueAt(bin.cx, bin.cy));
            row << number(statistics ? analyzer.rFactorMap.valueAt(bin.cx, bin.cy) : std::nan(""));
            row << number(statistics ? analyzer.chi2Map.valueAt(bin.cx, bin.cy) : std::nan(""));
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
