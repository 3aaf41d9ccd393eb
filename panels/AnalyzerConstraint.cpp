// The constraint of the LCF / MLCF fit in this build: the setting, the maps of a constrained or
// best-subset 2D run among the panel's display choices, the fit statistics of the spectrum
// shown and the combinatorial fit with its list.
#include "panels/Analyzer.h"

#include "app/Globals.h"
#include "widgets/FileDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {
// The ids of the new display choices in the panel's map group: apart from the rows' and the
// panel's own (which are ≥ 0).
constexpr int showRFactorId = -100;
// Explicit ids keep these buttons clear of two negative ranges QButtonGroup uses itself: -1 is
// what checkedId() returns when nothing is checked, and ids it assigns automatically run downwards
// from -2.
constexpr int showChi2Id = -101;
constexpr int showSubsetId = -102;
// The constraint box's entries, in the numbers of analyzer_set_LCF_constraint.
constexpr int nonNegativeIndex = 1;
// These two indexes, the order of the entries added in setupConstraint() and the cases in
// lcfConstraint() must agree; index 0 is the unconstrained fit. Moving an entry in one place alone
// would select a different constraint than the one displayed.
constexpr int sumToOneIndex = 2;

// Why MLCF has no fit on the simplex.
QString mlcfWeightsAreAmounts()
{
    // A sentence fragment without capital or full stop, because both the refusal text and the
    // tooltip put it after a colon.
    return Analyzer::tr("the MLCF weights are amounts (edge jump × thickness), not fractions summing to one");
}

// NaN stands for a statistic or weight that has no value and is shown as a dash. Other values get
// six significant digits, so 0.0123456789 becomes 0.0123457.
QString number(double v)
{
    return std::isnan(v) ? QStringLiteral("-") : QString::number(v, 'g', 6);
}
} // namespace

