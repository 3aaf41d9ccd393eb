// The panel of the phase analysis: its fields, plots and buttons.
#include "panels/StackAnalysis.h"

#include "app/Globals.h"
#include "widgets/ColorTables.h"
#include "widgets/FileDialogs.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>

#include <algorithm>
#include <cmath>
#include <limits>

// The order matters: setupUi makes the form's widgets, the build methods add those made in code,
// and addToolTips and updateButtons then use both kinds through their pointers. The connections
// come after the initial values, so setting up the form sends no requests to the owner.
StackAnalysis::StackAnalysis(QWidget *parent)
    : QFrame(parent)
{
    setupUi(this);
    Scree->setAxisTitles(tr("Component"), tr("log10 λ"));
    EigenSpectra->setAxisTitles(tr("Energy (eV)"), tr("Eigen-spectra"));
    ClusterSpectra->setAxisTitles(tr("Energy (eV)"), tr("Cluster spectra"));
    ShiftMapNote->setStyleSheet(QStringLiteral("color: rgb(160, 80, 0);"));
    buildExtraControls();
    buildNnmaControls();
    ShiftMapNote->hide(); // until a map is loaded

    // The clusters' spectra scaled beside the raw ones, in the row the raw ones had alone.
    ClusterShapes = new CurvePlot(ClustersBox);
    ClusterShapes->setObjectName(QStringLiteral("ClusterShapes"));
    ClusterShapes->setAxisTitles(tr("Energy (eV)"), tr("Scaled 0 to 1"));
    if (auto *grid = qobject_cast<QGridLayout *>(ClustersBox->layout())) {
        int row = 0, column = 0, rows = 1, columns = 1;
        // The cell and its spans are read while the plot is still in the grid, since indexOf no
        // longer finds it after removeWidget. The pair then takes exactly the same place.
        grid->getItemPosition(grid->indexOf(ClusterSpectra), &row, &column, &rows, &columns);
        grid->removeWidget(ClusterSpectra);
        auto *pair = new QHBoxLayout;
        // Equal stretch factors share the width evenly between the raw and the scaled plot.
        pair->addWidget(ClusterSpectra, 1);
        pair->addWidget(ClusterShapes, 1);
        grid->addLayout(pair, row, column, rows, columns);
        // The hint goes on DropFirst's row, after the box.
        grid->getItemPosition(grid->indexOf(DropFirst), &row, &column, &rows, &columns);
        grid->removeWidget(DropFirst);
        auto *dropRow = new QHBoxLayout;
        DropFirstHint = new QLabel(tr("(the first component mostly holds the thickness)"), ClustersBox);
        DropFirstHint->setObjectName(QStringLiteral("DropFirstHint"));
        DropFirstHint->setStyleSheet(QStringLiteral("color: rgb(90, 90, 90);"));
        dropRow->addWidget(DropFirst);
        // The hint takes the spare width, so the check box stays next to its text.
        dropRow->addWidget(DropFirstHint, 1);
        grid->addLayout(dropRow, row, column, rows, columns);
    }
    addToolTips();

    connect(AllEnergies, &QCheckBox::toggled, this, &StackAnalysis::energyChoiceChanged);
    connect(FindComponents, &QPushButton::clicked, this, &StackAnalysis::componentsRequested);
    connect(StopComponents, &QPushButton::clicked, this, &StackAnalysis::componentsStopRequested);
    connect(FindClusters, &QPushButton::clicked, this, &StackAnalysis::clustersRequested);
    connect(StopClusters, &QPushButton::clicked, this, &StackAnalysis::clustersStopRequested);
    // A click on the plot goes through setComponentCount, which ignores a component beyond the
    // allowed maximum; the returned bool is not needed here.
    connect(Scree, &ScreePlot::countPicked, this, [this](int n) { setComponentCount(n); });
    // Typing in the box, a click on the plot and setComponentCount all meet here, so the plot's
    // mark and the owner follow one signal. showComponents blocks it while it fills the box.
    connect(ComponentCount, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int n) {
        Scree->setChosen(n);
        emit componentCountChosen(n);
    });
    connect(ShowMap, &QPushButton::clicked, this, &StackAnalysis::askMap);

    // The dialogs are made when first asked for: each keeps a thread that reads its folder.
    connect(SaveTable, &QPushButton::clicked, this, [this] {
        openDialog(tableDialog, tr("Save Eigenvalue Table"), false, &StackAnalysis::saveTableRequested);
    });
    connect(SaveClusterSpectra, &QPushButton::clicked, this, [this] {
        openDialog(spectraDialog, tr("Save Cluster Spectra"), false, &StackAnalysis::saveSpectraRequested);
    });
    connect(UseAsReferences, &QPushButton::clicked, this, [this] {
        openDialog(folderDialog, tr("Folder for the Cluster Spectra"), true, &StackAnalysis::useAsReferencesRequested);
    });
    updateButtons();
}

