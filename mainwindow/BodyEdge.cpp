// The edge and white-line maps in the window: the run built with the other runs (its passes
// hold the batch, as the residual-absorption run's do) and its panel "Edge and White Line",
// opened from the analysis panel: the panel's Run hands its settings to the run, the run's
// progress and maps go to the panel, and the panel shows the features of the bin under the
// pointer.
#include "mainwindow/Body.h"

#include "panels/Analyzer.h"
#include "panels/EdgeWhiteLine.h"

#include <cmath>
#include <type_traits>

namespace {
// The suggested edge of the form's recipe: Sorbentine's edge-search E0, the earlier builds'
// suggested edge energy.
template<class Suggestion> double suggestedEdgeOf(const Suggestion &s)
{
    if constexpr (std::is_same_v<Suggestion, SuggestElm>)
        return s.E0;
    else
        return double(s);
}
} // namespace

void Body::setupEdgeRun()
{
    edgePanel = new EdgeWhiteLine(this);
    edgePanel->setWindowFlag(Qt::Window);
    EdgeRuns::Hooks h;
    h.region = [this](AnalyzeCond &ac) { return fillAnalyzeCond(ac); };
    h.source = [this] { return passSource(); };
    h.recipe = [this] { return binRecipe(); };
    h.suggestedEdge = [this] { return suggestedEdgeOf(binRecipe().suggestion); };
    h.startPass = [this](RunEngine::Pass<EdgeRuns::Record> pass) { batch.startHoldingPass(std::move(pass)); };
    h.ended = [this](bool complete) {
        edgePanel->setRunning(false);
        if (!complete)
            return;
        edgePanel->setProgress(100);
        showEdgeMap();
    };
    h.stopped = [this] { edgePanel->setRunning(false); };
    edges = std::make_unique<EdgeRuns>(std::move(h));

    if (analyzer->ShowEdgeWhiteLine)
        connect(analyzer, &Analyzer::edgeWhiteLineAsked, edgePanel, [this] {
            showEdgeSettings();
            edgePanel->show();
            edgePanel->raise();
        });
    connect(edgePanel, &EdgeWhiteLine::runRequested, this, [this](const EdgeFeatureSettings &s) {
        edges->setSettings(s);
        startEdgeRun();
    });
    connect(edgePanel, &EdgeWhiteLine::stopRequested, this, [this] {
        if (edges->running())
            runEngine.stop();
    });
    connect(edgePanel, &EdgeWhiteLine::mapChosen, this, [this] { showEdgeMap(); });
    connect(&runEngine, &RunEngine::progressed, edgePanel, [this](qint64 done, qint64 total) {
        if (edges->running() && total > 0)
            edgePanel->setProgress(int(100 * done / total));
    });
}

bool Body::startEdgeRun()
{
    const bool started = edges->start();
    if (started) {
        edgePanel->setProgress(0);
        edgePanel->setRunning(edges->running());
    }
    return started;
}

void Body::showEdgeSettings()
{
    if (edgePanel)
        edgePanel->setSettings(edges->resolvedSettings());
}

void Body::showEdgeMap()
{
    if (!edgePanel || !edges->hasResult()) {
        if (edgePanel)
            edgePanel->clearMap();
        return;
    }
    const int m = edgePanel->shownMap();
    edgePanel->showMap(edges->map(m), EdgeRuns::mapUnit(m));
}

void Body::showEdgeBinAt(int x, int y)
{
    if (!edgePanel || !edges || !edgePanel->isVisible())
        return;
    EdgeFeatures f;
    edgePanel->showBin(edges->featuresAt(x, y, f) ? &f : nullptr);
}
