/*
 * Turns the stack panel's requests into calls on the phase runs, and the runs' signals into what
 * the panel and the image view show. Small converters copy the panel's fields into run settings
 * and the results back into view structs. Every start goes through startStep, which numbers it;
 * the finished signals lead to stepFinished, which hands over the results and may put a first map
 * on the view. The maps share one phaseMap object, so each new one replaces the one before.
 * Spectra written to files can also be loaded into the analysis panel's reference rows.
 */
#include "mainwindow/PhaseWiring.h"

#include "app/Log.h"
#include "mainwindow/Body.h"
#include "panels/Analyzer.h"
#include "panels/LCFReference.h"
#include "widgets/ColorTables.h"

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Copies the panel's fields for a component step. The window e1 to e2 is set only when the panel
// restricts the energies; otherwise both keep the values PhaseSettings starts with, and the
// panel's energyFrom and energyTo have no effect.
PhaseSettings componentSettings(const StackAnalysis::Settings &p)
{
    PhaseSettings s;
    if (!p.allEnergies) {
        s.e1 = p.energyFrom;
        s.e2 = p.energyTo;
    }
    s.normalised = p.normalised;
    s.jumpThreshold = p.jumpThreshold;
    s.centred = p.centred;
    s.scoreCount = p.scoreCount;
    return s;
}

// The cluster step reads the same panel settings as the component step but takes other fields: the
// component count, the seed and the weighting are used here, while the energy window belongs to
// componentSettings.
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

NnmaSettings nnmaSettings(const StackAnalysis::NnmaFields &p)
{
    NnmaSettings s;
    s.count = p.count;
    // The panel gives the start as a plain int, so it is held to 0..2 before the cast: a 5 becomes
    // 2 and a -1 becomes 0. A further Start value needs the upper limit raised too.
    s.start = NnmaSettings::Start(std::clamp(p.start, 0, 2));
    s.lambdaSparse = p.lambdaSparse;
    s.lambdaSim = p.lambdaSim;
    s.tolerance = p.tolerance;
    s.maxIterations = p.maxIterations;
    s.stride = p.stride;
    return s;
}

StackAnalysis::NnmaView nnmaView(const NnmaResult &r)
{
    StackAnalysis::NnmaView v;
    v.energies = r.energies;
    v.spectra = r.spectra;
    v.share = r.share;
    v.cost = QVector<double>(r.cost.begin(), r.cost.end());
    v.stopReason = r.stopReason;
    return v;
}

// y of the curve at x, linear between its points, its end values beyond them.
double interpolated(const QVector<QPointF> &points, double x)
{
    // An empty curve has no value to give, so the answer is NaN rather than a zero that would pass
    // for data.
    if (points.isEmpty())
        return std::nan("");
    // This test and the next leave only x strictly between the first and last points, so the
    // search below finds a point that has another before it; without them after - 1 could step in
    // front of the array.
    if (x <= points.first().x())
        return points.first().y();
    if (x >= points.last().x())
        return points.last().y();
    // The binary search needs the points in ascending x. It finds the first point with x not below
    // the one asked for, so a and b enclose it.
    const auto after
        = std::lower_bound(points.begin(), points.end(), x, [](const QPointF &p, double v) { return p.x() < v; });
    const QPointF &b = *after, &a = *(after - 1);
    // With a = (0, 0), b = (10, 5) and x = 4 this gives 0 + 5 * 4 / 10 = 2. The test for equal x
    // keeps the division from a zero width.
    return b.x() == a.x() ? b.y() : a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x());
}

// Copies the result into the panel's own view type, so that the panel shows it without knowing the
// runs' result types. The names differ in two places: leftOutBins becomes leftOut and scoreCount
// becomes scoreMaps.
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

