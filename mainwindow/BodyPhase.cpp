// The window's side of the phase analysis (runs/PhaseRuns.h, built with the 2D runs in
// BodyRuns.cpp): the panel "Stack Analysis" wired to it, the map it shows in the image view and
// the cluster spectra handed to the analysis panel's reference rows.
#include "mainwindow/Body.h"

#include "app/BuildVariant.h"
#include "app/Log.h"
#include "panels/LCFReference.h"
#include "widgets/ColorTables.h"

#include <QCoreApplication>

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

PhaseSettings componentSettings(const StackAnalysis::Settings &p)
{
    PhaseSettings s;
    if (!p.allEnergies) {
        s.e1 = p.energyFrom;
        s.e2 = p.energyTo;
    }
    s.normalised = p.normalised;
    s.centred = p.centred;
    s.scoreCount = p.scoreCount;
    return s;
}

ClusterSettings clusterSettings(const StackAnalysis::Settings &p)
{
    ClusterSettings s;
    s.count = p.clusters;
    s.seed = p.seed;
    s.weightExponent = p.weightExponent;
    s.dropFirst = p.dropFirst;
    s.components = p.components;
    return s;
}

StackAnalysis::ComponentsView componentsView(const ComponentResult &r)
{
    StackAnalysis::ComponentsView v;
    v.energies = r.energies;
    v.eigenvalues = r.eigenvalues;
    v.eigenvectors = r.eigenvectors;
    v.suggested = r.suggested;
    v.elbow = r.elbow;
    v.bins = r.bins;
    v.leftOut = r.leftOutBins;
    v.scoreMaps = r.scoreCount;
    return v;
}

StackAnalysis::ClustersView clustersView(const ClusterResult &r)
{
    StackAnalysis::ClustersView v;
    v.energies = r.energies;
    v.spectra = r.spectra;
    v.counts = r.counts;
    return v;
}

} // namespace

void Body::setupStackAnalysis()
{
    stackAnalysis = new StackAnalysis(nullptr);
    if (analyzer->ShowStackAnalysis)
        connect(analyzer, &Analyzer::stackAnalysisAsked, stackAnalysis, [this] {
            stackAnalysis->show();
            stackAnalysis->raise();
        });
    connect(stackAnalysis, &StackAnalysis::componentsRequested, this, [this] { startPhaseComponents(); });
    connect(stackAnalysis, &StackAnalysis::clustersRequested, this, [this] { startPhaseClusters(); });
    connect(stackAnalysis, &StackAnalysis::componentsStopRequested, this, [this] {
        if (phases->currentStep() == PhaseRuns::Step::Components)
            phases->stop();
    });
    connect(stackAnalysis, &StackAnalysis::clustersStopRequested, this, [this] {
        if (phases->currentStep() == PhaseRuns::Step::Clusters)
            phases->stop();
    });
    connect(stackAnalysis, &StackAnalysis::componentCountChosen, this, [this](int s) { phases->setComponentCount(s); });
    connect(stackAnalysis, &StackAnalysis::mapRequested, this,
            [this](StackAnalysis::MapKind kind, int n) { showPhaseMap(kind, n); });
    connect(stackAnalysis, &StackAnalysis::saveTableRequested, this,
            [this](const QString &f) { phases->saveTable(f); });
    connect(stackAnalysis, &StackAnalysis::saveSpectraRequested, this,
            [this](const QString &f) { phases->saveClusterSpectra(f); });
    connect(stackAnalysis, &StackAnalysis::useAsReferencesRequested, this,
            [this](const QString &folder) { useClustersAsReferences(folder); });

    connect(phases.get(), &PhaseRuns::progressed, this, [this](double percent, double) {
        if (phaseStepKind == PhaseRuns::Step::Clusters)
            stackAnalysis->setClustersProgress(percent);
        else
            stackAnalysis->setComponentsProgress(percent);
    });
    // A step stopped (by its Stop, another pass or a load that changes what it reads) keeps
    // the results before it.
    connect(phases.get(), &PhaseRuns::stepStopped, this, [this](PhaseRuns::Step) { showPhaseStepRunning(); });
    connect(phases.get(), &PhaseRuns::componentsFinished, this,
            [this](bool ok, const QString &) { phaseStepFinished(PhaseRuns::Step::Components, ok); });
    connect(phases.get(), &PhaseRuns::clustersFinished, this,
            [this](bool ok, const QString &) { phaseStepFinished(PhaseRuns::Step::Clusters, ok); });
}

// A step refused at its start ends at once (its reason written, its end reported under its own
// number) and leaves a step under way running, which keeps its number and its bar.
bool Body::startPhaseStep(PhaseRuns::Step kind)
{
    const quint64 number = ++phaseSteps;
    const PhaseRuns::Step before = phaseStepKind;
    phaseStepKind = kind;
    startingStep = number;
    const bool components = kind == PhaseRuns::Step::Components;
    if (components)
        stackAnalysis->setComponentsProgress(0);
    else
        stackAnalysis->setClustersProgress(0);
    const bool started = components ? phases->startComponents(componentSettings(stackAnalysis->settings()))
                                    : phases->startClusters(clusterSettings(stackAnalysis->settings()));
    startingStep = 0;
    if (started && phases->currentStep() == kind)
        runningStep = number;
    else
        phaseStepKind = phases->running() ? before : kind;
    showPhaseStepRunning();
    return started && phases->currentStep() == kind;
}