void StackAnalysis::buildExtraControls()
{
    jumpThresholdLabel = new QLabel(tr("Jump threshold:"), this);
    JumpThreshold = new QDoubleSpinBox(this);
    JumpThreshold->setObjectName(QStringLiteral("JumpThreshold"));
    JumpThreshold->setDecimals(2);
    // The range is set before the value, because a spin box clamps what it is given to the range
    // it has at that moment.
    JumpThreshold->setRange(0, 1000);
    JumpThreshold->setSingleStep(0.5);
    JumpThreshold->setValue(1);
    JumpThreshold->setToolTip(tr("Normalised values: a bin whose edge jump is not above this many times its "
                                 "pre-edge noise is left out"));
    jumpThresholdLabel->setBuddy(JumpThreshold);
    scoreCountRow->insertWidget(0, jumpThresholdLabel);
    scoreCountRow->insertWidget(1, JumpThreshold);
    // Index 1 is the normalised choice, as in settings() and setNormalised; the threshold has no
    // use for raw values. The direct call below covers the starting index, for which no signal
    // comes.
    connect(ValuesChoice, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { JumpThreshold->setEnabled(ValuesChoice->currentIndex() == 1); });
    JumpThreshold->setEnabled(ValuesChoice->currentIndex() == 1);

    SuggestionCapNote = new QLabel(this);
    SuggestionCapNote->setObjectName(QStringLiteral("SuggestionCapNote"));
    SuggestionCapNote->setStyleSheet(QStringLiteral("color: rgb(160, 80, 0);"));
    KeepMoreScores = new QPushButton(this);
    KeepMoreScores->setObjectName(QStringLiteral("KeepMoreScores"));
    KeepMoreScores->setToolTip(tr("Keep as many score maps as the suggestion needs and find the components again"));
    // Counting from SuggestionText keeps the note and the button right behind it, whatever else
    // the row holds.
    const int at = componentCountRow->indexOf(SuggestionText) + 1;
    componentCountRow->insertWidget(at, SuggestionCapNote);
    componentCountRow->insertWidget(at + 1, KeepMoreScores);
    SuggestionCapNote->hide();
    KeepMoreScores->hide();
    connect(KeepMoreScores, &QPushButton::clicked, this, [this] {
        // Zero means that the last suggestion fitted the score maps kept, so there is nothing to
        // raise.
        if (scoresWanted <= 0)
            return;
        // The count is raised before the request goes out, so an owner that answers by reading
        // settings() gets the new K. With 12 suggested and 8 kept, the run is asked for with 12.
        ScoreCount->setValue(scoresWanted);
        emit componentsRequested();
    });

    // Makes a hidden red label directly after the given button, wrapped at 420 pixels and
    // selectable so that a message can be copied. It takes up no room until showComponentsFailure
    // or showClustersFailure gives it text.
    const auto failureLabel = [this](QBoxLayout *row, QWidget *button, const char *name) {
        auto *label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
        label->setWordWrap(true);
        label->setMaximumWidth(420);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->insertWidget(row->indexOf(button) + 1, label, 1);
        label->hide();
        return label;
    };
    ComponentsFailure = failureLabel(componentsRunRow, FindComponents, "ComponentsFailure");
    ClustersFailure = failureLabel(clustersRunRow, FindClusters, "ClustersFailure");
}

// openDialog makes its dialogs without a parent, so Qt does not delete them with the panel. Those
// not opened are null, which delete accepts.
StackAnalysis::~StackAnalysis()
{
    delete tableDialog;
    delete spectraDialog;
    delete folderDialog;
    delete nnmaSpectraDialog;
    delete nnmaFolderDialog;
}

