// The 2D LCF and element runs: the analysis region, the bins fitted or analysed on the run
// engine's pool threads from values read once at the start, the results filed into the maps in
// region order on the main thread, progress, stop and the result images.
#include "mainwindow/Body.h"

#include "panels/AElemsConds.h"
#include "panels/ElemCtrl.h"
#include "analysis/LCFFit.h"
#include "panels/LCFReference.h"
#include "app/Log.h"
#include "mainwindow/BinFastPath.h"
#include "mainwindow/BinSpectrumSums.h"
#include "mainwindow/ResultsH5.h"

#include <QButtonGroup>
#include <QDebug>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
struct LCFBin
{
    LCFResult result;
};

struct ElemsBin
{
    ElemResult result;
    bool correlated = false; // the bin has a correlation (used rows with ratios of both kinds)
    double correlation = 0;
};
} // namespace

// What every bin of a run reads, taken from the form, the stacks and the panel at the start.
struct Body::BinInput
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

struct Body::LCFRun
{
    BinInput input;
    LCFFit fit;
    BinFastPath fast; // the common bins' way to the same result
    // The settings the fit was made with, for the results file.
    bool mlcf = false;
    double fitStart = 0, fitEnd = 0; // eV, as entered
    LCFRefSnapshots references;
    QVector<double> energies;
    LCFResult last;         // of the last bin recorded
    qint64 lastFitted = -1; // the last bin recorded whose fit ran: the panel shows its curve
};

struct Body::ElemsRun
{
    BinInput input;
    ElemCtrlSnapshots rows;
    QVector<char> rowUsed;      // the rows' Use boxes, for the correlation
    QVector<double> stdRatios;  // their standard ratios
    int mainT = 0;
    AElemsCondsSnapshot backgrounds;
    bool hasLast = false;
    ElemResult last;
    bool correlated = false; // a bin since the last slice had a correlation
};

bool Body::fillAnalyzeCond(AnalyzeCond &ac)
{
    if (i1Stack.isEmpty())
        return false;
    const QRectF area = ui.dispA->selected ? QRectF(ui.dispA->selX, ui.dispA->selY, ui.dispA->selW, ui.dispA->selH)
                                        : QRectF(ui.dispA->viewX, ui.dispA->viewY, ui.dispA->viewW, ui.dispA->viewH);
    // Half sizes as magnitudes within the image and a region within one bin of it, so that the
    // steps always move on and every walk ends soon.
    const TiffData *first = i1Stack.first();
    const int W = int(first->width), H = int(first->height);
    const int bx = boundedHalfSize(ui.HWidth->text(), W);
    const int by = boundedHalfSize(ui.VWidth->text(), H);
    ac.init(W, H, bx, by, boundedArea(area, W, H, bx, by), -1, -1);
    return true;
}

void Body::stopPassBeforeDataChange()
{
    runEngine.stop();
}

void Body::askAnalyzeCond(AnalyzeCond &ac)
{
    fillAnalyzeCond(ac);
}

void Body::awaitRun()
{
    batch.awaitRun(runSerial);
}

void Body::endRun(RunKind kind)
{
    runEngine.cancel();
    running = false;
    runKind = RunKind::None;
    analyzer->setContAccess(false);
    if (kind == RunKind::LCF)
        analyzer->setProgress(100);
    else
        analyzer->setElemsProgress(100);
    batch.runEnded(runSerial);
}

bool Body::beginRun(RunKind kind)
{
    const bool lcf = kind == RunKind::LCF;
    AnalyzeCond &cond = lcf ? lcfCond : elemsCond;
    if (!fillAnalyzeCond(cond))
        return false;
    // In another mode the run would fit nothing: no run starts.
    if (!(lcf ? analyzer->lcfModeChosen() : analyzer->elemsModeChosen())) {
        logFailure(lcf ? tr("2D LCF needs the LCF mode") : tr("2D element analysis needs the element mode"));
        return false;
    }
    QVector<Analyzed2DRes *> maps;
    if (lcf) {
        maps.append(&analyzer->zansaMap);
        for (int k = 0; k < analyzer->lcfKinds; ++k)
            for (const LCFReference *row : qAsConst(analyzer->refs))
                maps.append(row->maps[k]);
    } else {
        maps = {&analyzer->elemsCorMap, &analyzer->elemsCorThMap};
        for (int k = 0; k < ElemCtrl::mapKinds; ++k)
            for (ElemCtrl *row : qAsConst(analyzer->elems))
                maps.append(row->map(k));
    }
    if (!mapsFitInMemory(maps, cond, lcf ? tr("the 2D LCF maps") : tr("the 2D element maps")))
        return false;
    running = true;
    runKind = kind;
    ++runSerial;
    analyzer->setContAccess(true);
    if (lcf)
        analyzer->setProgress(0);
    else
        analyzer->setElemsProgress(0);
    return true;
}

