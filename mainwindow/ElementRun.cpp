// The 2D element run: the bins analysed on the run engine's pool threads from values read once
// at the start, the answers filed into the maps in region order on the main thread, the result
// images and the run's results-file entry.
#include "mainwindow/ElementRun.h"

#include "analysis/AnalyzeProc.h"
#include "analysis/ResultsH5.h"
#include "panels/Analyzer.h"
#include "panels/ElemCtrl.h"
#include "widgets/Analyzed2DRes.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>

#include <cmath>

namespace {
struct ElemsBin
{
    ElemResult result;
    bool correlated = false; // the bin has a correlation (used rows with ratios of both kinds)
    double correlation = 0;
};

// The window's texts keep the window's translation context.
QString windowText(const char *text)
{
    return QCoreApplication::translate("Body", text);
}

using BinInput = MapRunFrame::BinInput;
} // namespace

// Everything the bins of a run read, and the settings it was made with for the results file.
struct ElementRun::Snapshot
{
    BinInput input;
    ElemCtrlSnapshots rows;
    Analyzer::ElemsRunRows use; // the rows' Use boxes and standard ratios, the main target
    AElemsCondsSnapshot backgrounds;
    bool hasLast = false;
    ElemResult last;
    bool correlated = false; // a bin since the last slice had a correlation
};

ElementRun::ElementRun(MapRunFrame &runFrame, Analyzer &panel, QObject *parent)
    : QObject(parent)
    , frame(runFrame)
    , analyzer(panel)
{
    // Another mode ends the run with what it has recorded so far, once the code that changed
    // the mode has returned.
    connect(
        analyzer.modeGroup, QOverload<QAbstractButton *, bool>::of(&QButtonGroup::buttonToggled), this,
        [this] { frame.endByMode(*this, analyzer.elemsModeChosen()); }, Qt::QueuedConnection);
    // Rebuilt element rows take their maps with them: the run ends as Stop ends it. The list of
    // the last run's maps goes with them.
    connect(&analyzer, &Analyzer::elemRowsRebuilding, this, [this] {
        if (running())
            stop();
        mapList.clear();
        rows = 0;
    });
}

ElementRun::~ElementRun()
{
    frame.release(*this);
}

// The rows' maps kind by kind, then the two correlation maps.
QVector<Analyzed2DRes *> ElementRun::runMaps() const
{
    QVector<Analyzed2DRes *> m;
    for (int k = 0; k < ElemCtrl::mapKinds; ++k)
        for (ElemCtrl *row : qAsConst(analyzer.elems))
            m.append(row->map(k));
    m << &analyzer.elemsCorMap << &analyzer.elemsCorThMap;
    return m;
}

void ElementRun::start()
{
    const QVector<Analyzed2DRes *> maps = runMaps();
    const QVector<Analyzed2DRes *> rowMaps = maps.mid(0, maps.size() - 2);
    if (!frame.begin(*this, MapRunFrame::RunKind::Elems, cond, analyzer.elemsModeChosen(),
                     windowText("2D element analysis needs the element mode"), maps.mid(maps.size() - 2) + rowMaps,
                     windowText("the 2D element maps")))
        return;
    rows = analyzer.elems.size();
    MapRunFrame::resetMaps(maps, cond);
    mapList = maps;

    auto run = std::make_shared<Snapshot>();
    run->input = frame.input(cond);
    run->rows = analyzer.elemSnapshots();
    run->use = analyzer.elemsRunRows();
    run->backgrounds = analyzer.elemsBackgrounds();
    last = run;
    launchPass(run);
}

void ElementRun::launchPass(const std::shared_ptr<Snapshot> &run)
{
    RunEngine::Pass<ElemsBin> pass;
    pass.makeKernel = [run]() -> RunEngine::Pass<ElemsBin>::Kernel {
        auto gathered = std::make_shared<BinInput::Gathered>();
        return [run, gathered](const RunBin &bin, ElemsBin &rec) {
            const Snapshot &in = *run; // read only: every pool thread shares it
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
        frame.reachedBin(cond, bin);
        // A bin without correlation keeps the one before it, as the panel's field does.
        if (rec.correlated) {
            analyzer.correlation = rec.correlation;
            run->correlated = true;
        }
        recordBin(rec.result, analyzer.correlation);
        run->last = rec.result;
        run->hasLast = true;
    };
    frame.launch(*this, cond, std::move(pass));
}

void ElementRun::stop()
{
    frame.stop();
}

void ElementRun::recordElemsAtRegion()
{
    recordBin(analyzer.elemsResult, analyzer.correlation);
}

void ElementRun::recordBin(const ElemResult &r, double cor)
{
    const AnalyzeCond &ac = cond;
    const int n = rows;
    // Before the first element run there are no maps to file into.
    if (mapList.size() < 7 * n + 2)
        return;
    const QVector<double> *kinds[ElemCtrl::mapKinds]
        = {&r.dMut, &r.ratioToMain, &r.muPlus, &r.muMinus, &r.dE, &r.roi, &r.nroi};
    for (int k = 0; k < ElemCtrl::mapKinds; ++k) {
        for (int j = 0; j < n && j < kinds[k]->size(); ++j)
            mapList[j + k * n]->setData(ac.cx, ac.cy, ac.bx, ac.by, kinds[k]->at(j));
    }
    mapList[7 * n]->setData(ac.cx, ac.cy, ac.bx, ac.by, cor);
    mapList[7 * n + 1]->setData(ac.cx, ac.cy, ac.bx, ac.by, analyzer.corThreshold > cor ? 0 : cor);
}

// The rows' fields and the correlation as the latest bin recorded left them.
void ElementRun::showLatestBin()
{
    if (!last)
        return;
    Snapshot &run = *last;
    if (run.hasLast)
        analyzer.showElemsResult(run.last);
    if (run.correlated)
        analyzer.setCorrelation(analyzer.correlation);
    run.correlated = false;
}

void ElementRun::showProgress(double percent)
{
    analyzer.setElemsProgress(percent);
}

void ElementRun::showMapsOnTheWay()
{
    if (analyzer.elemsMapsShownOnTheWay())
        generateImages();
}

void ElementRun::finish()
{
    cond.next(); // past the last bin, as the walk leaves it
    generateImages();
    frame.updateView();
    frame.complete(summary());
}

QString ElementRun::summary() const
{
    const qint64 bins = RunRegion(cond).count();
    return tr("Element run: %1 bins in %2 s, %3 elements")
        .arg(bins)
        .arg(frame.elapsedText())
        .arg(analyzer.elems.size());
}

void ElementRun::generateImages()
{
    for (Analyzed2DRes *map : qAsConst(mapList))
        map->genImg();
    frame.showCurrentMap();
}

// --- the results file: the maps of the last run and the settings it was made with ---

bool ElementRun::addElemsEntry(ResultsEntry &e) const
{
    e.addRegion(cond);
    if (!last)
        return false;
    const Snapshot &run = *last;
    static const char *const kinds[ElemCtrl::mapKinds]
        = {"dMut", "ratio_to_main", "mu_plus", "mu_minus", "dE", "roi", "nroi"};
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
