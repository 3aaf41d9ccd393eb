// The window's side of the 2D LCF and element runs (mainwindow/LcfRun.h, mainwindow/ElementRun.h
// and the frame they share, mainwindow/MapRunFrame.h): the analysis region
// of the per-bin passes, the runs' hooks into the window, and the slots the panel, the batch
// and the tests address the runs by.
#include "mainwindow/Body.h"

#include "mainwindow/PhaseWiring.h"
#include "panels/BatchCtrl.h"
#include "widgets/RunProgress.h"

bool Body::fillAnalyzeCond(AnalyzeCond &ac)
{
    if (imageStacks.images(ImageStacks::Stack::I1).isEmpty())
        return false;
    const QRectF area = ui.dispA->selected ? QRectF(ui.dispA->selX, ui.dispA->selY, ui.dispA->selW, ui.dispA->selH)
                                        : QRectF(ui.dispA->viewX, ui.dispA->viewY, ui.dispA->viewW, ui.dispA->viewH);
    // Half sizes as magnitudes within the image and a region within one bin of it, so that the
    // steps always move on and every walk ends soon.
    const TiffData *first = imageStacks.images(ImageStacks::Stack::I1).first();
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

void Body::analyzeAPoint(AnalyzeCond &ac)
{
    const double shift = energyShiftAt(ac.cx, ac.cy);
    const BinRecipe r = binRecipe();
    XafsSpectrum s = r.spectrum(binSpectrumAt(ac.cx, ac.cy, ac.bx, ac.by), shift);
    analyzer->analyzeSpectrum(s, r.fitSuggestion);
}

void Body::setupRunConnections()
{
    MapRunFrame::Hooks hooks;
    hooks.region = [this](AnalyzeCond &ac) { return fillAnalyzeCond(ac); };
    hooks.source = [this] { return passSource(); };
    hooks.recipe = [this] { return binRecipe(); };
    hooks.keepSuggestion = [this](const FitSuggestion &s) { analyzer->keepSuggestion(s); };
    hooks.panelBusy = [this](bool busy) { analyzer->setContAccess(busy); };
    hooks.showCurrentMap = [this] { ui.dispA->overlay = analyzer->currentMap(); };
    hooks.updateView = [this] { ui.dispA->update(); };
    // A batch line waiting for the run that ends is answered; one that waits for another run,
    // or for none, is not.
    hooks.runEnded = [this] {
        noteMapsMade(runs.frame->lastKind());
        batch.runEnded(runs.frame->serial());
    };
    hooks.runSummary = [this](const QString &line) {
        if (batchCtrl)
            batchCtrl->Log(line + QLatin1Char('\n'));
        // A run started from the panel ends on its first map; a script's view stays as it is.
        if (runs.frame->serial() == panelRun && !ui.ShowResAnalysis->isChecked())
            ui.ShowResAnalysis->setChecked(true);
    };
    hooks.runStopped = [this](RunKind kind, qint64 done, qint64 total) {
        noteMapsMade(kind);
        RunProgress *bar = kind == RunKind::Elems ? analyzer->elemsRunBar() : analyzer->lcfRunBar();
        bar->showNote(tr("Stopped after %1 of %2 bins: the maps keep those").arg(done).arg(total));
    };
    runs.frame = std::make_unique<MapRunFrame>(runEngine, std::move(hooks));
    runs.lcf = std::make_unique<LcfRun>(*runs.frame, LcfRun::hooksOn(*analyzer));
    LcfRun::follow(*runs.lcf, *analyzer);
    runs.elements = std::make_unique<ElementRun>(*runs.frame, ElementRun::hooksOn(*analyzer));
    ElementRun::follow(*runs.elements, *analyzer);

    PhaseRuns::Hooks phaseHooks;
    phaseHooks.region = [this](AnalyzeCond &ac) { return fillAnalyzeCond(ac); };
    phaseHooks.source = [this] { return passSource(); };
    phaseHooks.recipe = [this] { return binRecipe(); };
    // A batch line waiting for the step that ends is answered: a step refused as it starts ends
    // under its own number, any other is the step under way.
    phaseHooks.stepEnded = [this] {
        if (phaseWiring)
            batch.phaseStepEnded(phaseWiring->endingStep());
    };
    phases = std::make_unique<PhaseRuns>(runEngine, std::move(phaseHooks));
    setupEdgeRun();
}

void Body::noteMapsMade(RunKind kind)
{
    if (kind == RunKind::LCF)
        care->noteMapsMade(runs.lcf->maps() + runs.lcf->panelMapsFilled());
    else if (kind == RunKind::Elems)
        care->noteMapsMade(runs.elements->maps());
}

void Body::startLCF2DAnalysis()
{
    runs.lcf->start();
}

void Body::stop2DAnalysis()
{
    runs.lcf->stop();
}

void Body::generateResImages()
{
    runs.lcf->generateImages();
}

void Body::startElems2DAnalysis()
{
    runs.elements->start();
}

void Body::stopElems2DAnalysis()
{
    runs.elements->stop();
}

void Body::recordElemsResForAPoint()
{
    runs.elements->recordElemsAtRegion();
}

void Body::generateElemsResImages()
{
    runs.elements->generateImages();
}

void Body::setupResAnalysisImage()
{
    if (Analyzed2DRes *map = shownResultMap())
        map->genImg();
}

void Body::MapRunParts::reset()
{
    elements.reset();
    lcf.reset();
    frame.reset();
}