// Makes all the connections once. The lambdas read the parts and savedByHand when they are called,
// so savedByHand may be set after construction.
PhaseWiring::PhaseWiring(Parts p)
    : parts(p)
{
    // The colour bar's caption, in the language of the interface.
    phaseMap.quantity = QCoreApplication::translate("PhaseWiring", "Phase Map");
    // The analysis panel may come without this button; the signal is connected only when it is
    // there.
    if (parts.analyzer->ShowStackAnalysis)
        connect(parts.analyzer, &Analyzer::stackAnalysisAsked, parts.panel, [this] {
            parts.panel->show();
            parts.panel->raise();
        });
    // A step the panel's button started shows its first map when it ends.
    connect(parts.panel, &StackAnalysis::componentsRequested, this, [this] {
        // Read right after a successful start, runningStep is the number startStep has just given.
        // A refused start leaves panelStep alone, so an earlier step started from the panel still
        // gets its map.
        if (startComponents())
            panelStep = runningStep;
    });
    connect(parts.panel, &StackAnalysis::clustersRequested, this, [this] {
        if (startClusters())
            panelStep = runningStep;
    });
    // Each Stop acts only while its own kind is under way, so a click on one does not end a step
    // of another kind.
    connect(parts.panel, &StackAnalysis::componentsStopRequested, this, [this] {
        if (parts.runs.currentStep() == PhaseRuns::Step::Components)
            parts.runs.stop();
    });
    connect(parts.panel, &StackAnalysis::clustersStopRequested, this, [this] {
        if (parts.runs.currentStep() == PhaseRuns::Step::Clusters)
            parts.runs.stop();
    });
    connect(parts.panel, &StackAnalysis::componentCountChosen, this,
            [this](int s) { parts.runs.setComponentCount(s); });
    connect(parts.panel, &StackAnalysis::mapRequested, this,
            [this](StackAnalysis::MapKind kind, int n) { showMap(kind, n); });
    // Each save by the panel's buttons says what it wrote.
    const auto report = [this](const QStringList &files) {
        // An empty list means nothing was written, so nothing is reported; the callback itself is
        // optional.
        if (savedByHand && !files.isEmpty())
            savedByHand(files);
    };
    connect(parts.panel, &StackAnalysis::saveTableRequested, this, [this, report](const QString &f) {
        if (parts.runs.saveTable(f))
            report({f});
    });
    connect(parts.panel, &StackAnalysis::saveSpectraRequested, this, [this, report](const QString &f) {
        if (parts.runs.saveClusterSpectra(f))
            report({f});
    });
    connect(parts.panel, &StackAnalysis::useAsReferencesRequested, this,
            [this, report](const QString &folder) { report(useClustersAsReferences(folder)); });
    // Unlike the two starts above, this one does not set panelStep, so the end of a non-negative
    // step leaves the image view as it is.
    connect(parts.panel, &StackAnalysis::nnmaRequested, this, [this] { startNnma(); });
    connect(parts.panel, &StackAnalysis::nnmaStopRequested, this, [this] {
        if (parts.runs.currentStep() == PhaseRuns::Step::Nnma)
            parts.runs.stop();
    });
    connect(parts.panel, &StackAnalysis::saveNnmaSpectraRequested, this, [this, report](const QString &f) {
        if (parts.runs.saveNnmaSpectra(f))
            report({f});
    });
    connect(parts.panel, &StackAnalysis::useNnmaAsReferencesRequested, this,
            [this, report](const QString &folder) { report(useNnmaAsReferences(folder)); });
    connect(&parts.runs, &PhaseRuns::nnmaIterated, this, [this](int iteration, double cost) {
        // The iterations fill the bar from 10 to 90 percent; stepFinished sets 100. With 200
        // iterations at most, iteration 50 gives 10 + 80 * 50 / 200 = 30. The lower limit of 1
        // avoids a division by zero, and 80.0 keeps the division from being done in integers.
        const double percent = 10 + 80.0 * iteration / std::max(1, parts.panel->nnmaFields().maxIterations);
        parts.panel->setNnmaProgress(percent, iteration, cost);
    });
    // A success passes an empty string, which clears the failure line of an earlier try.
    connect(&parts.runs, &PhaseRuns::nnmaFinished, this, [this](bool ok, const QString &line) {
        parts.panel->showNnmaFailure(ok ? QString() : line);
        stepFinished(PhaseRuns::Step::Nnma, ok);
    });

    // The signal does not say which step it belongs to, so stepKind chooses the progress bar.
    // startStep must therefore keep stepKind right, also after a refused start.
    connect(&parts.runs, &PhaseRuns::progressed, this, [this](double percent, double) {
        if (stepKind == PhaseRuns::Step::Clusters)
            parts.panel->setClustersProgress(percent);
        else if (stepKind == PhaseRuns::Step::Nnma)
            parts.panel->setNnmaProgress(percent);
        else
            parts.panel->setComponentsProgress(percent);
    });
    // A step stopped (by its Stop, another pass or a load that changes what it reads) keeps
    // the results before it.
    connect(&parts.runs, &PhaseRuns::stepStopped, this, [this](PhaseRuns::Step) { showStepRunning(); });
    // A step's failure is shown beside its button, whoever started it.
    connect(&parts.runs, &PhaseRuns::componentsFinished, this, [this](bool ok, const QString &line) {
        parts.panel->showComponentsFailure(ok ? QString() : line);
        stepFinished(PhaseRuns::Step::Components, ok);
    });
    connect(&parts.runs, &PhaseRuns::clustersFinished, this, [this](bool ok, const QString &line) {
        parts.panel->showClustersFailure(ok ? QString() : line);
        stepFinished(PhaseRuns::Step::Clusters, ok);
    });
}

