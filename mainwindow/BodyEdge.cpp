// The edge and white-line maps in the window: the run built with the other runs (its passes
// hold the batch, as the residual-absorption run's do), its settings shown by its panel.
#include "mainwindow/Body.h"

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
    EdgeRuns::Hooks h;
    h.region = [this](AnalyzeCond &ac) { return fillAnalyzeCond(ac); };
    h.source = [this] { return passSource(); };
    h.recipe = [this] { return binRecipe(); };
    h.suggestedEdge = [this] { return suggestedEdgeOf(binRecipe().suggestion); };
    h.startPass = [this](RunEngine::Pass<EdgeRuns::Record> pass) { batch.startHoldingPass(std::move(pass)); };
    h.ended = [this](bool) { showEdgeSettings(); };
    edges = std::make_unique<EdgeRuns>(std::move(h));
}

bool Body::startEdgeRun()
{
    return edges->start();
}

void Body::showEdgeSettings() { }
