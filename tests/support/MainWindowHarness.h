#ifndef SORBENTINE_MAINWINDOWHARNESS_H
#define SORBENTINE_MAINWINDOWHARNESS_H

// A stand-in for the main window towards the analysis panel, for tests and benchmarks: it
// answers the panel's askAnalyzeCond and loadMap, and runs the 2D LCF and element runs bin by
// bin over a synthetic I1 stack through the panel and its real worker thread, filing the
// results into the maps by the main window's numbering (reference row j, kind k: j + k·rows;
// zansaMap 2·rows; element row j, kind i: j + i·n; elemsCorMap 7n, elemsCorThMap 7n + 1).
//
// Header-only and without Q_OBJECT, so that a benchmark can use it without the test library.

#include "analysis/AnalyzeCond.h"
#include "analysis/Analyzer.h"
#include "analysis/ElemCtrl.h"
#include "analysis/LCFReference.h"
#include "spectrum/Spectrum.h"
#include "spectrum/SuggestElm.h"
#include "spectrum/XafsSpectrum.h"

#include <QEventLoop>
#include <QFile>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QTextStream>
#include <QTimer>
#include <QVector>

#include <cmath>
#include <functional>

// A stack of I1 images over one list of energies: I1[k][y·W + x] is pixel (x, y) of image k.
// Without an I0 stack, the beam intensity of a bin is its pixel count, so an image made as
// exp(−μ) gives back μ exactly for a bin of equal pixels.
struct SyntheticStack
{
    int W = 0;
    int H = 0;
    QVector<double> energies;
    QVector<QVector<double>> I1;

    bool isEmpty() const { return I1.isEmpty(); }

    static SyntheticStack fromAbsorption(int W, int H, const QVector<double> &energies,
                                         const std::function<double(int x, int y, double E)> &mu)
    {
        SyntheticStack s;
        s.W = W;
        s.H = H;
        s.energies = energies;
        s.I1.resize(energies.size());
        for (int k = 0; k < energies.size(); ++k) {
            QVector<double> &image = s.I1[k];
            image.resize(W * H);
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x)
                    image[y * W + x] = std::exp(-mu(x, y, energies[k]));
            }
        }
        return s;
    }
};

// The synthetic spectra of the analysis tests and benchmarks, all exact on their grids.
namespace AnalyzerFixture {

// 100 energies 8900, 8902, …, 9098 eV.
inline QVector<double> lcfEnergies()
{
    QVector<double> E;
    for (int k = 0; k < 100; ++k)
        E.append(8900 + 2 * k);
    return E;
}

// Two step-edge references on that grid, 0 up to 8996 eV and 1 from 9004 eV, so that their
// base lines come out exactly 0 and 1 and their double-normalised curves are their own values:
// R1 rises in a ramp, R2 through a white line.
inline double referenceR1(double E)
{
    const int e = qRound(E);
    return e <= 8996 ? 0.0 : e == 8998 ? 0.25 : e == 9000 ? 0.5 : e == 9002 ? 0.75 : 1.0;
}

inline double referenceR2(double E)
{
    const int e = qRound(E);
    return e <= 8996 ? 0.0 : e == 8998 ? 0.1 : e == 9000 ? 1.6 : e == 9002 ? 1.3 : 1.0;
}

// Of the 98 inner points of the grid (the first and last never count in the residual), the 48
// at 8902 … 8996 eV lie before both edges; an exact fit leaves only their terms, 1 each.
constexpr int lcfZeroInnerPoints = 48;
constexpr int lcfInnerPoints = 98;

// 100 energies 7000, 7021, …, 9079 eV across the Fe K edge (7113.26 eV in the edge table's six
// digits) and the Cu K edge (8984.36 eV). Steps placed between 7105 and 7126 eV and between
// 8974 and 8995 eV are flat at both ends of each row's default ±20 eV window.
inline QVector<double> elementEnergies()
{
    QVector<double> E;
    for (int k = 0; k < 100; ++k)
        E.append(7000 + 21 * k);
    return E;
}

inline double elementAbsorption(double E, double fe, double cu, double background)
{
    return background + (E > 7113.26 ? fe : 0.0) + (E > 8984.36 ? cu : 0.0);
}

// Writes a two-column spectrum file; false when it cannot be written.
inline bool writeSpectrumFile(const QString &path, const QVector<double> &E, const std::function<double(double)> &f)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    for (double e : E)
        out << QString::number(e, 'g', 17) << ' ' << QString::number(f(e), 'g', 17) << '\n';
    return true;
}

inline XafsSpectrum spectrumOf(const QVector<double> &E, const std::function<double(double)> &mu)
{
    Spectrum s;
    for (double e : E)
        s.append(e, mu(e));
    return XafsSpectrum(s, QStringLiteral("Sample"), 1, 0, SuggestElm());
}

} // namespace AnalyzerFixture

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