// Takes the member pointer by reference, so the first call stores the dialog there and later calls
// show the same one again, in the folder where it was left. The title, the mode and the signal
// therefore count on the first call alone, and a pointer must not be shared between two purposes.
void StackAnalysis::openDialog(QFileDialog *&dialog, const QString &title, bool folder,
                               void (StackAnalysis::*chosen)(const QString &))
{
    if (!dialog) {
        dialog = new QFileDialog(nullptr, title, existingFolderOr(DataRoot), QString());
        if (folder) {
            dialog->setFileMode(QFileDialog::Directory);
            dialog->setOption(QFileDialog::ShowDirsOnly);
        } else {
            dialog->setFileMode(QFileDialog::AnyFile);
            dialog->setAcceptMode(QFileDialog::AcceptSave);
            dialog->setNameFilters({tr("CSV File (*.csv)"), tr("Any Files (* *.*)")});
        }
        setUpFileDialog(dialog);
        // Connected once, when the dialog is made; connecting at each opening would repeat the
        // request as many times as the dialog had been shown.
        connect(dialog, &QFileDialog::fileSelected, this, chosen);
    }
    // show() returns at once, and the chosen path arrives later through the signal.
    dialog->show();
}

StackAnalysis::Settings StackAnalysis::settings() const
{
    Settings s;
    s.allEnergies = AllEnergies->isChecked();
    // Text that is not a number reads as 0. The two fields may be filled in either order: From 730
    // and To 700 give a window of 700 to 730. They are read even when allEnergies is set, so that
    // flag has to be looked at first.
    const double a = EnergyFrom->text().toDouble(), b = EnergyTo->text().toDouble();
    s.energyFrom = std::min(a, b);
    s.energyTo = std::max(a, b);
    s.normalised = ValuesChoice->currentIndex() == 1;
    s.jumpThreshold = JumpThreshold->value();
    s.centred = Centred->isChecked();
    s.scoreCount = ScoreCount->value();
    // Before components are found the spin box still holds a number, so 0 is given to say that
    // there is no S yet.
    s.components = haveComponents ? ComponentCount->value() : 0;
    s.clusters = ClusterCount->value();
    s.seed = quint64(Seed->value());
    s.weightExponent = WeightExponent->value();
    s.dropFirst = DropFirst->isChecked();
    return s;
}

void StackAnalysis::energyChoiceChanged()
{
    EnergyFrom->setEnabled(!AllEnergies->isChecked());
    EnergyTo->setEnabled(!AllEnergies->isChecked());
    // All energies: the fields show the range used, from which a window can then be narrowed.
    if (AllEnergies->isChecked() && stackLo <= stackHi) {
        // The fields are filled when lo <= hi; a reversed range leaves their text alone. Ten
        // significant digits keep fine steps apart: 7112.3456 stays whole, where six digits would
        // give 7112.35.
        EnergyFrom->setText(QString::number(stackLo, 'g', 10));
        EnergyTo->setText(QString::number(stackHi, 'g', 10));
    }
}

void StackAnalysis::setStackRange(double lo, double hi)
{
    // The range is stored first because energyChoiceChanged reads it. With a window chosen the
    // fields keep their text, and the new range appears when AllEnergies is next ticked.
    stackLo = lo;
    stackHi = hi;
    energyChoiceChanged();
}

void StackAnalysis::setShiftMapLoaded(bool loaded)
{
    ShiftMapNote->setVisible(loaded);
}

void StackAnalysis::showEvent(QShowEvent *event)
{
    // Sent before the base class handles the event, so a directly connected owner can bring the
    // panel up to date first.
    emit shown();
    QFrame::showEvent(event);
}