// Builds the constraint row and the result table in code and wires them up. LCFFrame, its layout,
// refGroup, MLCF and worker must exist before this runs, since they are used without a test. The
// getters and display methods below do test their own widgets for null, so they can be called when
// this row has not been built.
void Analyzer::setupConstraint()
{
    auto *row = new QFrame(LCFFrame);
    row->setObjectName(QStringLiteral("ConstraintFrame"));
    // Two lines, so that the panel is no wider for them than for its other rows: the setting and
    // the maps to show; the combinatorial fit and the statistics of the spectrum shown, whose
    // numbers may lengthen the line without widening the panel.
    auto *lines = new QVBoxLayout(row);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(3);
    auto *layout = new QHBoxLayout;
    layout->setSpacing(3);
    auto *tools = new QHBoxLayout;
    tools->setObjectName(QStringLiteral("ConstraintTools"));
    tools->setSpacing(3);
    lines->addLayout(layout);
    lines->addLayout(tools);
    auto *label = new QLabel(tr("Constraint"), row);
    LCFConstraintBox = new QComboBox(row);
    LCFConstraintBox->setObjectName(QStringLiteral("LCFConstraint"));
    LCFConstraintBox->addItems({tr("None"), tr("Non-negative"), tr("Non-negative and summing to one")});
    ShowRFactor = new QRadioButton(tr("Squared R-factor"), row);
    ShowRFactor->setObjectName(QStringLiteral("ShowRFactor"));
    ShowChi2 = new QRadioButton(tr("Reduced χ²"), row);
    ShowChi2->setObjectName(QStringLiteral("ShowChi2"));
    ShowSubset = new QRadioButton(tr("Best subset"), row);
    ShowSubset->setObjectName(QStringLiteral("ShowSubset"));
    // Nothing is connected to this box here; its state is picked up when lcfSettings() is called,
    // so a change counts from the next call on.
    BestSubset = new QCheckBox(tr("Best subset in 2D"), row);
    BestSubset->setObjectName(QStringLiteral("BestSubset"));
    BestSubset->setToolTip(tr("Every subset of at most %1 used references fitted at each bin; the one with the "
                              "least reduced χ² kept")
                               .arg(bestSubsetMaxReferences));
    LCFConstraintBox->setToolTip(tr("What the LCF weights must obey: nothing, not below 0, or not below 0 and "
                                    "summing to 1"));
    ShowRFactor->setToolTip(tr("Show the map of the squared R-factor of a constrained or best-subset 2D run"));
    ShowChi2->setToolTip(tr("Show the map of the reduced χ² of a constrained or best-subset 2D run"));
    ShowSubset->setToolTip(tr("Show the map of each bin's best subset of references, named in its legend"));
    FitStatistics = new QLabel(row);
    FitStatistics->setObjectName(QStringLiteral("FitStatistics"));
    CombinatorialFit = new QPushButton(tr("Combinatorial fit"), row);
    CombinatorialFit->setObjectName(QStringLiteral("CombinatorialFit"));
    CombinatorialFit->setToolTip(tr("Fit the spectrum at the cursor with every subset of the used references, best "
                                    "first"));
    CombinatorialMax = new QSpinBox(row);
    CombinatorialMax->setObjectName(QStringLiteral("CombinatorialMax"));
    // The minimum of 1 rules out asking for empty subsets only. This limit goes to the
    // combinatorial fit of the single spectrum; the 2D choice names its own limit,
    // bestSubsetMaxReferences.
    CombinatorialMax->setRange(1, 8);
    CombinatorialMax->setValue(4);
    CombinatorialMax->setToolTip(tr("The largest subset of used references"));
    SaveWeights = new QPushButton(tr("Save Weights"), row);
    SaveWeights->setObjectName(QStringLiteral("SaveWeights"));
    SaveWeights->setToolTip(tr("The last 2D LCF run's weights, squared R-factor and reduced χ² of every bin, as a "
                               "CSV table"));
    // The casts give the braced list a single element type; with mixed widget pointers the loop
    // would not compile.
    for (QWidget *w :
         {static_cast<QWidget *>(label), static_cast<QWidget *>(LCFConstraintBox), static_cast<QWidget *>(ShowRFactor),
          static_cast<QWidget *>(ShowChi2), static_cast<QWidget *>(ShowSubset), static_cast<QWidget *>(BestSubset)})
        layout->addWidget(w);
    layout->addStretch(1);
    for (QWidget *w : {static_cast<QWidget *>(CombinatorialFit), static_cast<QWidget *>(CombinatorialMax),
                       static_cast<QWidget *>(SaveWeights), static_cast<QWidget *>(FitStatistics)})
        tools->addWidget(w);
    tools->addStretch(1);

    CombinatorialTable = new QTableWidget(LCFFrame);
    CombinatorialTable->setObjectName(QStringLiteral("CombinatorialTable"));
    CombinatorialTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CombinatorialTable->verticalHeader()->setVisible(false);
    CombinatorialTable->hide();

    // Below the row of the fit range.
    LCFFrameLayout->insertWidget(2, row);
    // Index 3 counts the row just inserted at 2, so the table lies directly beneath it. Swapping
    // the two insertions would change that order.
    LCFFrameLayout->insertWidget(3, CombinatorialTable);

    refGroup->addButton(ShowRFactor, showRFactorId);
    refGroup->addButton(ShowChi2, showChi2Id);
    refGroup->addButton(ShowSubset, showSubsetId);
#if SORBENTINE_BUILD == 0
    // Connected under the same build condition as the branch of analyzeSpectrum() that emits it.
    connect(this, &Analyzer::analyzeSpectrumConstrained, worker, &AnalyzeProc::analyzeSpectrumConstrained);
#endif
    // activated is emitted for a user's choice only, not for setCurrentIndex(). Changes made by
    // setLCFConstraint() or constraintForMode() therefore start no refit through this connection.
    connect(LCFConstraintBox, QOverload<int>::of(&QComboBox::activated), this, [this] { reAnalyzeSpectrum(); });
    connect(MLCF, &QCheckBox::toggled, this, [this] { constraintForMode(); });
    // toggled reports changes only, so the state MLCF already has must be applied once by hand.
    constraintForMode();
    connect(CombinatorialFit, &QPushButton::clicked, this, [this] { runCombinatorialFit(); });
    // The dialog is made when first asked for: it keeps a thread that reads its folder.
    connect(SaveWeights, &QPushButton::clicked, this, [this] {
        // Built once and reused, with this panel as its parent and owner. DataRoot is therefore
        // read for the starting folder at the first click only.
        if (!weightsDialog) {
            weightsDialog = new QFileDialog(this, tr("Save Weights Table"), existingFolderOr(DataRoot), QString());
            weightsDialog->setWindowFlag(Qt::Dialog);
            weightsDialog->setFileMode(QFileDialog::AnyFile);
            weightsDialog->setAcceptMode(QFileDialog::AcceptSave);
            weightsDialog->setNameFilters({tr("CSV File (*.csv)"), tr("Any Files (* *.*)")});
            setUpFileDialog(weightsDialog);
            connect(weightsDialog, &QFileDialog::fileSelected, this, &Analyzer::saveWeightsAsked);
        }
        // show() returns at once; the chosen name arrives later through fileSelected.
        weightsDialog->show();
    });
}