// Starts one step and keeps the numbering straight whether it starts or is refused. Example:
// components run as number 3 and clusters are asked for as 4. During the start endingStep() gives
// 4; if it is refused while the components go on, runningStep is still 3 and stepKind goes back to
// Components.
bool PhaseWiring::startStep(PhaseRuns::Step kind)
{
    const quint64 number = ++stepsAsked;
    const PhaseRuns::Step before = stepKind;
    // Set before the start, because signals sent from within it already need the new kind and
    // number.
    stepKind = kind;
    startingStep = number;
    bool started = false;
    if (kind == PhaseRuns::Step::Components) {
        parts.panel->setComponentsProgress(0);
        parts.panel->showComponentsFailure(QString());
        started = parts.runs.startComponents(componentSettings(parts.panel->settings()));
    } else if (kind == PhaseRuns::Step::Nnma) {
        parts.panel->setNnmaProgress(0);
        parts.panel->showNnmaFailure(QString());
        const NnmaSettings s = nnmaSettings(parts.panel->nnmaFields());
        // The reference curves are worked out only when the start asks for them; other starts pass
        // an empty list.
        started = parts.runs.startNnma(
            s, s.start == NnmaSettings::Start::References ? referenceSpectra() : QVector<QVector<double>>());
    } else {
        parts.panel->setClustersProgress(0);
        parts.panel->showClustersFailure(QString());
        started = parts.runs.startClusters(clusterSettings(parts.panel->settings()));
    }
    // Back to 0 so that endingStep() gives the step under way again.
    startingStep = 0;
    // The number is taken over only when the runs report this kind as under way; a true from the
    // start call is not enough.
    if (started && parts.runs.currentStep() == kind)
        runningStep = number;
    else
        stepKind = parts.runs.running() ? before : kind;
    showStepRunning();
    return started && parts.runs.currentStep() == kind;
}

bool PhaseWiring::startComponents()
{
    return startStep(PhaseRuns::Step::Components);
}

bool PhaseWiring::startClusters()
{
    return startStep(PhaseRuns::Step::Clusters);
}

bool PhaseWiring::startNnma()
{
    return startStep(PhaseRuns::Step::Nnma);
}

// Gives one spectrum for each used row, in row order, with one value for each energy of the
// component result. The list is empty when there is no component result, since the energies come
// from it.
QVector<QVector<double>> PhaseWiring::referenceSpectra() const
{
    QVector<QVector<double>> spectra;
    if (!parts.runs.hasComponents())
        return spectra;
    const ComponentResult &c = parts.runs.components();
    for (const LCFReference *ref : parts.analyzer->refs) {
        if (!ref->isUsed())
            continue;
        // The choice follows the settings the components were computed with, not the panel's
        // present ones, so the curves match the data they start.
        const QVector<QPointF> &points = c.settings.normalised ? ref->preBaseDoubleNormalized.points : ref->points;
        QVector<double> s;
        for (double E : c.energies)
            s << interpolated(points, E);
        spectra << s;
    }
    return spectra;
}

