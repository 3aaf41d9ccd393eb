// The phase analysis's panel "Stack Analysis", built after the runs (runs/PhaseRuns.h, built with
// the 2D runs in BodyRuns.cpp) with its wiring (mainwindow/PhaseWiring.h), and the result map
// the view shows.
#include "mainwindow/Body.h"

#include "image/TiffData.h"
#include "mainwindow/PhaseWiring.h"
#include "mainwindow/WindowCare.h"

#include <algorithm>

void Body::setupStackAnalysis()
{
    stackAnalysis = new StackAnalysis(nullptr);
    phaseWiring = std::make_unique<PhaseWiring>(PhaseWiring::Parts {ui, stackAnalysis, *phases, analyzer, batch});
    phaseWiring->savedByHand = [this](const QStringList &files) { care->reportSaved(files); };
    // The panel's hints follow the data as it comes into sight.
    connect(stackAnalysis, &StackAnalysis::shown, this, [this] {
        double lo = 1, hi = 0;
        for (const TiffData *image : imageStacks.images(ImageStacks::Stack::I1)) {
            if (lo > hi)
                lo = hi = image->energy;
            lo = std::min(lo, image->energy);
            hi = std::max(hi, image->energy);
        }
        stackAnalysis->setStackRange(lo, hi);
        stackAnalysis->setShiftMapLoaded(imageStacks.shiftMap().data != nullptr);
    });
}

Analyzed2DRes *Body::shownResultMap()
{
    return phaseWiring ? phaseWiring->shownResultMap() : analyzer->currentMap();
}
