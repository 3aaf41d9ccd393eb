// The panel's section "Non-negative components": its fields, its run, its plots and buttons.
#include "panels/StackAnalysis.h"

#include "widgets/ColorTables.h"
#include "widgets/PhasePlots.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include <algorithm>
#include <cmath>

// Builds the section's widgets by hand and fits them between those of the form. The widgets are
// created with the panel as parent, and a layout moves those it is given to the widget it lays
// out, so Qt deletes them with the panel. The form must already be set up, because ViewBox,
// ShowMap, mainLayout and viewRow are used here, and the other Nnma methods use the pointers set
// here without checking them.
void StackAnalysis::buildNnmaControls()
{
    NnmaBox = new QGroupBox(tr("Non-negative components"), this);
    NnmaBox->setObjectName(QStringLiteral("NnmaBox"));
    auto *grid = new QGridLayout(NnmaBox);
    // The range goes in before the value: a new QSpinBox ends at 99, so a start value of 500 would
    // be cut to 99 if it were set first.
    const auto spin = [this](const char *name, int lo, int hi, int value) {
        auto *s = new QSpinBox(this);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(lo, hi);
        s->setValue(value);
        return s;
    };
    // The decimals come first, because QDoubleSpinBox rounds to them: with the default of 2, a
    // tolerance of 1e-4 would become 0.
    const auto real = [this](const char *name, int decimals, double hi, double value) {
        auto *s = new QDoubleSpinBox(this);
        s->setObjectName(QString::fromLatin1(name));
        s->setDecimals(decimals);
        s->setRange(0, hi);
        s->setValue(value);
        return s;
    };
    NnmaCount = spin("NnmaCount", 0, 16, 0);
    // The special text stands in for the lowest value of the range, here 0, so the minimum has to
    // stay 0 for it to show; the same holds for the stride's "automatic".
    NnmaCount->setSpecialValueText(tr("as the start"));
    NnmaStart = new QComboBox(this);
    NnmaStart->setObjectName(QStringLiteral("NnmaStart"));
    // The order is the meaning: nnmaFields() hands on the bare index as the start, 0 clusters, 1
    // components, 2 references. A new entry belongs at the end, or the numbers shift.
    NnmaStart->addItems({tr("the clusters"), tr("the components"), tr("the references")});
    NnmaLambdaSparse = real("NnmaLambdaSparse", 6, 1e9, 0);
    NnmaLambdaSim = real("NnmaLambdaSim", 6, 1e9, 0);
    NnmaLambdaSim->setToolTip(tr("With the cluster start only"));
    NnmaTolerance = real("NnmaTolerance", 9, 1, 1e-4);
    // The default step of 1 would take the field from 1e-4 straight to its upper limit of 1.
    NnmaTolerance->setSingleStep(1e-5);
    NnmaTolerance->setToolTip(tr("Stops when J falls by less than this part over 10 iterations"));
    NnmaMaxIterations = spin("NnmaMaxIterations", 1, 1000000, 500);
    NnmaStride = spin("NnmaStride", 0, 1000000, 0);
    NnmaStride->setSpecialValueText(tr("automatic"));
    NnmaStride->setToolTip(tr("The spectra are fitted on every n-th bin; automatic: all up to 262144 bins"));
    int row = 0;
    // Puts a label and its field side by side, in columns 0 and 1 or 2 and 3. The row is captured
    // by reference, so each ++row between the calls moves the next pair down.
    const auto field = [&](const QString &label, QWidget *w, int column) {
        auto *l = new QLabel(label, this);
        l->setBuddy(w);
        grid->addWidget(l, row, column);
        grid->addWidget(w, row, column + 1);
    };
    field(tr("Components (k):"), NnmaCount, 0);
    field(tr("Start from:"), NnmaStart, 2);
    ++row;
    field(tr("λ sparse:"), NnmaLambdaSparse, 0);
    field(tr("λ similar:"), NnmaLambdaSim, 2);
    ++row;
    field(tr("Tolerance:"), NnmaTolerance, 0);
    field(tr("Maximum:"), NnmaMaxIterations, 2);
    ++row;
    field(tr("Stride:"), NnmaStride, 0);
    ++row;
    auto *runRow = new QHBoxLayout;
    RunNnma = new QPushButton(tr("Run"), this);
    RunNnma->setObjectName(QStringLiteral("RunNnma"));
    NnmaProgress = new QProgressBar(this);
    NnmaProgress->setObjectName(QStringLiteral("NnmaProgress"));
    NnmaProgress->setRange(0, 100);
    NnmaProgress->setValue(0);
    StopNnma = new QPushButton(tr("Stop"), this);
    StopNnma->setObjectName(QStringLiteral("StopNnma"));
    NnmaStatus = new QLabel(this);
    NnmaStatus->setObjectName(QStringLiteral("NnmaStatus"));
    NnmaFailure = new QLabel(this);
    NnmaFailure->setObjectName(QStringLiteral("NnmaFailure"));
    NnmaFailure->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
    NnmaFailure->setWordWrap(true);
    NnmaFailure->setMaximumWidth(420);
    // Hidden until showNnmaFailure has a text to show, so that it takes no room in the row.
    NnmaFailure->hide();
    runRow->addWidget(RunNnma);
    runRow->addWidget(NnmaProgress, 1);
    runRow->addWidget(StopNnma);
    runRow->addWidget(NnmaStatus);
    runRow->addWidget(NnmaFailure, 1);
    // The four rows of fields took 0 to 3, so this row is 4, the plots 5 and the save buttons 6,
    // each spanning all four columns.
    grid->addLayout(runRow, row++, 0, 1, 4);
    auto *plots = new QHBoxLayout;
    NnmaSpectra = new CurvePlot(this);
    NnmaSpectra->setObjectName(QStringLiteral("NnmaSpectra"));
    NnmaSpectra->setAxisTitles(tr("Energy (eV)"), tr("Non-negative spectra"));
    NnmaCost = new CurvePlot(this);
    NnmaCost->setObjectName(QStringLiteral("NnmaCost"));
    NnmaCost->setAxisTitles(tr("Iteration"), tr("log10 J"));
    plots->addWidget(NnmaSpectra, 2);
    plots->addWidget(NnmaCost, 1);
    grid->addLayout(plots, row++, 0, 1, 4);
    auto *saveRow = new QHBoxLayout;
    SaveNnmaSpectra = new QPushButton(tr("Save Spectra…"), this);
    SaveNnmaSpectra->setObjectName(QStringLiteral("SaveNnmaSpectra"));
    UseNnmaAsReferences = new QPushButton(tr("Use as References…"), this);
    UseNnmaAsReferences->setObjectName(QStringLiteral("UseNnmaAsReferences"));
    saveRow->addStretch(1);
    saveRow->addWidget(SaveNnmaSpectra);
    saveRow->addWidget(UseNnmaAsReferences);
    grid->addLayout(saveRow, row++, 0, 1, 4);
    // The position is looked up rather than fixed, so the section stays directly above ViewBox
    // when the form gains or loses rows.
    mainLayout->insertWidget(mainLayout->indexOf(ViewBox), NnmaBox);

    // The maps of the view.
    ShowNnma = new QRadioButton(tr("Non-negative map"), this);
    ShowNnma->setObjectName(QStringLiteral("ShowNnma"));
    NnmaNo = spin("NnmaNo", 1, 16, 1);
    ShowNnmaResidual = new QRadioButton(tr("Residual"), this);
    ShowNnmaResidual->setObjectName(QStringLiteral("ShowNnmaResidual"));
    // Taken once, before the insertions push ShowMap to the right: at, at + 1 and at + 2 then
    // place the three widgets in this order in front of it.
    const int at = viewRow->indexOf(ShowMap);
    viewRow->insertWidget(at, ShowNnma);
    viewRow->insertWidget(at + 1, NnmaNo);
    viewRow->insertWidget(at + 2, ShowNnmaResidual);

    NnmaCount->setToolTip(tr("The number of non-negative components (k); 0: as many as the start has"));
    NnmaStart->setToolTip(tr("The spectra the components start from: the cluster spectra, the first components "
                             "made non-negative or the reference rows in use"));
    NnmaLambdaSparse->setToolTip(tr("λ_sparse: the weight of the sum of the maps, which keeps them sparse"));
    NnmaMaxIterations->setToolTip(tr("The most iterations"));
    RunNnma->setToolTip(tr("The non-negative spectra and maps of the region's bins"));
    StopNnma->setToolTip(tr("Stop the non-negative components"));
    NnmaSpectra->setToolTip(tr("The non-negative spectra, the largest share first"));
    NnmaCost->setToolTip(tr("log10 of J at the start and after each iteration"));
    SaveNnmaSpectra->setToolTip(tr("Save the non-negative spectra as a CSV table"));
    UseNnmaAsReferences->setToolTip(tr("Write the non-negative spectra as reference files and use them in the "
                                       "analysis panel's reference rows"));
    ShowNnma->setToolTip(tr("A non-negative map, numbered from 1"));
    NnmaNo->setToolTip(tr("The number of the non-negative map"));
    ShowNnmaResidual->setToolTip(tr("Each bin's squared residual of the non-negative components over the window"));

    // Signal to signal: a click only asks. The running state changes when the owner calls
    // setNnmaRunning.
    connect(RunNnma, &QPushButton::clicked, this, &StackAnalysis::nnmaRequested);
    connect(StopNnma, &QPushButton::clicked, this, &StackAnalysis::nnmaStopRequested);
    // openDialog takes the member pointer by reference and fills it at first use, so each button
    // needs a pointer of its own. The flag tells a file dialog (false) from a folder dialog
    // (true), and the chosen path leaves through the signal passed last.
    connect(SaveNnmaSpectra, &QPushButton::clicked, this, [this] {
        openDialog(nnmaSpectraDialog, tr("Save Non-negative Spectra"), false, &StackAnalysis::saveNnmaSpectraRequested);
    });
    connect(UseNnmaAsReferences, &QPushButton::clicked, this, [this] {
        openDialog(nnmaFolderDialog, tr("Folder for the Non-negative Spectra"), true,
                   &StackAnalysis::useNnmaAsReferencesRequested);
    });
}