bool Body::startPhaseComponents()
{
    return startPhaseStep(PhaseRuns::Step::Components);
}

bool Body::startPhaseClusters()
{
    return startPhaseStep(PhaseRuns::Step::Clusters);
}

void Body::showPhaseStepRunning()
{
    stackAnalysis->setComponentsRunning(phases->currentStep() == PhaseRuns::Step::Components);
    stackAnalysis->setClustersRunning(phases->currentStep() == PhaseRuns::Step::Clusters);
}

void Body::awaitPhaseStep()
{
    batch.awaitPhaseStep(runningStep);
}

void Body::phaseStepFinished(PhaseRuns::Step kind, bool ok)
{
    showPhaseStepRunning();
    if (!ok)
        return;
    if (kind == PhaseRuns::Step::Components) {
        stackAnalysis->setComponentsProgress(100);
        stackAnalysis->showComponents(componentsView(phases->components()));
        // The panel's S is the one the clusters use.
        phases->setComponentCount(stackAnalysis->settings().components);
    } else {
        stackAnalysis->setClustersProgress(100);
        stackAnalysis->showClusters(clustersView(phases->clusters()));
    }
}

bool Body::showPhaseMap(StackAnalysis::MapKind kind, int n)
{
    bool filled = false;
    QVector<QColor> classes;
    switch (kind) {
    case StackAnalysis::MapKind::Score:
        filled = phases->fillScoreMap(n - 1, phaseMap);
        break;
    case StackAnalysis::MapKind::Clusters:
        filled = phases->fillClusterMap(phaseMap);
        if (filled)
            classes = clusterColours(phases->clusters().counts.size());
        break;
    case StackAnalysis::MapKind::Error:
        filled = phases->fillErrorMap(phaseMap);
        break;
    }
    if (!filled)
        return false;
    phaseMap.setClassColours(classes);
    phaseMap.imageFormat = classes.isEmpty() ? GrayFormat : HotFormat;
    phaseMap.genImg();
    if (classes.isEmpty())
        phaseMap.updateColorBar();
    if (!ui.ShowResAnalysis->isChecked())
        ui.ShowResAnalysis->setChecked(true); // shows the panel's map first: replaced below
    ui.dispA->overlay = &phaseMap;
    ui.dispA->setShowOverlayer(true);
    ui.dispA->update();
    return true;
}

Analyzed2DRes *Body::shownResultMap()
{
    if (ui.dispA->overlay == &phaseMap && ui.ShowResAnalysis->isChecked())
        return &phaseMap;
    return analyzer->currentMap();
}

QStringList Body::useClustersAsReferences(const QString &folder)
{
    const QStringList files = phases->writeReferenceSpectra(folder);
    if (files.isEmpty())
        return files;
    while (analyzer->refs.size() < files.size())
        analyzer->AddRef->click();
    for (int i = 0; i < analyzer->refs.size(); ++i) {
        if (i < files.size())
            analyzer->setLCFStd(i, true, 0, files.at(i), QStringLiteral("0"));
        else
            analyzer->refs[i]->XFS->setUse(false); // the row follows its box
    }
    qDebug().noquote() << QStringLiteral("Cluster spectra as references: %1 files in %2").arg(files.size()).arg(folder);
    return files;
}

// The legend of the cluster map while the view shows it: each cluster's colour, number and
// member count, and the colour of the bins left out, in the view's top left corner.
void Body::drawPhaseLegend(QPainter *p)
{
    if (shownResultMap() != &phaseMap || phaseMap.classColours().isEmpty() || !phases->hasClusters())
        return;
    const QVector<QColor> &colours = phaseMap.classColours();
    const QVector<int> &counts = phases->clusters().counts;
    QStringList texts;
    for (int i = 0; i < colours.size(); ++i)
        texts << QStringLiteral("%1 (%2)").arg(i + 1).arg(counts.value(i));
    texts << tr("left out");
    const QFontMetrics fm = p->fontMetrics();
    int width = 0;
    for (const QString &t : qAsConst(texts))
        width = std::max(width, fm.horizontalAdvance(t));
    const int row = fm.height() + 2;
    p->save();
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(255, 255, 255, 210));
    p->drawRect(4, 4, width + 30, row * texts.size() + 6);
    for (int i = 0; i < texts.size(); ++i) {
        const int y = 7 + i * row;
        p->fillRect(QRect(8, y + (row - 10) / 2, 14, 10),
                    i < colours.size() ? colours[i] : Analyzed2DRes::leftOutColour());
        p->setPen(Qt::black);
        p->drawText(26, y + fm.ascent(), texts[i]);
    }
    p->restore();
}