// Sets all three kinds each time from the runs' current step, so that no button keeps an old state
// when one step replaces another.
void PhaseWiring::showStepRunning()
{
    parts.panel->setComponentsRunning(parts.runs.currentStep() == PhaseRuns::Step::Components);
    parts.panel->setClustersRunning(parts.runs.currentStep() == PhaseRuns::Step::Clusters);
    parts.panel->setNnmaRunning(parts.runs.currentStep() == PhaseRuns::Step::Nnma);
}

// Call it only after a start that returned true; after a refusal runningStep still names an
// earlier step.
void PhaseWiring::awaitStep()
{
    parts.batch.awaitPhaseStep(runningStep);
}

// Takes the end of a step of any kind. A failure only refreshes the buttons: the results shown
// before stay on the panel.
void PhaseWiring::stepFinished(PhaseRuns::Step kind, bool ok)
{
    showStepRunning();
    if (!ok)
        return;
    if (kind == PhaseRuns::Step::Components) {
        parts.panel->setComponentsProgress(100);
        parts.panel->showComponents(componentsView(parts.runs.components()));
        // The panel's S is the one the clusters use.
        parts.runs.setComponentCount(parts.panel->settings().components);
    } else if (kind == PhaseRuns::Step::Nnma) {
        parts.panel->setNnmaProgress(100);
        parts.panel->showNnma(nnmaView(parts.runs.nnma()));
    } else {
        parts.panel->setClustersProgress(100);
        parts.panel->showClusters(clustersView(parts.runs.clusters()));
    }
    // The numbers are not reused, so they match only for a component or cluster step started from
    // the panel, not for a script's.
    if (runningStep == panelStep) {
        if (kind == PhaseRuns::Step::Components)
            showMap(StackAnalysis::MapKind::Score, 1);
        else
            showMap(StackAnalysis::MapKind::Clusters, 0);
    }
}

// Fills phaseMap with the map asked for, then dresses it and puts it on the view. n counts from 1
// and the runs from 0, so Score 1 reads index 0; the cluster, error and residual maps ignore n.
bool PhaseWiring::showMap(StackAnalysis::MapKind kind, int n)
{
    bool filled = false;
    QVector<QColor> classes;
    QString quantity;
    switch (kind) {
    case StackAnalysis::MapKind::Score:
        filled = parts.runs.fillScoreMap(n - 1, phaseMap);
        quantity = Body::tr("Score %1").arg(n);
        break;
    case StackAnalysis::MapKind::Clusters:
        filled = parts.runs.fillClusterMap(phaseMap);
        if (filled)
            classes = clusterColours(parts.runs.clusters().counts.size());
        quantity = Body::tr("Cluster");
        break;
    case StackAnalysis::MapKind::Error:
        filled = parts.runs.fillErrorMap(phaseMap);
        quantity = Body::tr("Error");
        break;
    case StackAnalysis::MapKind::Nnma:
        filled = parts.runs.fillNnmaMap(n - 1, phaseMap);
        quantity = Body::tr("Non-negative %1").arg(n);
        break;
    case StackAnalysis::MapKind::NnmaResidual:
        filled = parts.runs.fillNnmaResidualMap(phaseMap);
        quantity = Body::tr("Residual");
        break;
    }
    // Without the data for this map the caption, the colours and the view's overlay stay as they
    // were.
    if (!filled)
        return false;
    // Each map goes by its own caption; the clusters count from 1, as in the legend.
    phaseMap.quantity = quantity;
    // For all but the cluster map the list is empty, which removes the class colours a cluster map
    // left in the shared object.
    phaseMap.setClassColours(classes);
    phaseMap.classNumberFrom = 1;
    phaseMap.imageFormat = classes.isEmpty() ? GrayFormat : HotFormat;
    // The picture and the colour bar are made last, once the caption, colours and format belong to
    // this map.
    phaseMap.genImg();
    phaseMap.updateColorBar();
    if (!parts.ui.ShowResAnalysis->isChecked())
        parts.ui.ShowResAnalysis->setChecked(true); // shows the panel's map first: replaced below
    // Must come after the box is checked, or the panel's map would take this place. The view gets
    // a pointer to the member, not a copy.
    parts.ui.dispA->overlay = &phaseMap;
    parts.ui.dispA->setShowOverlayer(true);
    parts.ui.dispA->update();
    return true;
}