// Copies the fields, so later edits in the panel don't reach a run already started from the copy.
// A count or stride of 0 is passed on as 0; whoever runs the step works out the actual number.
StackAnalysis::NnmaFields StackAnalysis::nnmaFields() const
{
    NnmaFields f;
    f.count = NnmaCount->value();
    f.start = NnmaStart->currentIndex();
    f.lambdaSparse = NnmaLambdaSparse->value();
    f.lambdaSim = NnmaLambdaSim->value();
    f.tolerance = NnmaTolerance->value();
    f.maxIterations = NnmaMaxIterations->value();
    f.stride = NnmaStride->value();
    return f;
}

// The spin box holds the value to its range: 20 becomes 16, and a negative number becomes 0, which
// means as many as the start has.
void StackAnalysis::setNnmaCount(int k)
{
    NnmaCount->setValue(k);
}

void StackAnalysis::setNnmaStart(int start)
{
    NnmaStart->setCurrentIndex(start);
}

// Rounded to the field's 6 decimals, so 1e-7 becomes 0; the same goes for the similarity weight.
void StackAnalysis::setNnmaLambdaSparse(double l)
{
    NnmaLambdaSparse->setValue(l);
}

void StackAnalysis::setNnmaLambdaSim(double l)
{
    NnmaLambdaSim->setValue(l);
}

