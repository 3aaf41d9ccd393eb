// The reference rows of the LCF / MLCF mode, the reference set of a request and the answers
// to the fit requests.
#include "panels/Analyzer.h"

#include "app/Log.h"
#include "panels/ElemCtrl.h"
#include "panels/LCFReference.h"
#include "widgets/Tavrinel.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QScrollArea>
#include <QToolButton>
#include <QVariant>

#include <algorithm>

// Appends a row and ties it to the layout, the button group, the view and the reference set. The
// row is in refs before the rest is set up, so n is its number counted from 1, while its button id
// and grid line use n - 1.
void Analyzer::addNewRef()
{
    auto *row = new LCFReference(nullptr);
    refs.append(row);
    const int n = refs.size();
    row->XFS->Select->setText(tr("Select Ref%1").arg(n));
    row->XFS->dialog.setWindowTitle(tr("Reference Spectrum %1").arg(n));
    // The first two references start in use, later ones are switched on by hand. The widget and
    // the row's own flag are set together to agree.
    const bool u = n <= 2;
    row->XFS->Use->setChecked(u);
    row->use = u;
    RefBaseLayout->addWidget(row, n - 1, 0);
    // A small button takes the row away again.
    auto *remove = new QToolButton(RefBase);
    remove->setObjectName(QStringLiteral("RemoveRef"));
    remove->setText(QStringLiteral("×"));
    remove->setToolTip(tr("Remove this reference"));
    remove->setAutoRaise(true);
    // Kept on the row as a property, which is how removeRef finds the button that belongs to it.
    row->setProperty("removeButton", QVariant::fromValue<QObject *>(remove));
    RefBaseLayout->addWidget(remove, n - 1, 1);
    // Holds the row and not its number, since numbers shift when an earlier row is removed. The
    // index is looked up at the moment of the click.
    connect(remove, &QToolButton::clicked, this, [this, row] { removeRef(refs.indexOf(row)); });
    // Every row's button is as wide as "Select Ref<two digits>", so that rows 10 and up line up.
    QPushButton widest(tr("Select Ref%1").arg(88));
    widest.setFont(row->XFS->Select->font());
    row->XFS->Select->setFixedWidth(std::max(widest.sizeHint().width(), row->XFS->Select->sizeHint().width()));
    // The panel grows with the rows until they scroll (setupPanel).
    auto *area = findChild<QScrollArea *>(QStringLiteral("RefBaseScroll"));
    // Grows the panel only while the rows still fit into the scroll area.
    if (!area || RefBase->sizeHint().height() <= area->sizeHint().height())
        resize(width(), height() + 22);
    refGroup->addButton(row->Show, lcfShowButtonId(n - 1));
    view->curves.append(row);
    view->allCurves.append(row);
    connect(row, &LCFReference::newFileSelected, view, &Tavrinel::update);
    connect(row, &LCFReference::newDeltaE, this, &Analyzer::reAnalyzeSpectrum);

    // Each of these changes what a snapshot of the row contains, so the stored reference set must
    // be dropped.
    connect(row, &LCFReference::newFileSelected, this, &Analyzer::referencesChanged);
    connect(row, &LCFReference::newDeltaE, this, &Analyzer::referencesChanged);
    connect(row->XFS, &XafsFileSelect::changedUse, this, &Analyzer::referencesChanged);
    connect(row->IsVictreen, &QCheckBox::toggled, this, &Analyzer::referencesChanged);
    referencesChanged();
}

