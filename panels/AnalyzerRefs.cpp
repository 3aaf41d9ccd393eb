// The reference rows of the LCF / MLCF mode, the reference set of a request and the answers
// to the fit requests.
#include "panels/Analyzer.h"

#include "panels/ElemCtrl.h"
#include "panels/LCFReference.h"
#include "widgets/Tavrinel.h"

#include <QButtonGroup>
#include <QFileDialog>

void Analyzer::addNewRef()
{
    auto *row = new LCFReference(nullptr);
    refs.append(row);
    const int n = refs.size();
    row->XFS->Select->setText(tr("Select Ref%1").arg(n));
    row->XFS->dialog->setWindowTitle(tr("Reference Spectrum %1").arg(n));
    const bool u = n <= 2;
    row->XFS->Use->setChecked(u);
    row->use = u;
    RefBaseLayout->addWidget(row, n - 1, 0);
    resize(width(), height() + 22);
    refGroup->addButton(row->Show, lcfShowButtonId(n - 1));
    view->curves.append(row);
    view->allCurves.append(row);
    connect(row, &LCFReference::newFileSelected, view, &Tavrinel::update);
    connect(row, &LCFReference::newDeltaE, this, &Analyzer::reAnalyzeSpectrum);

    connect(row, &LCFReference::newFileSelected, this, &Analyzer::referencesChanged);
    connect(row, &LCFReference::newDeltaE, this, &Analyzer::referencesChanged);
    connect(row->XFS, &XafsFileSelect::changedUse, this, &Analyzer::referencesChanged);
    connect(row->IsVictreen, &QCheckBox::toggled, this, &Analyzer::referencesChanged);
    referencesChanged();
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
    for (const ElemCtrl *row : elems) {
        r.used.append(row->Use->isChecked());
        r.stdRatios.append(row->stdRatio);
    }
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

void Analyzer::noteRequest(quint64 request)
{
    if (!contAccess)
        runFirstRequest = 0;
    else if (runFirstRequest == 0)
        runFirstRequest = request;
}

bool Analyzer::takesAnswer(quint64 request, quint64 last) const
{
    if (contAccess && runFirstRequest != 0)
        return request >= runFirstRequest && request <= last;
    return request == last;
}

void Analyzer::noticedFraction(quint64 request, int row, double fraction, double amount)
{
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
        if (!contAccess)
            view->update();
    }
    emit finished();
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
    QRadioButton *const modes[] = {SelMLCFA, SelRAA, SelElemA, SelSumUp, SelProcMaps};
    if (n >= 0 && n < 5)
        modes[n]->setChecked(true);
}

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
