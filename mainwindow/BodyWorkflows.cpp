// The workflows the window hands whole tasks to (mainwindow/Workflows.h): built with the
// analysis panel, their hooks filled from the window's form, stacks and panels, and the slots
// by which the panels and the batch start them.
#include "mainwindow/Body.h"

#include "panels/SumUpCtrl.h"

// The hooks read the form, stacks and panels at the moment they are called, so a change made after
// setup is seen by the next task. They capture this, so they must not be called once the window is
// gone. The analyzer has to exist beforehand, because its maps are handed over here, and the slots
// below dereference what is built here, so this must run before them.
void Body::setupWorkflows()
{
    SumUp::Hooks sum;
    sum.region = [this](AnalyzeCond &ac) { return fillAnalyzeCond(ac); };
    // Copies the panel's ranges in their order into a separate list, so later edits in the panel
    // do not change what the caller holds; no ranges give an empty list.
    sum.ranges = [this] {
        QVector<SumUpSpan> spans;
        for (const SumUpRange &r : qAsConst(analyzer->SumUpC->ranges))
            spans.append({r.first, r.end});
        return spans;
    };
    sum.images = [this] { return imageStacks.images(ImageStacks::Stack::I1); };
    sum.stopPassBeforeDataChange = [this] { stopPassBeforeDataChange(); };
    sum.startHoldingPass = [this](RunEngine::Pass<double> pass) { batch.startHoldingPass(std::move(pass)); };
    sum.renderMap = [this] {
        // The image is generated first, so that the picture returned shows the map's present
        // values.
        analyzer->sumUpMap.genImg();
        return analyzer->sumUpMap.picture();
    };
    sum.logSaved = [this](const QStringList &fileNames) { care->logSaved(fileNames); };
    flows.sumUp = std::make_unique<SumUp>(analyzer->sumUpMap, std::move(sum));

    FourierDiagnostic::Hooks fourier;
    fourier.hasImages = [this] { return !imageStacks.images(ImageStacks::Stack::I1).isEmpty(); };
    fourier.region = [this](AnalyzeCond &ac) { return fillAnalyzeCond(ac); };
    fourier.stopPassBeforeDataChange = [this] { stopPassBeforeDataChange(); };
    fourier.source = [this] { return binSpectrumSource(); };
    fourier.startHoldingPass
        = [this](RunEngine::Pass<FourierDiagnostic::Record> pass) { batch.startHoldingPass(std::move(pass)); };
    flows.fourier = std::make_unique<FourierDiagnostic>(std::move(fourier));

    ResidualAbsorption::Hooks ra;
    ra.region = [this](AnalyzeCond &ac) { return fillAnalyzeCond(ac); };
    // The three maps go into one check, so the answer covers them together and not one at a time.
    ra.mapsFit = [this](const AnalyzeCond &ac) {
        return mapsFitInMemory({&analyzer->dmutMap, &analyzer->restMap, &analyzer->ratioMap}, ac,
                               tr("the residual absorption maps"));
    };
    ra.settings = [this] {
        const Analyzer::RASettings s = analyzer->raSettings();
        // Filled by position: factor then energy must match the order in which Settings declares
        // them.
        return ResidualAbsorption::Settings {s.factor, s.energy};
    };
    ra.stopPassBeforeDataChange = [this] { stopPassBeforeDataChange(); };
    ra.source = [this] { return passSource(); };
    ra.recipe = [this] { return binRecipe(); };
    ra.startHoldingPass
        = [this](RunEngine::Pass<ResidualAbsorption::Record> pass) { batch.startHoldingPass(std::move(pass)); };
    ra.showMaps = [this] {
        analyzer->dmutMap.genImg();
        analyzer->restMap.genImg();
        analyzer->ratioMap.genImg();
        // Asked for after the images are rebuilt, so the overlay is the map selected when this
        // hook runs, whichever was selected when the analysis began.
        ui.dispA->overlay = analyzer->currentMap();
    };
    ra.logSummary = [this](const QString &line) { care->logProgressLine(line); };
    flows.residual = std::make_unique<ResidualAbsorption>(
        ResidualAbsorption::Maps {analyzer->dmutMap, analyzer->restMap, analyzer->ratioMap}, std::move(ra));

    SpectraExport::Hooks spectra;
    spectra.region = [this](AnalyzeCond &ac) { return fillAnalyzeCond(ac); };
    spectra.stopPass = [this] { stopPassBeforeDataChange(); };
    spectra.source = [this] { return passSource(); };
    spectra.recipe = [this] { return binRecipe(); };
    // Captures nothing, unlike the other hooks, so no window state can be reached through it.
    spectra.progressLine = [](double percent) { return rowDebugLine("Save Xafs Spectra : Progress", percent); };
    spectra.startHoldingPass
        = [this](RunEngine::Pass<SpectraExport::Record> pass) { batch.startHoldingPass(std::move(pass)); };
    spectra.logSaved = [this](const QStringList &fileNames) { care->logSaved(fileNames); };
    flows.spectra = std::make_unique<SpectraExport>(std::move(spectra));

    setupMapExport();
}

void Body::execFourierA()
{
    flows.fourier->start();
}

void Body::doSumUp()
{
    flows.sumUp->start();
}

void Body::startRA2DAnalysis()
{
    flows.residual->start();
}

// Goes to run() directly, where startRA2DAnalysis() goes to start().
void Body::runRA2DAnalysis()
{
    flows.residual->run();
}

void Body::generateRAResImage()
{
    flows.residual->makeRatio();
}

// The boxes are read when the slot is called and are independent, so none to three forms can be
// asked for: with the first and last ticked, normalized and raw are true and rawXafs is false.
void Body::saveEachSpectrum(QString fname)
{
    SpectraExport::Checked forms;
    forms.normalized = ui.SaveAsNormalizedXAFS->isChecked();
    forms.rawXafs = ui.SaveAsRawXAFS->isChecked();
    forms.raw = ui.SaveAsRaw->isChecked();
    flows.spectra->saveChecked(fname, forms);
}

// This slot and the two after it each name one form themselves and ignore the check boxes.
void Body::saveEachNormalizedXafsSpectrum(QString fname)
{
    flows.spectra->save(fname, SpectraExport::Form::Normalized);
}

void Body::saveEachRawXafsSpectrum(QString fname)
{
    flows.spectra->save(fname, SpectraExport::Form::RawXafs);
}

void Body::saveEachRawSpectrum(QString fname)
{
    flows.spectra->save(fname, SpectraExport::Form::Raw);
}