Body::BinInput Body::runInput(const AnalyzeCond &ac)
{
    BinInput in = binInput(ac);
    in.recipe = binRecipe();
    analyzer->keepSuggestion(in.recipe.fitSuggestion);
    return in;
}

void Body::runReachedBin(RunKind kind, const RunBin &bin)
{
    if (bin.index == 0)
        return;
    const bool lcf = kind == RunKind::LCF;
    AnalyzeCond &cond = lcf ? lcfCond : elemsCond;
    cond.cx = bin.cx;
    cond.cy = bin.cy;
    cond.newRow = bin.newRow;
    if (!bin.newRow)
        return;
    if (lcf) {
        if (analyzer->lcfMapsShownOnTheWay())
            generateResImages();
        analyzer->setProgress(rowProgress(cond, cond.cy));
    } else {
        if (analyzer->elemsMapsShownOnTheWay())
            generateElemsResImages();
        analyzer->setElemsProgress(rowProgress(cond, cond.cy));
    }
}

void Body::finishRun(RunKind kind)
{
    const bool lcf = kind == RunKind::LCF;
    (lcf ? lcfCond : elemsCond).next(); // past the last bin, as the walk leaves it
    if (lcf)
        generateResImages();
    else
        generateElemsResImages();
    ui.dispA->update();
    if (lcf)
        logWithTime(QStringLiteral("2da 3:"));
    endRun(kind);
}

Body::BinInput Body::binInput(const AnalyzeCond &ac) const
{
    BinInput in;
    in.source = passSource();
    in.bx = ac.bx;
    in.by = ac.by;
    const RunRegion region(ac);
    in.dx = region.dx;
    in.columns = region.columns;
    return in;
}

void Body::analyzeAPoint(AnalyzeCond &ac)
{
    const double shift = energyShiftAt(ac.cx, ac.cy);
    const BinRecipe r = binRecipe();
    XafsSpectrum s = r.spectrum(binSpectrumAt(ac.cx, ac.cy, ac.bx, ac.by), shift);
    analyzer->analyzeSpectrum(s, r.fitSuggestion);
}

void Body::setupRunConnections()
{
    // A run fits or analyses what the panel's mode selected when it began; another mode ends
    // it, with what it has recorded so far, once the code that changed the mode has returned.
    const auto modeChanged = [this] {
        if ((runKind == RunKind::LCF && !analyzer->lcfModeChosen())
            || (runKind == RunKind::Elems && !analyzer->elemsModeChosen())) {
            logFailure(tr("2D run ended: the analysis mode was changed"));
            const RunKind kind = runKind;
            runEngine.cancel();
            showLatestBin();
            endRun(kind);
        }
    };
    connect(analyzer->modeGroup, QOverload<QAbstractButton *, bool>::of(&QButtonGroup::buttonToggled), this,
            modeChanged, Qt::QueuedConnection);
    // Rebuilt element rows take their maps with them: the element run ends as Stop ends it.
    connect(analyzer, &Analyzer::elemRowsRebuilding, this, [this] {
        if (runKind == RunKind::Elems)
            stopElems2DAnalysis();
    });
}

// The panel's fields, its residual and its fitted curve as the latest bin recorded left them.
void Body::showLatestBin()
{
    if (runKind == RunKind::LCF && lcfRun) {
        LCFRun &run = *lcfRun;
        analyzer->lcfResult = run.last;
        if (run.last.ranFit())
            analyzer->noticedNewZ(run.last.Z);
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
            run.fit.fit(run.input.spectrumAt(bin.cx, bin.cy), w, r, curve, failure);
            sink = nullptr;
            analyzer->fitted = AnalyzeProc::fittedSpectrum(curve, run.fit.isMLCF(), run.input.recipe.fitSuggestion);
        }
    } else if (runKind == RunKind::Elems && elemsRun) {
        ElemsRun &run = *elemsRun;
        if (run.hasLast)
            analyzer->showElemsResult(run.last);
        if (run.correlated)
            analyzer->setCorrelation(analyzer->correlation);
        run.correlated = false;
    }
}