// A missing box, or an index outside the two constrained entries such as -1 for no selection,
// counts as unconstrained.
LCFConstraint Analyzer::lcfConstraint() const
{
    if (!LCFConstraintBox)
        return LCFConstraint::None;
    switch (LCFConstraintBox->currentIndex()) {
    case 1:
        return LCFConstraint::NonNegative;
    case 2:
        return LCFConstraint::SumToOne;
    default:
        return LCFConstraint::None;
    }
}

// Returns false and leaves the box alone if the number is outside 0 to 2 or the current mode
// refuses it: 2 is accepted in LCF mode but not while MLCF is checked. A caller that wants the
// spectrum refitted has to ask for it separately.
bool Analyzer::setLCFConstraint(int c)
{
    if (!LCFConstraintBox || c < 0 || c > 2 || !lcfConstraintRefusal(c).isEmpty())
        return false;
    LCFConstraintBox->setCurrentIndex(c);
    return true;
}

// An empty string means no objection from the mode. It is also returned for numbers out of range,
// so it does not prove that c is valid; setLCFConstraint() checks the range itself.
QString Analyzer::lcfConstraintRefusal(int c) const
{
    if (!LCFConstraintBox || c != sumToOneIndex)
        return QString();
    return lcfConstraintRefusal(MLCF->isChecked(), LCFConstraint::SumToOne);
}

// Takes the mode as an argument instead of reading the panel, so a combination can be judged
// without being set in the widgets.
QString Analyzer::lcfConstraintRefusal(bool mlcf, LCFConstraint c)
{
    if (!mlcf || c != LCFConstraint::SumToOne)
        return QString();
    return tr("\"%1\" is refused in the MLCF mode: %2")
        .arg(tr("Non-negative and summing to one"), mlcfWeightsAreAmounts());
}

void Analyzer::constraintForMode()
{
    const bool mlcf = MLCF->isChecked();
    const QString why = mlcf ? tr("Not in the MLCF mode: %1").arg(mlcfWeightsAreAmounts()) : QString();
    // Disabling the entry stops the user from picking it, but setCurrentIndex() could still select
    // it, which is why setLCFConstraint() asks for a refusal first.
    if (auto *model = qobject_cast<QStandardItemModel *>(LCFConstraintBox->model())) {
        if (QStandardItem *item = model->item(sumToOneIndex)) {
            item->setEnabled(!mlcf);
            item->setToolTip(why);
        }
    }
    LCFConstraintBox->setToolTip(why);
    // Falls back to the constraint that still keeps weights from going below 0. This is one-way:
    // index 2 becomes 1 when MLCF is checked, and stays 1 when it is unchecked.
    if (mlcf && LCFConstraintBox->currentIndex() == sumToOneIndex) {
        LCFConstraintBox->setCurrentIndex(nonNegativeIndex);
        qDebug().noquote() << tr("MLCF mode: the constraint \"%1\" does not apply, \"%2\" is used")
                                  .arg(LCFConstraintBox->itemText(sumToOneIndex),
                                       LCFConstraintBox->itemText(nonNegativeIndex));
    }
}