void StackAnalysis::addToolTips()
{
    // This runs after ClusterShapes has been made, since its pointer is used below. JumpThreshold
    // and KeepMoreScores get their tips where they are built.
    AllEnergies->setToolTip(tr("Use every energy of the I1 stack; From and To show its range"));
    EnergyFrom->setToolTip(tr("The lowest energy of the window, eV"));
    EnergyTo->setToolTip(tr("The highest energy of the window, eV"));
    ValuesChoice->setToolTip(tr("Raw absorbance or normalised spectra of the bins"));
    Centred->setToolTip(tr("Subtract the mean spectrum before the decomposition"));
    ScoreCount->setToolTip(tr("How many score maps are kept (K); the clustering uses at most these"));
    FindComponents->setToolTip(tr("The principal components of the region's bins"));
    StopComponents->setToolTip(tr("Stop the components' pass"));
    SaveTable->setToolTip(tr("Save the eigenvalues and the indicator as a CSV table"));
    Scree->setToolTip(tr("log10 of each eigenvalue; a click on a component sets the number of components"));
    EigenSpectra->setToolTip(tr("The first eigen-spectra"));
    ComponentCount->setToolTip(tr("The number of components the clusters use (S)"));
    ClusterCount->setToolTip(tr("The number of clusters (k)"));
    Seed->setToolTip(tr("The seed of the random starts: the same seed gives the same clusters"));
    WeightExponent->setToolTip(tr("γ: the scores weighted by the eigenvalues to this power (0: unweighted)"));
    DropFirst->setToolTip(tr("Leave out the first component, which mostly holds the thickness (the "
                             "mean absorption), so that the clusters follow the spectra's shape"));
    FindClusters->setToolTip(tr("k-means clusters of the bins' scores"));
    StopClusters->setToolTip(tr("Stop the clustering"));
    ClusterSpectra->setToolTip(tr("The mean spectrum of each cluster, in the cluster map's colours"));
    ClusterShapes->setToolTip(tr("The cluster spectra each scaled from 0 to 1: clusters that differ only in "
                                 "thickness lie on one another"));
    SaveClusterSpectra->setToolTip(tr("Save the cluster spectra as a CSV table"));
    UseAsReferences->setToolTip(tr("Write the cluster spectra as reference files and use them in the analysis "
                                   "panel's reference rows"));
    ShowScore->setToolTip(tr("A score map, numbered from 1"));
    ScoreNo->setToolTip(tr("The number of the score map"));
    ShowClusters->setToolTip(tr("The cluster map, clusters numbered from 1"));
    ShowError->setToolTip(tr("The distance of each bin's scores from its cluster's centre"));
    ShowMap->setToolTip(tr("Show the chosen map in the image view"));
}

void StackAnalysis::setEnergyWindow(double e1, double e2)
{
    // Two zeros stand for all energies; one zero is still a window, so 0 and 7200 give 0 to 7200.
    const bool all = e1 == 0 && e2 == 0;
    if (!all) {
        EnergyFrom->setText(QString::number(std::min(e1, e2), 'g', 10));
        EnergyTo->setText(QString::number(std::max(e1, e2), 'g', 10));
    }
    // The texts are written before the box is unticked, so the fields already hold the new window
    // when energyChoiceChanged enables them. Ticking the box writes the stack's range over them
    // instead.
    AllEnergies->setChecked(all);
}

void StackAnalysis::setNormalised(bool f)
{
    ValuesChoice->setCurrentIndex(f ? 1 : 0);
}

void StackAnalysis::setCentred(bool f)
{
    Centred->setChecked(f);
}

void StackAnalysis::setJumpThreshold(double t)
{
    // The box clamps to 0 to 1000 and rounds to two decimals, so 1.234 becomes 1.23, and
    // settings() returns that value.
    JumpThreshold->setValue(t);
}

void StackAnalysis::setScoreCount(int k)
{
    ScoreCount->setValue(k);
}

void StackAnalysis::setClusterCount(int k)
{
    ClusterCount->setValue(k);
}

void StackAnalysis::setSeed(quint64 n)
{
    // The cap is applied while the number is still 64 bits wide. Narrowing first would turn
    // 4294967301 into 5, a valid-looking but different seed.
    Seed->setValue(int(std::min<quint64>(n, quint64(Seed->maximum()))));
}

void StackAnalysis::setWeightExponent(double g)
{
    WeightExponent->setValue(g);
}

void StackAnalysis::setDropFirst(bool f)
{
    DropFirst->setChecked(f);
}

bool StackAnalysis::setComponentCount(int s)
{
    // Until components are found there is nothing to choose from, and the maximum is the one
    // showComponents set from the maps kept. A refused number changes nothing, and the caller
    // learns of it from the result.
    if (!haveComponents || s < 1 || s > ComponentCount->maximum())
        return false;
    ComponentCount->setValue(s);
    // setValue sends no signal when the number is unchanged, so the mark on the plot is set here
    // as well.
    Scree->setChosen(s);
    return true;
}

