#ifndef SORBENTINE_MAINWINDOWHARNESS_H
#define SORBENTINE_MAINWINDOWHARNESS_H

// A stand-in for the main window towards the analysis panel, for tests and benchmarks: it
// answers the panel's askAnalyzeCond and loadMap, and runs the 2D LCF and element runs bin by
// bin over a synthetic I1 stack through the panel and its real worker thread, filing the
// results into the maps by the main window's numbering (reference row j, kind k: j + k·rows;
// zansaMap 2·rows; element row j, kind i: j + i·n; elemsCorMap 7n, elemsCorThMap 7n + 1).
//
// Header-only and without Q_OBJECT, so that a benchmark can use it without the test library.

#include "AnalyzerFixture.h"

class MainWindowHarness
{
public:
    MainWindowHarness(Analyzer *panel, const SyntheticStack *stack) : analyzer(panel), stack(stack)
    {
        QObject::connect(panel, &Analyzer::askAnalyzeCond, &context, [this](AnalyzeCond &ac) { fillAnalyzeCond(ac); });
        QObject::connect(panel, &Analyzer::askAnalyze, &context, [this] { startLCF2DAnalysis(); });
        QObject::connect(panel, &Analyzer::finished, &context, [this] { analyzeASpectrumFinished(); });
        QObject::connect(panel, &Analyzer::askAnalyzeElems, &context, [this] { startElems2DAnalysis(); });
        QObject::connect(panel, &Analyzer::analyzeElemsFinished, &context, [this] { analyzeElemsFinished(); });
        QObject::connect(panel, &Analyzer::askRAAnalyze, &context, [this] { ++raRequests; });
        QObject::connect(panel, &Analyzer::changedSelection, &context, [this] {
            ++selectionChanges;
            overlay = analyzer->currentMap();
        });
        QObject::connect(panel, &Analyzer::loadMap, &context,
                         [this](QString fname, Analyzed2DRes &map, EMPHeader &empH) {
                             if (mapLoader)
                                 mapLoader(fname, map, empH);
                         });
        QObject::connect(panel, &Analyzer::askSumUp, &context, [this] { ++sumUpRequests; });
    }

    Analyzer *analyzer;
    const SyntheticStack *stack;
    QObject context; // the receiver of every connection; they end with the harness

    // The main window's HWidth and VWidth fields, and its image view: the marked selection
    // when `selected`, else the visible window, here the whole image.
    int hWidth = 0;
    int vWidth = 0;
    bool selected = false;
    QRectF selection;
    SuggestElm suggest;
    int linear = 1; // the calibration panel's base-line kind: straight lines
    double dark = 0;

    bool lcfActive = false;
    bool elemsActive = false;
    AnalyzeCond lcfCond;
    AnalyzeCond elemsCond;
    int finishBatchExecs = 0;
    int binsSent = 0;
    int answersTaken = 0;
    int selectionChanges = 0;
    int sumUpRequests = 0;
    int raRequests = 0;
    Analyzed2DRes *overlay = nullptr; // what the image view would overlay
    std::function<void(const QString &, Analyzed2DRes &, EMPHeader &)> mapLoader;
    std::function<void()> onFinishBatchExec;
    std::function<void()> onAnswerTaken; // after each bin's results are filed

    void fillAnalyzeCond(AnalyzeCond &ac) const
    {
        if (stack->isEmpty())
            return;
        const QRectF area = selected ? selection : QRectF(0, 0, stack->W, stack->H);
        ac.init(stack->W, stack->H, hWidth, vWidth, area, -1, -1);
    }

