// The element rows, the results of an element analysis and the correlation test.
#include "panels/Analyzer.h"

#include "panels/ElemCtrl.h"
#include "spectrum/ElementTable.h"
#include "widgets/Tavrinel.h"
#include "widgets/ValueFields.h"
#include "widgets/WindowFit.h"

#include <QButtonGroup>

#include <algorithm>
#include <cmath>

namespace {
// Element rows shown at once; more scroll. With the constraint's two lines above them, the
// panel with many rows of both kinds stays within a full-HD screen.
constexpr int elemRowsShown = 13;
} // namespace

// Prepares the element mode before any row exists: it fixes the correlation threshold, wires the
// requests to the worker and their answers back to this panel, and groups the display radios. The
// rows themselves come later from newElems, which runs when the name field is edited or
// setTargetElements is called.
void Analyzer::setupElemsAnalysis()
{
    corAbove = false;
    CorTh->setText(QString::number(0.999, 'g', 6));
    corThreshold = 0.999;
    recalcCorMap();

    connect(AskAnalyzeElems, &QPushButton::clicked, this, &Analyzer::askAnalyzeElems);
    connect(this, &Analyzer::analyzeSpectrumElems0, worker, &AnalyzeProc::analyzeSpectrumElems0);
    connect(worker, &AnalyzeProc::finishedAElems, this, &Analyzer::analyzeSpectrumElemsFinished);
    connect(SetSTD, &QPushButton::clicked, this, &Analyzer::setElemsStd);
    // calcCorrelation announces its value through this signal, and the panel listens to its own
    // signal to show it, so code that emits setNewCorrelation reaches the field in the same way.
    connect(this, &Analyzer::setNewCorrelation, this, &Analyzer::setCorrelation);
    connect(CorTh, &QLineEdit::editingFinished, this, &Analyzer::newCorTh);
    connect(ReCalcCor, &QPushButton::clicked, this, &Analyzer::recalcCorMap);
    connect(AElemNames, &QLineEdit::editingFinished, this, &Analyzer::newElems);

    // The view calls this back when it needs the marks, so they follow the rows present at that
    // moment. The energy is read from the text field and therefore carries the six digits shown
    // there.
    view->elementMarks = [this] {
        QVector<Tavrinel::ElementMark> marks;
        for (const ElemCtrl *row : qAsConst(elems))
            marks.append({row->Eng->text().toDouble(), row->Name->text()});
        return marks;
    };
    // The element list is as wide as a row from the start, so that the panel keeps its width
    // when the first rows arrive.
    AElemBaseFrame->setMinimumWidth(ElemCtrl().minimumSizeHint().width());
    // Beyond a number of rows they scroll, so that the panel still fits the screen.
    makeRowsScrollable(AElemBaseFrame, elemRowsShown * ElemCtrl().sizeHint().height());

    elemsDispGroup = new QButtonGroup();
    for (QRadioButton *b : {ShowElemsDMut0, ShowElemsDMutN, ShowElemsCorr, ShowElemsCorrTh, ShowElemsMutPlus,
                            ShowElemsMutMinus, ShowElemsDE, ShowElemsROI, ShowElemsNROI})
        elemsDispGroup->addButton(b);
    ShowElemsDMut0->setChecked(true);
    // idClicked reports clicks but not setChecked. Code that switches one of these radios itself
    // must call emitChangedSelection afterwards, as selectElemsDispMode does.
    connect(elemsDispGroup, &QButtonGroup::idClicked, this, &Analyzer::emitChangedSelection);

    // Null means that no rows have been built yet. newElems, currentMap and elemsRunRows test for
    // it before they use a group.
    mainTargetGroup = nullptr;
    elemShowGroup = nullptr;
}