void StackAnalysis::showComponents(const ComponentsView &v)
{
    // An empty list of eigenvalues means no result; clearResults relies on this to reset the panel
    // through the same path.
    haveComponents = !v.eigenvalues.isEmpty();
    Scree->setEigenvalues(v.eigenvalues, v.suggested, v.elbow, v.suggested);
    QVector<CurvePlot::Curve> curves;
    // The first few eigen-spectra: more would hide one another.
    const int shown = std::min(int(v.eigenvectors.size()), 4);
    for (int i = 0; i < shown; ++i)
        curves.append({v.energies, v.eigenvectors[i], paletteColor(i), QString::number(i + 1)});
    EigenSpectra->setCurves(curves);
    {
        // Without the blocker, the new maximum and value would go out as componentCountChosen, as
        // though the user had picked them. The braces end the block as soon as the box is filled.
        const QSignalBlocker block(ComponentCount);
        // S never exceeds the score maps kept: the clusters have no other scores.
        const int most = std::max(1, std::min(int(v.eigenvalues.size()), v.scoreMaps));
        // With 20 eigenvalues, 8 maps and 12 suggested, the maximum and the value are both 8. The
        // lower bound of 1 keeps the range valid for an empty view, since std::clamp needs low <=
        // high.
        ComponentCount->setMaximum(most);
        ComponentCount->setValue(std::clamp(v.suggested, 1, most));
    }
    const bool capped = haveComponents && v.suggested > v.scoreMaps;
    // The wish is limited by what ScoreCount accepts: 12 suggested with a maximum of 10 asks for
    // 10. Zero marks the case without a cap, which the button's handler checks.
    scoresWanted = capped ? std::min(v.suggested, ScoreCount->maximum()) : 0;
    SuggestionCapNote->setText(
        capped ? tr("IND suggests %1, more than the %2 score maps kept").arg(v.suggested).arg(v.scoreMaps) : QString());
    KeepMoreScores->setText(capped ? tr("Keep %1 Score Maps").arg(scoresWanted) : QString());
    SuggestionCapNote->setVisible(capped);
    // When ScoreCount is already at its maximum, asking again would keep no more maps, so the note
    // is shown without the button.
    KeepMoreScores->setVisible(capped && scoresWanted > v.scoreMaps);
    // The signal was blocked above, so the plot is told here, with the clamped number in place of
    // the suggestion.
    Scree->setChosen(ComponentCount->value());
    ScoreNo->setMaximum(std::max(1, v.scoreMaps));
    SuggestionText->setText(haveComponents ? tr("Indicator (IND): %1, elbow: %2").arg(v.suggested).arg(v.elbow)
                                           : QString());
    BinsText->setText(haveComponents ? tr("%1 bins, %2 left out").arg(v.bins).arg(v.leftOut) : QString());
    // Clusters are made from the scores of the components, so new components make the old ones
    // stale. Their plots and counts are emptied, and an empty view is passed to showNnma likewise.
    haveClusters = false;
    ClusterSpectra->setCurves({});
    showNnma(NnmaView());
    ClusterShapes->setCurves({});
    CountsText->clear();
    // Comes last because the buttons depend on the result flags changed above.
    updateButtons();
}

void StackAnalysis::showClusters(const ClustersView &v)
{
    haveClusters = !v.spectra.isEmpty();
    QVector<CurvePlot::Curve> curves;
    QStringList counts;
    for (int i = 0; i < v.spectra.size(); ++i) {
        // value() gives 0 for an index past the end, so a spectrum without a count is labelled
        // with 0 members.
        const int members = v.counts.value(i);
        curves.append({v.energies, v.spectra[i], clusterColour(i), QStringLiteral("%1 (%2)").arg(i + 1).arg(members)});
        counts << QString::number(members);
    }
    // The raw curves have to be handed over before the loop below rescales the same vector in
    // place.
    ClusterSpectra->setCurves(curves);
    // Values that are not finite stay gaps.
    for (CurvePlot::Curve &c : curves) {
        // Starting from infinity and minus infinity, the first finite value sets both limits. A
        // curve without one keeps low above high, and none of its points are touched.
        double low = std::numeric_limits<double>::infinity(), high = -low;
        for (double y : qAsConst(c.y)) {
            if (std::isfinite(y))
                low = std::min(low, y), high = std::max(high, y);
        }
        // Each curve is scaled by its own limits: 0.2, 0.7 and 1.2 become 0, 0.5 and 1. A flat
        // curve has high equal to low and is drawn at 0, which avoids dividing by zero.
        for (double &y : c.y) {
            if (std::isfinite(y))
                y = high > low ? (y - low) / (high - low) : 0;
        }
    }
    ClusterShapes->setCurves(curves);
    CountsText->setText(haveClusters ? tr("Members: %1").arg(counts.join(QStringLiteral(", "))) : QString());
    updateButtons();
}