    // ln(I0 / (I1 − dark)) per image over the bin's pixels inside the image, the beam
    // intensity being the pixel count; 1 where I0·(I1 − dark) is not positive.
    XafsSpectrum binSpectrumAt(int cx, int cy, int bx, int by) const
    {
        Spectrum points;
        for (int k = 0; k < stack->energies.size(); ++k) {
            const QVector<double> &image = stack->I1[k];
            double sum = 0;
            int count = 0;
            for (int y = qMax(0, cy - by); y <= cy + by && y < stack->H; ++y) {
                for (int x = qMax(0, cx - bx); x <= cx + bx && x < stack->W; ++x) {
                    sum += image[y * stack->W + x] - dark;
                    ++count;
                }
            }
            const double I0 = count;
            points.append(stack->energies[k], I0 * sum > 0 ? std::log(I0 / sum) : 1.0);
        }
        return XafsSpectrum(points, QStringLiteral("Bin"), linear, 0, suggest);
    }

    // The panel's and the worker's flag; setContAccess writes both and lets the panel keep
    // the run's reference set.
    void setContAccess(bool f) { analyzer->setContAccess(f); }

    void analyzeAPoint(const AnalyzeCond &ac)
    {
        XafsSpectrum s = binSpectrumAt(ac.cx, ac.cy, ac.bx, ac.by);
        ++binsSent;
        analyzer->analyzeSpectrum(s, suggest);
    }

    static double rowProgress(const AnalyzeCond &ac)
    {
        return ac.y1 != ac.y0 ? double(ac.cy - ac.y0) / (ac.y1 - ac.y0) * 100 : 0;
    }

    // --- 2D LCF run ---

    void startLCF2DAnalysis()
    {
        if (lcfActive) {
            stop2DAnalysis();
            return;
        }
        if (stack->isEmpty())
            return;
        lcfActive = true;
        setContAccess(true);
        analyzer->setProgress(0);
        fillAnalyzeCond(lcfCond);
        const int rows = analyzer->refs.size();
        for (int j = 0; j < rows; ++j) {
            for (int k = 0; k < analyzer->lcfKinds; ++k) {
                Analyzed2DRes *m = analyzer->refs[j]->maps[k];
                m->resetToRegion(lcfCond);
                m->setNo(j + k * rows);
            }
        }
        analyzer->zansaMap.resetToRegion(lcfCond);
        analyzer->zansaMap.setNo(2 * rows);
        lcfCond.begin();
        analyzeAPoint(lcfCond);
    }

    void stop2DAnalysis()
    {
        lcfActive = false;
        setContAccess(false);
    }

    // The fit values of every used row, filed under the row the answer names.
    void recordResForAPoint()
    {
        const LCFResult &r = analyzer->lcfResult;
        const AnalyzeCond &ac = lcfCond;
        for (int c = 0; c < r.rows.size() && c < r.coef.size() && c < r.amount.size(); ++c) {
            const int row = r.rows[c];
            if (row < 0 || row >= analyzer->refs.size())
                continue;
            analyzer->refs[row]->maps[0]->setData(ac.cx, ac.cy, ac.bx, ac.by, r.amount[c]);
            analyzer->refs[row]->maps[1]->setData(ac.cx, ac.cy, ac.bx, ac.by, r.coef[c]);
        }
        if (r.ranFit())
            analyzer->zansaMap.setData(ac.cx, ac.cy, ac.bx, ac.by, r.Z);
    }

    void generateResImages()
    {
        for (LCFReference *row : qAsConst(analyzer->refs)) {
            for (Analyzed2DRes *m : qAsConst(row->maps))
                m->genImg();
        }
        analyzer->zansaMap.genImg();
    }

    void analyzeASpectrumFinished()
    {
        if (!lcfActive)
            return;
        ++answersTaken;
        recordResForAPoint();
        if (onAnswerTaken)
            onAnswerTaken();
        if (!lcfActive)
            return;
        if (lcfCond.next()) {
            if (lcfCond.newRow) {
                if (analyzer->DispOnTime->isChecked())
                    generateResImages();
                analyzer->setProgress(rowProgress(lcfCond));
            }
            analyzeAPoint(lcfCond);
            return;
        }
        generateResImages();
        stop2DAnalysis();
        analyzer->setProgress(100);
        finishBatchExec();
    }

