// The phase analysis's panel "Stack Analysis", built after the runs (runs/PhaseRuns.h, built with
// the 2D runs in BodyRuns.cpp) with its wiring (mainwindow/PhaseWiring.h), and the result map
// the view shows.
#include "mainwindow/Body.h"

#include "mainwindow/PhaseWiring.h"
#include "mainwindow/WindowCare.h"

void Body::setupStackAnalysis()
{
    stackAnalysis = new StackAnalysis(nullptr);
    phaseWiring = std::make_unique<PhaseWiring>(PhaseWiring::Parts {ui, stackAnalysis, *phases, analyzer, batch});
    phaseWiring->savedByHand = [this](const QStringList &files) { care->reportSaved(files); };
}

Analyzed2DRes *Body::shownResultMap()
{
    return phaseWiring ? phaseWiring->shownResultMap() : analyzer->currentMap();
}