// --- LCF / MLCF ---

void Body::startLCF2DAnalysis()
{
    if (running) {
        stop2DAnalysis();
        return;
    }
    if (!beginRun(RunKind::LCF))
        return;
    logWithTime(QStringLiteral("2da 1:"));

    lcfRows = analyzer->refs.size();
    lcfMaps.clear();
    for (int k = 0; k < analyzer->lcfKinds; ++k) {
        for (int j = 0; j < lcfRows; ++j) {
            Analyzed2DRes *map = analyzer->refs[j]->maps[k];
            map->resetToRegion(lcfCond);
            map->setNo(j + k * lcfRows);
            lcfMaps.append(map);
        }
    }
    analyzer->zansaMap.resetToRegion(lcfCond);
    analyzer->zansaMap.setNo(2 * lcfRows);
    logWithTime(QStringLiteral("2da 2:"));

    // Everything the bins read, once: the form, the stacks, the reference set and the window.
    auto run = std::make_shared<LCFRun>();
    run->input = runInput(lcfCond);
    const Analyzer::LCFSettings settings = analyzer->lcfSettings();
    run->mlcf = settings.mlcf;
    run->fitStart = settings.fitStart;
    run->fitEnd = settings.fitEnd;
    run->references = analyzer->referenceSet();
    run->fit = LCFFit(run->mlcf, run->references, run->fitStart, run->fitEnd);
    QVector<double> energies;
    energies.reserve(run->input.source.i1.size());
    for (const TiffData *image : qAsConst(run->input.source.i1))
        energies.append(image->energy);
    run->fit.prepareFor(energies);
    run->energies = energies;
    run->fast = BinFastPath(run->input.source, run->energies, run->input.bx, run->input.by,
                            run->input.recipe.fastPathSettings(), run->fit);
    lcfRun = run;

    RunEngine::Pass<LCFBin> pass;
    pass.region = lcfCond;
    pass.makeKernel = [run]() -> RunEngine::Pass<LCFBin>::Kernel {
        auto scratch = std::make_shared<LCFFit::Scratch>();
        auto curve = std::make_shared<Spectrum>();
        auto gathered = std::make_shared<BinInput::Gathered>();
        auto fast = std::make_shared<BinFastPath::Scratch>();
        return [run, scratch, curve, gathered, fast](const RunBin &bin, LCFBin &rec) {
            const LCFRun &in = *run; // read only: every pool thread shares it
            const char *failure = nullptr;
            const int k = in.input.gather(bin, *gathered, in.fast.i0Plan());
            clearUpperVectorRegisters();
            const double shift = in.input.source.shift.at(bin.cx, bin.cy);
            if (!in.fast.fit(in.input.source, in.fit, gathered->sums, k, bin.cx, bin.cy, shift, *fast, *scratch,
                             rec.result, failure)) {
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
        if (rec.result.ranFit())
            run->lastFitted = bin.index;
        // Swapped, not copied: the record's lists go back to its pool thread unshared, so
        // that its next fit writes them in place instead of allocating anew.
        std::swap(run->last, rec.result);
    };
    pass.sliceDone = [this] { showLatestBin(); };
    pass.finished = [this] { finishRun(RunKind::LCF); };
    pass.stopped = [this] { stop2DAnalysis(); };
    runEngine.start(std::move(pass));
}

void Body::stop2DAnalysis()
{
    runEngine.cancel();
    showLatestBin();
    running = false;
    runKind = RunKind::None;
    analyzer->setContAccess(false);
    logWithTime(QStringLiteral("2da 4:"));
}

// The answer names the row of each of its values; rows added since the run began have no map
// in the run and are passed over.
void Body::recordLCFBin(const LCFResult &r)
{
    const AnalyzeCond &ac = lcfCond;
    const int n = lcfRows;
    for (int c = 0; c < r.rows.size() && c < r.coef.size() && c < r.amount.size(); ++c) {
        const int j = r.rows.at(c);
        if (j < 0 || j >= n)
            continue;
        lcfMaps[j]->setData(ac.cx, ac.cy, ac.bx, ac.by, r.amount.at(c));
        lcfMaps[n + j]->setData(ac.cx, ac.cy, ac.bx, ac.by, r.coef.at(c));
    }
    if (r.ranFit())
        analyzer->zansaMap.setData(ac.cx, ac.cy, ac.bx, ac.by, r.Z);
}

void Body::generateResImages()
{
    for (Analyzed2DRes *map : qAsConst(lcfMaps))
        map->genImg();
    analyzer->zansaMap.genImg();
    ui.dispA->overlay = analyzer->currentMap();
}

// --- element analysis ---

void Body::startElems2DAnalysis()
{
    if (running) {
        stopElems2DAnalysis();
        return;
    }
    if (!beginRun(RunKind::Elems))
        return;

    elemsRows = analyzer->elems.size();
    elemsMaps.clear();
    for (int k = 0; k < ElemCtrl::mapKinds; ++k) {
        for (int j = 0; j < elemsRows; ++j) {
            Analyzed2DRes *map = analyzer->elems[j]->map(k);
            map->setNo(j + k * elemsRows);
            elemsMaps.append(map);
        }
    }
    analyzer->elemsCorMap.setNo(7 * elemsRows);
    analyzer->elemsCorThMap.setNo(7 * elemsRows + 1);
    elemsMaps.append(&analyzer->elemsCorMap);
    elemsMaps.append(&analyzer->elemsCorThMap);
    for (Analyzed2DRes *map : qAsConst(elemsMaps))
        map->resetToRegion(elemsCond);

    auto run = std::make_shared<ElemsRun>();
    run->input = runInput(elemsCond);
    run->rows = analyzer->elemSnapshots();
    for (const ElemCtrl *row : qAsConst(analyzer->elems)) {
        run->rowUsed.append(row->Use->isChecked());
        run->stdRatios.append(row->stdRatio);
    }
    run->mainT = analyzer->mainTargetGroup ? analyzer->mainTargetGroup->checkedId() : 0;
    run->backgrounds = analyzer->elemsBackgrounds();
    elemsRun = run;

    RunEngine::Pass<ElemsBin> pass;
    pass.region = elemsCond;
    pass.makeKernel = [run]() -> RunEngine::Pass<ElemsBin>::Kernel {
        auto gathered = std::make_shared<BinInput::Gathered>();
        return [run, gathered](const RunBin &bin, ElemsBin &rec) {
            const ElemsRun &in = *run; // read only: every pool thread shares it
            AnalyzeProc::elementsOf(in.input.spectrumAt(bin, *gathered), in.rows, in.mainT, in.backgrounds,
                                    rec.result);
            // The panel's correlation of the bin's ratios with the rows' standard ratios.
            double A = 0, B = 0, C = 0;
            for (int i = 0; i < in.rows.size(); ++i) {
                if (!in.rowUsed[i])
                    continue;
                const double r = rec.result.ratioToMain[i], s = in.stdRatios[i];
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
            analyzer->correlation = rec.correlation;
            run->correlated = true;
        }
        recordElemsBin(rec.result, analyzer->correlation);
        run->last = rec.result;
        run->hasLast = true;
    };
    pass.sliceDone = [this] { showLatestBin(); };
    pass.finished = [this] { finishRun(RunKind::Elems); };
    pass.stopped = [this] { stopElems2DAnalysis(); };
    runEngine.start(std::move(pass));
}

void Body::stopElems2DAnalysis()
{
    runEngine.cancel();
    showLatestBin();
    running = false;
    runKind = RunKind::None;
    analyzer->setContAccess(false);
}

void Body::recordElemsResForAPoint()
{
    recordElemsBin(analyzer->elemsResult, analyzer->correlation);
}

void Body::recordElemsBin(const ElemResult &r, double cor)
{
    const AnalyzeCond &ac = elemsCond;
    const int n = elemsRows;
    const QVector<double> *kinds[ElemCtrl::mapKinds] = {&r.dMut, &r.ratioToMain, &r.muPlus, &r.muMinus,
                                                        &r.dE,   &r.roi,         &r.nroi};
    for (int k = 0; k < ElemCtrl::mapKinds; ++k) {
        for (int j = 0; j < n && j < kinds[k]->size(); ++j)
            elemsMaps[j + k * n]->setData(ac.cx, ac.cy, ac.bx, ac.by, kinds[k]->at(j));
    }
    elemsMaps[7 * n]->setData(ac.cx, ac.cy, ac.bx, ac.by, cor);
    elemsMaps[7 * n + 1]->setData(ac.cx, ac.cy, ac.bx, ac.by, analyzer->corThreshold > cor ? 0 : cor);
}

void Body::generateElemsResImages()
{
    for (Analyzed2DRes *map : qAsConst(elemsMaps))
        map->genImg();
    ui.dispA->overlay = analyzer->currentMap();
}

void Body::setupResAnalysisImage()
{
    if (Analyzed2DRes *map = analyzer->currentMap())
        map->genImg();
}

// --- the results file: the maps of the last runs and the settings they were made with ---

bool Body::addLCFRun(ResultsEntry &e) const
{
    if (!lcfRun)
        return false;
    const LCFRun &run = *lcfRun;
    // The maps of the rows the run fitted with; the other rows' maps only hold zeros.
    for (const LCFRefSnapshot &r : run.references) {
        if (!r.used || r.row < 0 || r.row >= analyzer->refs.size())
            continue;
        const QVector<Analyzed2DRes *> &maps = analyzer->refs.at(r.row)->maps;
        if (maps.size() > 0)
            e.addMap(QStringLiteral("amount_%1").arg(r.row), *maps.at(0));
        if (maps.size() > 1)
            e.addMap(QStringLiteral("fraction_%1").arg(r.row), *maps.at(1));
    }
    e.addMap(QStringLiteral("residual"), analyzer->zansaMap);
    if (e.maps.isEmpty())
        return false;
    e.attributes.append({QStringLiteral("fit_mode"), run.mlcf ? QStringLiteral("MLCF") : QStringLiteral("LCF")});
    e.attributes.append({QStringLiteral("fit_start_eV"), run.fitStart});
    e.attributes.append({QStringLiteral("fit_end_eV"), run.fitEnd});
    // The curve each used reference gave the fit at the stack's energies: pre-edge based
    // double-normalised for LCF, post-edge based for MLCF.
    for (const LCFRefSnapshot &r : run.references) {
        if (!r.used)
            continue;
        ResultsCurve c;
        c.name = QStringLiteral("reference_%1").arg(r.row);
        const LCFReference *row = r.row >= 0 && r.row < analyzer->refs.size() ? analyzer->refs.at(r.row) : nullptr;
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

bool Body::addElemsRun(ResultsEntry &e) const
{
    if (!elemsRun)
        return false;
    const ElemsRun &run = *elemsRun;
    static const char *const kinds[ElemCtrl::mapKinds] = {"dMut", "ratio_to_main", "mu_plus", "mu_minus",
                                                          "dE",   "roi",           "nroi"};
    // Rows rebuilt since the run carry new maps without data, which add nothing.
    for (int j = 0; j < analyzer->elems.size(); ++j) {
        ElemCtrl *row = analyzer->elems.at(j);
        for (int k = 0; k < ElemCtrl::mapKinds; ++k) {
            if (const Analyzed2DRes *map = row->map(k))
                e.addMap(QStringLiteral("%1_%2").arg(QLatin1String(kinds[k])).arg(j), *map);
        }
    }
    e.addMap(QStringLiteral("correlation"), analyzer->elemsCorMap);
    e.addMap(QStringLiteral("correlation_threshold"), analyzer->elemsCorThMap);
    if (e.maps.isEmpty())
        return false;
    e.attributes.append({QStringLiteral("main_target"), run.mainT});
    e.attributes.append({QStringLiteral("background_dMut"), run.backgrounds.bgDMut});
    e.attributes.append({QStringLiteral("background_dE_eV"), run.backgrounds.bgDE});
    e.attributes.append({QStringLiteral("background_ROI"), run.backgrounds.bgROI});
    e.attributes.append({QStringLiteral("background_NROI"), run.backgrounds.bgNROI});
    e.attributes.append({QStringLiteral("correlation_threshold"), analyzer->corThreshold});
    for (int j = 0; j < run.rows.size(); ++j) {
        const ElemCtrlSnapshot &r = run.rows.at(j);
        const QString p = QStringLiteral("element_%1_").arg(j);
        if (j < analyzer->elems.size())
            e.attributes.append({p + QStringLiteral("name"), analyzer->elems.at(j)->Name->text()});
        e.attributes.append({p + QStringLiteral("edge_eV"), r.eng});
        e.attributes.append({p + QStringLiteral("jump_half_width_eV"), r.prePostDE});
        e.attributes.append({p + QStringLiteral("roi_start_eV"), r.roiStart});
        e.attributes.append({p + QStringLiteral("roi_end_eV"), r.roiEnd});
        e.attributes.append({p + QStringLiteral("threshold_dMut"), r.thDMut});
        e.attributes.append({p + QStringLiteral("no_negative"), r.noNeg});
        e.attributes.append({p + QStringLiteral("used"), j < run.rowUsed.size() && run.rowUsed.at(j)});
    }
    return true;
}