// Held to 0 to 1 and rounded to 9 decimals: 1e-10 becomes 0.
void StackAnalysis::setNnmaTolerance(double t)
{
    NnmaTolerance->setValue(t);
}

void StackAnalysis::setNnmaMaxIterations(int n)
{
    NnmaMaxIterations->setValue(n);
}

void StackAnalysis::setNnmaStride(int n)
{
    NnmaStride->setValue(n);
}

// Replaces everything shown of the last result. A view without spectra counts as no result: it
// empties the spectra plot and the status text and clears haveNnma before updateButtons runs.
void StackAnalysis::showNnma(const NnmaView &v)
{
    haveNnma = !v.spectra.isEmpty();
    QVector<CurvePlot::Curve> curves;
    // The legend gives the number from 1 and the share in percent: a first share of 0.253 reads "1
    // (25.3 %)". share.value(i) gives 0 where the list is shorter than the spectra.
    for (int i = 0; i < v.spectra.size(); ++i)
        curves.append({v.energies, v.spectra[i], clusterColour(i),
                       QStringLiteral("%1 (%2 %)").arg(i + 1).arg(100 * v.share.value(i), 0, 'f', 1)});
    NnmaSpectra->setCurves(curves);
    QVector<double> iterations, logCost;
    // The position in the list is the iteration, with the start's J at 0. Values that have no
    // logarithm are skipped but the others keep their number: costs of 1000, 0 and 10 give the
    // points (0, 3) and (2, 1).
    for (int i = 0; i < v.cost.size(); ++i) {
        if (v.cost[i] > 0) {
            iterations << i;
            logCost << std::log10(v.cost[i]);
        }
    }
    NnmaCost->setCurves(iterations.isEmpty() ? QVector<CurvePlot::Curve>()
                                             : QVector<CurvePlot::Curve> {{iterations, logCost, Qt::black, QString()}});
    // Lowering the maximum also pulls a larger number down, so the box can't name a map that the
    // new result lacks. It stays at 1 or more to match the minimum.
    NnmaNo->setMaximum(std::max(1, int(v.spectra.size())));
    // The first cost belongs to the start, so 501 values mean 500 iterations.
    NnmaStatus->setText(haveNnma ? tr("%1 iterations, J = %2 (%3)")
                                       .arg(v.cost.size() - 1)
                                       .arg(v.cost.isEmpty() ? 0.0 : v.cost.last(), 0, 'g', 6)
                                       .arg(v.stopReason)
                                 : QString());
    updateButtons();
}

void StackAnalysis::setNnmaRunning(bool running)
{
    nnmaRunning = running;
    updateButtons();
}

// The percentage is clamped and then rounded, so 42.5 shows as 43 and 120 as 100. With a negative
// iteration the status text stays as it was.
void StackAnalysis::setNnmaProgress(double percent, int iteration, double cost)
{
    NnmaProgress->setValue(int(std::lround(std::clamp(percent, 0.0, 100.0))));
    if (iteration >= 0)
        NnmaStatus->setText(tr("iteration %1, J = %2").arg(iteration).arg(cost, 0, 'g', 6));
}

// An empty text hides the label as well as clearing it, which gives its room back to the progress
// bar.
void StackAnalysis::showNnmaFailure(const QString &why)
{
    NnmaFailure->setText(why);
    NnmaFailure->setVisible(!why.isEmpty());
}