// Takes row i away and closes the gap, so that positions, numbers and button ids run from 0
// without holes again. Returns false, with a log entry, if there is no such row or a run is under
// way.
bool Analyzer::removeRef(int i)
{
    if (i < 0 || i >= refs.size()) {
        logFailure(tr("analyzer_remove_LCF_std: the panel has no reference row %1").arg(i));
        return false;
    }
    // A 2D run relies on the row numbers and on pointers to the rows' maps, so neither may change
    // until it ends.
    if (contAccess) {
        logFailure(tr("Reference row %1 is not removed while a 2D run is under way").arg(i));
        return false;
    }
    // Sent while the row is still in place, so listeners can still reach it under its number i.
    emit refRowRemoving(i);
    LCFReference *row = refs.takeAt(i);
    const bool wasShown = row->Show->isChecked();
    refGroup->removeButton(row->Show);
    view->curves.removeAll(row);
    view->allCurves.removeAll(row);
    auto *remove = qobject_cast<QWidget *>(row->property("removeButton").value<QObject *>());
    // The rows after it move up, with their numbers, buttons and ids.
    for (LCFReference *r : qAsConst(refs)) {
        // All the remaining rows leave the grid and the group before one is put back; otherwise
        // two rows could share a cell or an id for a while.
        RefBaseLayout->removeWidget(r);
        if (auto *b = qobject_cast<QWidget *>(r->property("removeButton").value<QObject *>()))
            RefBaseLayout->removeWidget(b);
        refGroup->removeButton(r->Show);
    }
    RefBaseLayout->removeWidget(row);
    // With row 1 of four removed, the former rows 2 and 3 get the ids of 1 and 2, and "Select
    // Ref3" becomes "Select Ref2".
    for (int k = 0; k < refs.size(); ++k) {
        LCFReference *r = refs[k];
        RefBaseLayout->addWidget(r, k, 0);
        if (auto *b = qobject_cast<QWidget *>(r->property("removeButton").value<QObject *>()))
            RefBaseLayout->addWidget(b, k, 1);
        refGroup->addButton(r->Show, lcfShowButtonId(k));
        r->XFS->Select->setText(tr("Select Ref%1").arg(k + 1));
        r->XFS->dialog.setWindowTitle(tr("Reference Spectrum %1").arg(k + 1));
    }
    row->hide();
    if (remove) {
        remove->hide();
        remove->deleteLater();
    }
    // If the removed row was on display the first one takes its place; with no rows left nothing
    // is shown.
    if (wasShown && !refs.isEmpty())
        refs.first()->Show->setChecked(true);
    referencesChanged();
    // The window's view lets go of the row's map before the row goes.
    emitChangedSelection();
    view->update();
    row->deleteLater();
    return true;
}

void Analyzer::selectedNewRef(int i)
{
    Q_UNUSED(i);
    emitChangedSelection();
}

void Analyzer::selectedImgChanged(bool)
{
    emitChangedSelection();
}

// Returns snapshots of all rows, with the row number in each. In a bracketed 2D run the first call
// stores its set and later calls return that same set, so every bin is fitted with the same
// references. Outside such a run the set is built anew each time and nothing is kept.
LCFRefSnapshots Analyzer::referenceSet()
{
    if (contAccess && runBracketed && runRefsValid)
        return runRefs;
    LCFRefSnapshots set;
    set.reserve(refs.size());
    for (int i = 0; i < refs.size(); ++i)
        set.append(refs[i]->snapshot(i));
    if (contAccess && runBracketed) {
        runRefs = set;
        runRefsValid = true;
    } else {
        runRefs.clear();
        runRefsValid = false;
    }
    return set;
}

// A change made during a run leaves the run's set alone.
void Analyzer::referencesChanged()
{
    if (!contAccess) {
        runRefs.clear();
        runRefsValid = false;
    }
}

ElemCtrlSnapshots Analyzer::elemSnapshots() const
{
    ElemCtrlSnapshots set;
    set.reserve(elems.size());
    for (const ElemCtrl *row : elems)
        set.append(row->snapshot());
    return set;
}