// Both tests are needed: the overlay can still point to the phase map after the box has been
// unchecked.
bool PhaseWiring::mapShown() const
{
    return parts.ui.dispA->overlay == &phaseMap && parts.ui.ShowResAnalysis->isChecked();
}

Analyzed2DRes *PhaseWiring::shownResultMap()
{
    return mapShown() ? &phaseMap : parts.analyzer->currentMap();
}

// The files are written before any row is touched, so an empty list from the runs leaves the rows
// as they are.
QStringList PhaseWiring::useClustersAsReferences(const QString &folder)
{
    return filesAsReferences(parts.runs.writeReferenceSpectra(folder), folder,
                             Body::tr("Cluster spectra as references: %1 of the %2 files in %3 could not be read back"),
                             QStringLiteral("Cluster spectra"));
}

QStringList PhaseWiring::useNnmaAsReferences(const QString &folder)
{
    return filesAsReferences(
        parts.runs.writeNnmaReferenceSpectra(folder), folder,
        Body::tr("Non-negative spectra as references: %1 of the %2 files in %3 could not be read back"),
        QStringLiteral("Non-negative spectra"));
}

// Puts file i into row i and returns the files that were read back. With 3 files and 5 rows, rows
// 0 to 2 take the files and rows 3 and 4 are switched off.
QStringList PhaseWiring::filesAsReferences(const QStringList &files, const QString &folder, const QString &notRead,
                                           const QString &what)
{
    if (files.isEmpty())
        return files;
    // Rows are added through the panel's own button; the loop counts on each click making refs
    // longer.
    while (parts.analyzer->refs.size() < files.size())
        parts.analyzer->AddRef->click();
    QStringList read;
    for (int i = 0; i < parts.analyzer->refs.size(); ++i) {
        if (i < files.size()) {
            parts.analyzer->setLCFStd(i, true, 0, files.at(i), QStringLiteral("0"));
            // Only a file read back is a reference: the row's reader has said why when not.
            if (parts.analyzer->refs[i]->isUsed())
                read << files.at(i);
        } else {
            parts.analyzer->refs[i]->XFS->setUse(false); // the row follows its box
        }
    }
    // With 3 files of which 2 were read, the line says 1 of the 3. The folder is filled in last,
    // so a percent sign followed by a digit in its name is not taken for a place marker.
    if (read.size() < files.size())
        logFailure(QString(notRead).arg(files.size() - read.size()).arg(files.size()).arg(folder));
    // The call with several arguments replaces all markers in one pass, for the same reason. The
    // line is written even when no file was read.
    qDebug().noquote()
        << QStringLiteral("%1 as references: %2 files in %3").arg(what, QString::number(read.size()), folder);
    return read;
}

// Each cluster's colour, number and member count, and the colour of the bins left out; or the
// legend of the analysis panel's map of classes (the best subsets) while the view shows it.
void PhaseWiring::drawLegend(QPainter *p) const
{
    if (!mapShown()) {
        // While the results are hidden there is no map to explain, so the pointer is null and
        // nothing is drawn.
        const Analyzed2DRes *map = parts.ui.ShowResAnalysis->isChecked() ? parts.analyzer->currentMap() : nullptr;
        if (map && map->imgValid && !map->classColours().isEmpty())
            Analyzed2DRes::drawLegend(p, map->classColours(), map->classNames);
        return;
    }
    // Score, error and non-negative maps have no class colours and so get no legend. The second
    // test guards the read of the counts below.
    if (phaseMap.classColours().isEmpty() || !parts.runs.hasClusters())
        return;
    const QVector<QColor> &colours = phaseMap.classColours();
    const QVector<int> &counts = parts.runs.clusters().counts;
    QStringList texts;
    // The second cluster with 145 members reads "2 (145)". value(i) gives 0 instead of reading
    // past the end should there be fewer counts than colours.
    for (int i = 0; i < colours.size(); ++i)
        texts << QStringLiteral("%1 (%2)").arg(i + 1).arg(counts.value(i));
    // The texts are one longer than the class colours: the last entry belongs to the bins in no
    // cluster.
    texts << Body::tr("left out");
    Analyzed2DRes::drawLegend(p, colours, texts);
}
