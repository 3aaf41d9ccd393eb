// The 2D element run: the bins analysed on the run engine's pool threads from values read once
// at the start, the answers filed into the maps in region order on the main thread, the result
// images and the run's results-file entry.
#include "mainwindow/ElementRun.h"

#include "analysis/AnalyzeProc.h"
#include "analysis/MapData.h"
#include "analysis/ResultsH5.h"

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
    Settings settings;
    std::shared_ptr<const ResultsInputs> inputs; // the stack the run read
    bool hasLast = false;
    ElemResult last;
    bool correlated = false; // a bin since the last slice had a correlation
};

ElementRun::ElementRun(MapRunFrame &runFrame, Hooks runHooks, QObject *parent)
    : QObject(parent)
    , frame(runFrame)
    , hooks(std::move(runHooks))
{
}

// A run analyses what the panel's mode selected when it began: another mode ends it with what
// it has recorded so far.
void ElementRun::modeChanged()
{
    frame.endByMode(*this, hooks.modeChosen());
}

// Rebuilt element rows take their maps with them: the run ends as Stop ends it. The list of the
// last run's maps goes with them.
void ElementRun::rowsRebuilding()
{
    if (running())
        stop();
    mapList.clear();
    rows = 0;
}

ElementRun::~ElementRun()
{
    frame.release(*this);
}

// The rows' maps kind by kind, then the two correlation maps.
QVector<MapData *> ElementRun::runMaps(const PanelMaps &p)
{
    QVector<MapData *> m;
    for (int k = 0; k < elementMapKinds; ++k)
        for (const QVector<MapData *> &row : p.rows)
            m.append(row.value(k));
    m << p.correlation << p.correlationThreshold;
    return m;
}

void ElementRun::start()
{
    const PanelMaps panel = hooks.maps();
    const QVector<MapData *> maps = runMaps(panel);
    const QVector<MapData *> rowMaps = maps.mid(0, maps.size() - 2);
    if (!frame.begin(*this, MapRunFrame::RunKind::Elems, cond, hooks.modeChosen(),
                     windowText("2D element analysis needs the element mode"), maps.mid(maps.size() - 2) + rowMaps,
                     windowText("the 2D element maps")))
        return;
    rows = panel.rows.size();
    MapRunFrame::resetMaps(maps, cond);
    mapList = maps;

    auto run = std::make_shared<Snapshot>();
    run->input = frame.input(cond);
    run->inputs = run->input.source.resultsInputs();
    run->settings = hooks.settings();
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
            const Settings &set = in.settings;
            AnalyzeProc::elementsOf(in.input.spectrumAt(bin, *gathered), set.rows, set.use.mainTarget, set.backgrounds,
                                    rec.result);
            // The panel's correlation of the bin's ratios with the rows' standard ratios.
            double A = 0, B = 0, C = 0;
            for (int i = 0; i < set.rows.size(); ++i) {
                if (!set.use.used[i])
                    continue;
                const double r = rec.result.ratioToMain[i], s = set.use.stdRatios[i];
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
            hooks.keepCorrelation(rec.correlation);
            run->correlated = true;
        }
        recordBin(rec.result, hooks.correlation());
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
    recordBin(hooks.latestAnswer(), hooks.correlation());
}

void ElementRun::recordBin(const ElemResult &r, double cor)
{
    const AnalyzeCond &ac = cond;
    const int n = rows;
    // Before the first element run there are no maps to file into.
    if (mapList.size() < 7 * n + 2)
        return;
    const QVector<double> *kinds[elementMapKinds]
        = {&r.dMut, &r.ratioToMain, &r.muPlus, &r.muMinus, &r.dE, &r.roi, &r.nroi};
    for (int k = 0; k < elementMapKinds; ++k) {
        for (int j = 0; j < n && j < kinds[k]->size(); ++j)
            mapList[j + k * n]->setData(ac.cx, ac.cy, ac.bx, ac.by, kinds[k]->at(j));
    }
    mapList[7 * n]->setData(ac.cx, ac.cy, ac.bx, ac.by, cor);
    mapList[7 * n + 1]->setData(ac.cx, ac.cy, ac.bx, ac.by, hooks.correlationThreshold() > cor ? 0 : cor);
}

// The rows' fields and the correlation as the latest bin recorded left them.
void ElementRun::showLatestBin()
{
    if (!last)
        return;
    Snapshot &run = *last;
    if (run.hasLast)
        hooks.showBin(run.last);
    if (run.correlated)
        hooks.showCorrelation(hooks.correlation());
    run.correlated = false;
}

void ElementRun::showProgress(double percent)
{
    hooks.showProgress(percent);
}

void ElementRun::showMapsOnTheWay()
{
    if (hooks.mapsShownOnTheWay())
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
        .arg(hooks.maps().rows.size());
}

void ElementRun::generateImages()
{
    hooks.makePictures(mapList);
    frame.showCurrentMap();
}

// --- the results file: the maps of the last run and the settings it was made with ---

bool ElementRun::addElemsEntry(ResultsEntry &e) const
{
    e.addRegion(cond);
    if (!last)
        return false;
    const Snapshot &run = *last;
    static const char *const kinds[elementMapKinds]
        = {"dMut", "ratio_to_main", "mu_plus", "mu_minus", "dE", "roi", "nroi"};
    const PanelMaps p = hooks.maps();
    // Rows rebuilt since the run carry new maps without data, which add nothing.
    for (int j = 0; j < p.rows.size(); ++j) {
        for (int k = 0; k < elementMapKinds; ++k) {
            if (const MapData *map = p.rows.at(j).value(k))
                e.addMap(QStringLiteral("%1_%2").arg(QLatin1String(kinds[k])).arg(j), *map);
        }
    }
    e.addMap(QStringLiteral("correlation"), *p.correlation);
    e.addMap(QStringLiteral("correlation_threshold"), *p.correlationThreshold);
    if (e.maps.isEmpty())
        return false;
    e.inputs = run.inputs;
    const Settings &set = run.settings;
    e.attributes.append({QStringLiteral("main_target"), set.use.mainTarget});
    e.attributes.append({QStringLiteral("background_dMut"), set.backgrounds.bgDMut});
    e.attributes.append({QStringLiteral("background_dE_eV"), set.backgrounds.bgDE});
    e.attributes.append({QStringLiteral("background_ROI"), set.backgrounds.bgROI});
    e.attributes.append({QStringLiteral("background_NROI"), set.backgrounds.bgNROI});
    e.attributes.append({QStringLiteral("correlation_threshold"), hooks.correlationThreshold()});
    const QStringList names = hooks.names();
    for (int j = 0; j < set.rows.size(); ++j) {
        const ElemCtrlSnapshot &r = set.rows.at(j);
        const QString p = QStringLiteral("element_%1_").arg(j);
        if (j < names.size())
            e.attributes.append({p + QStringLiteral("name"), names.at(j)});
        e.attributes.append({p + QStringLiteral("edge_eV"), r.eng});
        e.attributes.append({p + QStringLiteral("jump_half_width_eV"), r.prePostDE});
        e.attributes.append({p + QStringLiteral("roi_start_eV"), r.roiStart});
        e.attributes.append({p + QStringLiteral("roi_end_eV"), r.roiEnd});
        e.attributes.append({p + QStringLiteral("threshold_dMut"), r.thDMut});
        e.attributes.append({p + QStringLiteral("no_negative"), r.noNeg});
        e.attributes.append({p + QStringLiteral("used"), j < set.use.used.size() && set.use.used.at(j)});
    }
    return true;
}