void StackAnalysis::clearResults()
{
    // An empty view takes showComponents down its no-result path: the plots are emptied, S falls
    // back to 1, and the cluster results go as well.
    showComponents(ComponentsView());
}

void StackAnalysis::showComponentsFailure(const QString &why)
{
    // Empty text hides the label, so passing an empty string takes an earlier message away.
    ComponentsFailure->setText(why);
    ComponentsFailure->setVisible(!why.isEmpty());
}

void StackAnalysis::showClustersFailure(const QString &why)
{
    ClustersFailure->setText(why);
    ClustersFailure->setVisible(!why.isEmpty());
}

void StackAnalysis::setComponentsRunning(bool running)
{
    // The flag has to be set before updateButtons reads it. The owner must also call this with
    // false when a run fails or is stopped, or the panel stays locked.
    componentsRunning = running;
    updateButtons();
}

void StackAnalysis::setClustersRunning(bool running)
{
    clustersRunning = running;
    updateButtons();
}

void StackAnalysis::setComponentsProgress(double percent)
{
    // Clamped first, then rounded to the nearest whole number: 45.6 shows as 46, and 120 as 100.
    ComponentsProgress->setValue(int(std::lround(std::clamp(percent, 0.0, 100.0))));
}

void StackAnalysis::setClustersProgress(double percent)
{
    ClustersProgress->setValue(int(std::lround(std::clamp(percent, 0.0, 100.0))));
}

// The one place that derives the enabled states from the running and result flags, so it has to be
// called after a change to them. A run of one kind locks the start buttons of all three, while a
// Stop button follows its own run alone.
void StackAnalysis::updateButtons()
{
    const bool busy = componentsRunning || clustersRunning || nnmaRunning;
    FindComponents->setEnabled(!busy);
    StopComponents->setEnabled(componentsRunning);
    FindClusters->setEnabled(!busy && haveComponents);
    StopClusters->setEnabled(clustersRunning);
    // S is locked during a run, so the number shown cannot drift from the one the run was started
    // with.
    ComponentCount->setEnabled(haveComponents && !busy);
    KeepMoreScores->setEnabled(!busy);
    SaveTable->setEnabled(haveComponents && !busy);
    SaveClusterSpectra->setEnabled(haveClusters && !busy);
    UseAsReferences->setEnabled(haveClusters && !busy);
    ShowMap->setEnabled(haveComponents && !busy);
    // These choices need just their result and stay usable during a run; ShowMap, which sends the
    // request, waits until the run is over.
    ShowClusters->setEnabled(haveClusters);
    ShowError->setEnabled(haveClusters);
    RunNnma->setEnabled(!busy && haveComponents);
    StopNnma->setEnabled(nnmaRunning);
    SaveNnmaSpectra->setEnabled(haveNnma && !busy);
    UseNnmaAsReferences->setEnabled(haveNnma && !busy);
    ShowNnma->setEnabled(haveNnma);
    ShowNnmaResidual->setEnabled(haveNnma);
}

void StackAnalysis::askMap()
{
    // A radio can stay checked after its result has gone, so the result flag is tested too. If
    // ShowClusters is checked and new components have just replaced the clusters, the request
    // falls through to the score map.
    if (ShowClusters->isChecked() && haveClusters)
        emit mapRequested(MapKind::Clusters, 0);
    else if (ShowError->isChecked() && haveClusters)
        emit mapRequested(MapKind::Error, 0);
    else if (ShowNnma->isChecked() && haveNnma)
        emit mapRequested(MapKind::Nnma, NnmaNo->value());
    else if (ShowNnmaResidual->isChecked() && haveNnma)
        emit mapRequested(MapKind::NnmaResidual, 0);
    else
        emit mapRequested(MapKind::Score, ScoreNo->value());
}