Analyzer::ElemsRunRows Analyzer::elemsRunRows() const
{
    ElemsRunRows r;
    // Rows not in use are included with their flag, so the index is still the row number.
    for (const ElemCtrl *row : elems) {
        r.used.append(row->Use->isChecked());
        r.stdRatios.append(row->stdRatio);
    }
    // Without any rows the group exists but has no checked button, and checkedId() gives -1; 0
    // stands for no group at all.
    r.mainTarget = mainTargetGroup ? mainTargetGroup->checkedId() : 0;
    return r;
}

QStringList Analyzer::elemNames() const
{
    QStringList names;
    for (const ElemCtrl *row : elems)
        names.append(row->Name->text());
    return names;
}

// Remembers the number of the first request of a run as the lower bound for takesAnswer. Zero
// means that none has been noted yet, so request numbers must start above 0.
void Analyzer::noteRequest(quint64 request)
{
    if (!contAccess)
        runFirstRequest = 0;
    else if (runFirstRequest == 0)
        runFirstRequest = request;
}

// Outside a run only the latest request counts, and late answers to older ones are dropped. In a
// run several may be open at once: with 12 as the first and 15 as the last, 13 is taken, but 11,
// from before the run, is not.
bool Analyzer::takesAnswer(quint64 request, quint64 last) const
{
    if (contAccess && runFirstRequest != 0)
        return request >= runFirstRequest && request <= last;
    return request == last;
}

void Analyzer::noticedFraction(quint64 request, int row, double fraction, double amount)
{
    // The row is checked as well, because references may have been removed since the request was
    // sent.
    if (!takesAnswer(request, lastLCFRequest) || row < 0 || row >= refs.size())
        return;
    refs[row]->setFraction(fraction);
    refs[row]->showAmount(amount);
}

void Analyzer::noticedFittedCurve(quint64 request, const XafsSpectrum &curve)
{
    if (takesAnswer(request, lastLCFRequest))
        fitted = curve;
}

// Every request is answered, also one that ended early (no points, fewer than two rows):
// a 2D run then moves on, and reads from lcfResult that the bin has no fit.
void Analyzer::analyzeSpectrumFinished(const LCFResult &result)
{
    if (!takesAnswer(result.request, lastLCFRequest))
        return;
    lcfResult = result;
    if (result.ranFit()) {
        noticedNewZ(result.Z);
        showFitStatistics(result);
        // In a run the view is not redrawn for each bin.
        if (!contAccess)
            view->update();
    }
    emit finished();
}

// Puts in a result directly, without comparing request numbers and without emitting finished. A
// null curve keeps the fitted curve from before.
void Analyzer::setLatestLcfAnswer(const LCFResult &result, const XafsSpectrum *fittedCurve)
{
    lcfResult = result;
    if (result.ranFit())
        noticedNewZ(result.Z);
    if (fittedCurve)
        fitted = *fittedCurve;
}

void Analyzer::noticedNewZ(double z)
{
    DispZansa->setText(QString::number(z, 'g', 6));
}

void Analyzer::setLCFMode(int f)
{
    MLCF->setChecked(f == 1);
}

void Analyzer::setLCFStd(int no, bool use, double dE, QString fname, QString isVic)
{
    if (no < 0 || no >= refs.size())
        return;
    refs[no]->setStd(use, dE, fname, isVic);
    referencesChanged();
}

void Analyzer::selectAnalysisMode(int n)
{
    // The position in this list is the mode number callers pass; any other number changes nothing.
    QRadioButton *const modes[] = {SelMLCFA, SelRAA, SelElemA, SelSumUp, SelProcMaps};
    if (n >= 0 && n < 5)
        modes[n]->setChecked(true);
}

// The number is an index into a reference row's maps, as currentMap uses it. With neither button
// checked it is 0.
int Analyzer::lcfMapKind()
{
    if (SelDMut->isChecked())
        return 0;
    if (SelRatio->isChecked())
        return 1;
    return 0;
}

void Analyzer::selectLCFMapKind(int n)
{
    if (n == 0)
        SelRatio->setChecked(true);
    else if (n == 1)
        SelDMut->setChecked(true);
}