    // --- 2D element run ---

    void startElems2DAnalysis()
    {
        if (elemsActive) {
            stopElems2DAnalysis();
            return;
        }
        if (stack->isEmpty())
            return;
        elemsActive = true;
        setContAccess(true);
        analyzer->setElemsProgress(0);
        fillAnalyzeCond(elemsCond);
        const int n = analyzer->elems.size();
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < ElemCtrl::mapKinds; ++i) {
                Analyzed2DRes *m = analyzer->elems[j]->map(i);
                m->resetToRegion(elemsCond);
                m->setNo(j + i * n);
            }
        }
        analyzer->elemsCorMap.resetToRegion(elemsCond);
        analyzer->elemsCorMap.setNo(7 * n);
        analyzer->elemsCorThMap.resetToRegion(elemsCond);
        analyzer->elemsCorThMap.setNo(7 * n + 1);
        elemsCond.begin();
        analyzeAPoint(elemsCond);
    }

    void stopElems2DAnalysis()
    {
        elemsActive = false;
        setContAccess(false);
    }

    void recordElemsResForAPoint()
    {
        const ElemResult &r = analyzer->elemsResult;
        const AnalyzeCond &ac = elemsCond;
        const QVector<double> *kinds[ElemCtrl::mapKinds] = {&r.dMut, &r.ratioToMain, &r.muPlus, &r.muMinus,
                                                            &r.dE,   &r.roi,         &r.nroi};
        for (int e = 0; e < analyzer->elems.size(); ++e) {
            for (int i = 0; i < ElemCtrl::mapKinds; ++i) {
                if (e < kinds[i]->size())
                    analyzer->elems[e]->map(i)->setData(ac.cx, ac.cy, ac.bx, ac.by, kinds[i]->at(e));
            }
        }
        const double cor = analyzer->correlation;
        analyzer->elemsCorMap.setData(ac.cx, ac.cy, ac.bx, ac.by, cor);
        analyzer->elemsCorThMap.setData(ac.cx, ac.cy, ac.bx, ac.by, cor < analyzer->corThreshold ? 0 : cor);
    }

    void generateElemsImages()
    {
        for (ElemCtrl *row : qAsConst(analyzer->elems)) {
            for (int i = 0; i < ElemCtrl::mapKinds; ++i)
                row->map(i)->genImg();
        }
        analyzer->elemsCorMap.genImg();
        analyzer->elemsCorThMap.genImg();
    }

    void analyzeElemsFinished()
    {
        if (!elemsActive)
            return;
        ++answersTaken;
        recordElemsResForAPoint();
        if (onAnswerTaken)
            onAnswerTaken();
        if (!elemsActive)
            return;
        if (elemsCond.next()) {
            if (elemsCond.newRow) {
                if (analyzer->ElemsDispOnTime->isChecked())
                    generateElemsImages();
                analyzer->setElemsProgress(rowProgress(elemsCond));
            }
            analyzeAPoint(elemsCond);
            return;
        }
        generateElemsImages();
        stopElems2DAnalysis();
        analyzer->setElemsProgress(100);
        finishBatchExec();
    }

    void finishBatchExec()
    {
        ++finishBatchExecs;
        if (onFinishBatchExec)
            onFinishBatchExec();
    }

    // Runs the event loop until the current run has answered its batch line, or timeoutMs.
    bool waitForRun(int timeoutMs)
    {
        if (!lcfActive && !elemsActive)
            return true;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        const std::function<void()> previous = onFinishBatchExec;
        onFinishBatchExec = [&loop, previous] {
            if (previous)
                previous();
            loop.quit();
        };
        timer.start(timeoutMs);
        loop.exec();
        onFinishBatchExec = previous;
        return !lcfActive && !elemsActive;
    }
};

#endif