// Rebuilds every row from the text of the name field. Old rows are released first, then new ones
// are made, sorted if asked, and only then numbered and laid out, because the button ids must
// equal the final positions in elems.
void Analyzer::newElems()
{
    // Sent while the old rows are still in elems, so that a listener can let go of them or of
    // their maps.
    emit elemRowsRebuilding();
    if (mainTargetGroup)
        mainTargetGroup->deleteLater();
    mainTargetGroup = new QButtonGroup();
    if (elemShowGroup)
        elemShowGroup->deleteLater();
    elemShowGroup = new QButtonGroup();

    // The analysis works on snapshots, so an old row may go while its request is under way;
    // that request's answer belongs to rows that no longer exist and is dropped on arrival.
    for (ElemCtrl *row : elems) {
        // The row leaves the layout and the screen at once, while deleteLater keeps the object
        // alive until control is back in the event loop. That leaves time for the selection signal
        // at the end of this method.
        AElemBaseLayout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    // Requests numbered up to this value were made for the old rows. analyzeSpectrumElemsFinished
    // compares against it and drops their answers.
    elemRowsSince = requestCounter;
    connect(elemShowGroup, &QButtonGroup::idClicked, this, &Analyzer::emitChangedSelection);
    elems.clear();

    // Commas and runs of blanks both separate items: "Cu, Zn-K" becomes "Cu Zn-K" and gives the
    // two items "Cu" and "Zn-K".
    QString text = AElemNames->text();
    text.replace(QLatin1Char(','), QLatin1Char(' '));
    const QStringList items = text.simplified().split(QLatin1Char(' '));
    for (const QString &item : items) {
        QString symbol = item;
        QString edgeName = QStringLiteral("K");
        const int dash = item.indexOf(QLatin1Char('-'));
        // Without a dash the edge is K, so "Fe" gives the row "Fe-K", while "Fe-L3" is split into
        // "Fe" and "L3". A dash in first place does not split the item.
        if (dash > 0) {
            symbol = item.left(dash);
            edgeName = item.mid(dash + 1);
        }
        const int edge = edgeIndex(edgeName);
        const int Z = atomicNumber(symbol);
        // An item without a positive atomic number gets no row, so elems can be shorter than the
        // typed list.
        if (Z <= 0)
            continue;
        // The row has no parent yet; adding it to the layout further down gives it one.
        auto *row = new ElemCtrl(nullptr);
        const QString name = QStringLiteral("%1-%2").arg(symbol, edgeName);
        row->Name->setText(name);
        // The position in this list is the map kind, and currentMap uses the same numbers to pick
        // a map: 0 for "0", 1 for "N", up to 6 for "NROI". The two tables must change together.
        static const char *const mapSuffixes[ElemCtrl::mapKinds] = {"0", "N", "MP", "MM", "DE", "ROI", "NROI"};
        for (int k = 0; k < ElemCtrl::mapKinds; ++k)
            row->map(k)->name = QStringLiteral("%1 Elem Ctrl %2").arg(name, QLatin1String(mapSuffixes[k]));
        row->Z = Z;
        row->edge = edge;
        row->No->setText(QString::number(Z));
        // Elements past the edge table (Z 100 and above) have no edge energy and show 0.
        row->Eng->setText(QString::number(1000 * edgeEnergyKeV(Z, edge), 'g', 6));
        elems.append(row);
    }

    // A selection sort by atomic number: 30, 26, 29 becomes 26, 30, 29 and then 26, 29, 30. Rows
    // with the same number, such as two edges of one element, may end up in a different order from
    // the one typed.
    if (SortByANo->isChecked()) {
        for (int i = 0; i + 1 < elems.size(); ++i) {
            int smallest = i;
            for (int j = i + 1; j < elems.size(); ++j) {
                if (elems[j]->Z < elems[smallest]->Z)
                    smallest = j;
            }
            if (smallest != i)
                std::swap(elems[i], elems[smallest]);
        }
    }

    for (int i = 0; i < elems.size(); ++i) {
        // The button id is the row's index, which lets checkedId() be used directly as an index
        // into elems. Sorting after this point would break that link.
        mainTargetGroup->addButton(elems[i]->MainTarget, i);
        elemShowGroup->addButton(elems[i]->Show, i);
        AElemBaseLayout->addWidget(elems[i], i, 0);
    }
    if (!elems.isEmpty()) {
        elems.first()->MainTarget->setChecked(true);
        elems.first()->Show->setChecked(true);
    }
    // The map on display may have been one of the rows just released: whoever overlays the
    // current map must take it anew before the old row goes.
    emitChangedSelection();
}

void Analyzer::setTargetElements(QString elements)
{
    AElemNames->setText(elements);
    // setText does not emit editingFinished, so the rebuild has to be called here.
    newElems();
}

// Only answers to requests sent since the rows were built are taken: their vectors have one
// entry per present row, in row order.
void Analyzer::analyzeSpectrumElemsFinished(const ElemResult &result)
{
    if (result.request <= elemRowsSince || !takesAnswer(result.request, lastElemsRequest))
        return;
    const int n = elems.size();
    // showElemsResult indexes all seven vectors with the same row number. One of a different
    // length means that the answer does not fit the rows, and the whole answer is dropped before
    // anything is shown.
    for (const QVector<double> *v : {&result.dMut, &result.ratioToMain, &result.muPlus, &result.muMinus,
                                     &result.dE, &result.roi, &result.nroi}) {
        if (v->size() != n)
            return;
    }
    // The order matters: showElemsResult stores the new ratios in the rows, calcCorrelation reads
    // them from there, and the final signal tells listeners that both are done.
    showElemsResult(result);
    calcCorrelation();
    emit analyzeElemsFinished();
}

// Copies one answer into the rows, both as numbers for later calculation and as text. Only dMut
// limits the loop, so the caller must make sure that the other vectors are at least as long.
void Analyzer::showElemsResult(const ElemResult &result)
{
    const int n = std::min(elems.size(), result.dMut.size());
    elemsResult = result;
    jumps = result.jumps;
    for (int i = 0; i < n; ++i) {
        ElemCtrl *row = elems[i];
        row->dMut = result.dMut[i];
        row->DMuT->setText(QString::number(row->dMut, 'g', 6));
        row->ratio = result.ratioToMain[i];
        row->Ratio->setText(QString::number(row->ratio, 'g', 6));
        row->muPlus = result.muPlus[i];
        row->muMinus = result.muMinus[i];
        row->DE->setText(QString::number(result.dE[i], 'g', 6));
        // These two fields show only the first five characters (1.23456e-05 as 1.234); the
        // tool tip keeps the whole value.
        const QString roi = QString::number(result.roi[i], 'g', 6);
        const QString nroi = QString::number(result.nroi[i], 'g', 6);
        row->ROI->setText(roi.left(5));
        row->NROI->setText(nroi.left(5));
        showValueInToolTip(row->ROI, roi);
        showValueInToolTip(row->NROI, nroi);
    }
}

// Compares the measured ratios with the stored standard ratios as two vectors and takes the cosine
// of the angle between them, so a common factor does not matter. Ratios 1 and 0.5 against
// standards 1 and 0.4 give A = 1.25, B = 1.2, C = 1.16 and 1.2 / √1.45 ≈ 0.9965, just under the
// initial threshold of 0.999.
void Analyzer::calcCorrelation()
{
    double A = 0, B = 0, C = 0;
    for (const ElemCtrl *row : elems) {
        if (!row->Use->isChecked())
            continue;
        const double r = row->ratio, s = row->stdRatio;
        A += r * r;
        B += s * r;
        C += s * s;
    }
    // If either vector is all zero the cosine is undefined. Nothing is emitted then, and the value
    // shown before stays.
    if (A > 0 && C > 0)
        emit setNewCorrelation(B / std::sqrt(A * C));
}

void Analyzer::setCorrelation(double cor)
{
    correlation = cor;
    // A call that arrives while the field is being updated only stores its value. The flag keeps
    // such nested calls from running the update again.
    if (settingCorrelation)
        return;
    settingCorrelation = true;
    ElemsCorrelation->setText(QString::number(cor, 'g', 6));
    const bool above = cor > corThreshold;
    // The style sheet is set only when the value crosses the threshold, not for each new value;
    // corAbove remembers the side it was on last.
    if (above != corAbove) {
        ElemsCorrelation->setStyleSheet(above ? QStringLiteral("background-color: rgb(211, 255, 241);")
                                              : QStringLiteral("background-color: rgb(176, 192, 192);"));
        corAbove = above;
    }
    settingCorrelation = false;
}

// Applies the test of calcCorrelation to each point of the correlation map's region, with the
// values of the rows' mapN in place of the current ratios. It fills the plain and the thresholded
// map in one pass, so it must run again after a change of threshold or standards.
void Analyzer::recalcCorMap()
{
    AnalyzeCond ac = elemsCorMap.cond;
    ac.begin();
    do {
        if (ac.newRow) {
            // The share of the region's height already passed: y0 = 10, y1 = 20 and cy = 15 give
            // 50. A region one line high would divide by zero and reports 0.
            const double perCent = ac.y1 != ac.y0 ? double(ac.cy - ac.y0) / (ac.y1 - ac.y0) * 100 : 0;
            setElemsProgress(perCent);
        }
        double S = 0, N = 0, P = 0;
        for (ElemCtrl *row : elems) {
            if (!row->Use->isChecked())
                continue;
            const Analyzed2DRes &m = row->mapN;
            // A used row without a value at this point counts as 0 but keeps its standard in S,
            // which lowers the result. Standards 3 and 4 with values 3 and none give 9 / √(25 · 9)
            // = 0.6.
            double n = 0;
            if (m.data && ac.cx >= 0 && ac.cy >= 0 && ac.cx < m.cond.W && ac.cy < m.cond.H)
                n = m.valueAt(ac.cx, ac.cy);
            const double s = row->stdRatio;
            S += s * s;
            N += n * n;
            P += s * n;
        }
        const double cor = (S > 0 && N > 0) ? P / std::sqrt(S * N) : 0;
        if (!elems.isEmpty()) {
            elemsCorMap.setData(ac.cx, ac.cy, ac.bx, ac.by, cor);
            // Points below the threshold become 0; a value equal to it is kept.
            elemsCorThMap.setData(ac.cx, ac.cy, ac.bx, ac.by, cor < corThreshold ? 0 : cor);
        }
    } while (ac.next());
    setElemsProgress(100);
    elemsCorMap.genImg();
    elemsCorThMap.genImg();
    emitChangedSelection();
}

void Analyzer::setCorThreshold(double v)
{
    CorTh->setText(QString::number(v, 'g', 6));
    corThreshold = v;
    recalcCorMap();
}

void Analyzer::setElemsBackground(AElemsConds::Background field, double v)
{
    AElemsCds->setBackground(field, v);
}

void Analyzer::newCorTh()
{
    // Text that is not a number reads as 0. The setter writes the number back, so "0.9990" turns
    // into "0.999".
    setCorThreshold(CorTh->text().toDouble());
}

void Analyzer::setElemsStd()
{
    // Every row takes its latest ratio as the standard, also one not in use, so switching it on
    // later finds a standard in place. The stored number keeps full precision, the field six
    // digits.
    for (ElemCtrl *row : elems) {
        row->StdRatio->setText(QString::number(row->ratio, 'g', 6));
        row->stdRatio = row->ratio;
    }
    recalcCorMap();
}

void Analyzer::setElemsProgress(double perCent)
{
    ElemsProgress->setText(QString::asprintf("%5.2f", perCent));
}

int Analyzer::elemRowOf(const QString &name) const
{
    // The full name, such as "Fe-K", is tried before the text is read as a row number. The search
    // stops at the first match, so of two rows with the same name the upper one is found.
    for (int i = 0; i < elems.size(); ++i) {
        if (elems[i]->Name->text() == name)
            return i;
    }
    const int i = name.toInt();
    return (i >= 0 && i < elems.size()) ? i : -1;
}

void Analyzer::selectElemsDispMode(int n)
{
    // This order defines the numbers callers pass. It is not the order of the map kinds, since the
    // two correlation views sit at 2 and 3. A number out of range leaves the choice as it is.
    QRadioButton *const radios[] = {ShowElemsDMut0, ShowElemsDMutN,   ShowElemsCorr, ShowElemsCorrTh, ShowElemsMutPlus,
                                    ShowElemsMutMinus, ShowElemsDE, ShowElemsROI,  ShowElemsNROI};
    if (n >= 0 && n < 9)
        radios[n]->setChecked(true);
    emitChangedSelection();
}

void Analyzer::setSortByANo(bool f)
{
    // newElems reads this switch when it builds the rows and sorts them there.
    SortByANo->setChecked(f);
}

void Analyzer::setElemsDE(double v)
{
    for (ElemCtrl *row : elems)
        row->PrePostDE->setText(QString::number(v, 'g', 6));
}

void Analyzer::setElemNoNeg(const QString &name, bool f)
{
    // Unlike elemRowOf, this loop does not stop at the first match: if an element was typed twice,
    // both rows are set. The two setters that follow work the same way.
    for (ElemCtrl *row : elems) {
        if (row->Name->text() == name)
            row->NoNeg->setChecked(f);
    }
}

void Analyzer::setElemThDMut(const QString &name, double v)
{
    for (ElemCtrl *row : elems) {
        if (row->Name->text() == name)
            row->ThDMut->setText(QString::number(v, 'g', 6));
    }
}

void Analyzer::setElemROI(const QString &name, double s, double e)
{
    for (ElemCtrl *row : elems) {
        if (row->Name->text() == name) {
            row->ROIs->setText(QString::number(s, 'g', 6));
            row->ROIe->setText(QString::number(e, 'g', 6));
        }
    }
}

void Analyzer::setElemUse(const QString &name, bool f)
{
    const int i = elemRowOf(name);
    if (i >= 0)
        elems[i]->Use->setChecked(f);
}

void Analyzer::showElem(const QString &name)
{
    const int i = elemRowOf(name);
    if (i >= 0)
        elems[i]->Show->setChecked(true);
    emitChangedSelection();
}

void Analyzer::selectMainTarget(const QString &name)
{
    const int i = elemRowOf(name);
    // The buttons share an exclusive group, so checking this one releases the former main target,
    // and elemsRunRows then reports the new index.
    if (i >= 0)
        elems[i]->MainTarget->setChecked(true);
    emitChangedSelection();
}