void Analyzer::showFitStatistics(const LCFResult &result)
{
    if (!FitStatistics)
        return;
    // The label is emptied only when both values are missing. With one missing, the other is still
    // shown, for example "Squared R-factor 0.00123, reduced χ² -".
    if (std::isnan(result.rFactor) && std::isnan(result.reducedChi2))
        FitStatistics->clear();
    else
        FitStatistics->setText(
            tr("Squared R-factor %1, reduced χ² %2").arg(number(result.rFactor), number(result.reducedChi2)));
}

// Runs directly in the caller's thread and returns when the table is filled. It gives false during
// a 2D run, without a spectrum or when there is no subset to fit; these exits come before the
// stored results and the table are touched, so an earlier list stays.
bool Analyzer::runCombinatorialFit()
{
    if (!CombinatorialTable || contAccess || spectrum.points.isEmpty())
        return false;
    // The same snapshot feeds the fits and the columns below, which keeps the weights matched to
    // their references.
    const LCFRefSnapshots rows = referenceSet();
    const LCFSettings settings = lcfSettings();
    const SubsetFits fits(settings.mlcf, rows, settings.fitStart, settings.fitEnd, settings.constraint,
                          CombinatorialMax->value());
    if (fits.subsetCount() == 0)
        return false;
    LCFFit::Scratch w;
    combinatorial = fits.ranked(spectrum, w);
    // The list is ranked best first, so cutting the tail drops the worst fits. The cut matters
    // because subsets multiply quickly: 10 references taken up to 4 at a time give 10 + 45 + 120 +
    // 210 = 385.
    if (combinatorial.size() > combinatorialListed)
        combinatorial.resize(combinatorialListed);

    // One column per used reference, named by its row.
    QVector<int> usedRows;
    for (const LCFRefSnapshot &r : rows) {
        if (r.used)
            usedRows.append(r.row);
    }
    // Three fixed columns come before the references; the offset 3 used for the weights below must
    // follow any change here.
    QStringList headers = {tr("Subset"), tr("Reduced χ²"), tr("Squared R-factor")};
    for (int row : qAsConst(usedRows))
        headers << referenceLabel(row);
    // clear() removes the header labels along with the cells, so they are set anew, and after the
    // column count because labels beyond the existing columns are ignored.
    CombinatorialTable->clear();
    CombinatorialTable->setColumnCount(headers.size());
    CombinatorialTable->setHorizontalHeaderLabels(headers);
    CombinatorialTable->setRowCount(combinatorial.size());
    for (int i = 0; i < combinatorial.size(); ++i) {
        const SubsetFit &f = combinatorial.at(i);
        CombinatorialTable->setItem(i, 0, new QTableWidgetItem(subsetLabel(f.subset, usedRows)));
        CombinatorialTable->setItem(i, 1, new QTableWidgetItem(number(f.result.reducedChi2)));
        CombinatorialTable->setItem(i, 2, new QTableWidgetItem(number(f.result.rFactor)));
        // Stops at the shorter of the two lists, so a weight without a row number, or the reverse,
        // is never read.
        for (int k = 0; k < f.result.rows.size() && k < f.result.coef.size(); ++k) {
            // Translates a reference's row into its column. With rows 0, 2 and 5 used, row 5 is at
            // position 2 and its weight goes to column 5. References outside the subset get no
            // item, so their cells stay blank, unlike a fitted weight of 0.
            const int column = usedRows.indexOf(f.result.rows.at(k));
            if (column >= 0)
                CombinatorialTable->setItem(i, 3 + column, new QTableWidgetItem(number(f.result.coef.at(k))));
        }
    }
    CombinatorialTable->resizeColumnsToContents();
    // Room for the header, combinatorialShownRows rows and a scroll bar across; more rows scroll.
    const int rowsHeight = CombinatorialTable->verticalHeader()->defaultSectionSize() * combinatorialShownRows;
    // The height does not depend on how many fits were found, so the panel keeps its layout from
    // one fit to the next.
    CombinatorialTable->setFixedHeight(CombinatorialTable->horizontalHeader()->sizeHint().height() + rowsHeight
                                       + CombinatorialTable->horizontalScrollBar()->sizeHint().height()
                                       + 2 * CombinatorialTable->frameWidth() + 2);
    CombinatorialTable->show();
    return true;
}
