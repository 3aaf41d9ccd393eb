// 2D runs of the analysis panel through the stand-in main window and the real worker thread,
// on synthetic stacks whose fractions and element values are known exactly; shutdown in the
// middle of a run; the panel in both languages.
#include "analysis/Analyzer.h"
#include "analysis/ElemCtrl.h"
#include "analysis/LCFReference.h"
#include "image/XafsFileSelect.h"
#include "spectrum/ElementTable.h"
#include "support/MainWindowHarness.h"
#include "support/TestSupport.h"
#include "widgets/ColorBar.h"
#include "widgets/ColorTables.h"
#include "widgets/Tavrinel.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

using namespace AnalyzerFixture;

namespace {

// The LCF stack: 12 × 9 pixels in 4 × 3 bins of 3 × 3. Bin (i, j) holds the fraction
// a = (1 + i + 4j) / 13 of R1 and 1 − a of R2 at thickness t = 1 + j / 4, over the base line
// b(E) (0 for LCF, which needs flat base lines).
double binFraction(int x, int y) { return (1 + x / 3 + 4 * (y / 3)) / 13.0; }
double binThickness(int, int y) { return 1 + (y / 3) / 4.0; }
double baseLine(double E) { return 0.2 + 1e-4 * (E - 8900); }

SyntheticStack lcfStack(bool withBaseLine)
{
    return SyntheticStack::fromAbsorption(12, 9, lcfEnergies(), [withBaseLine](int x, int y, double E) {
        const double a = binFraction(x, y), t = binThickness(x, y);
        return (withBaseLine ? baseLine(E) : 0.0) + t * (a * referenceR1(E) + (1 - a) * referenceR2(E));
    });
}

// The element stack: 8 × 4 single-pixel bins, Fe jump 0.2 + 0.05x, Cu jump 0.3 + 0.1y over
// 0.05, except a Cu jump of 0.05 (below its threshold 0.1) at (7, 3).
double feJump(int x, int) { return 0.2 + 0.05 * x; }
double cuJump(int x, int y) { return (x == 7 && y == 3) ? 0.05 : 0.3 + 0.1 * y; }

double pixel(const Analyzed2DRes &m, int x, int y) { return m.data[y * m.cond.W + x]; }

} // namespace

class TestAnalyzerRuns : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString r1File, r2File;
    ColorBar *bar = nullptr;

    void loadReferences(Analyzer &a)
    {
        a.setLCFStd(0, true, 0, r1File, QStringLiteral("0"));
        a.setLCFStd(1, true, 0, r2File, QStringLiteral("0"));
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void lcfRun_data();
    void lcfRun();
    void referenceSetFrozenForARun();
    void elementRun();
    void elementRowsRebuiltDuringRun();
    void askAgainStopsARun();
    void rebuildHandsOverTheNewMap();
    void shutdownInTheMiddleOfARun();
    void shutdownWithRequestsQueued();
    void grabInBothLanguages();
};

void TestAnalyzerRuns::initTestCase()
{
    initTestGlobals();
    rejectModalDialogs();
    loadVictoreenTable();
    QVERIFY(dir.isValid());
    r1File = dir.filePath(QStringLiteral("r1.dat"));
    r2File = dir.filePath(QStringLiteral("r2.dat"));
    QVERIFY(writeSpectrumFile(r1File, lcfEnergies(), referenceR1));
    QVERIFY(writeSpectrumFile(r2File, lcfEnergies(), referenceR2));
    bar = new ColorBar();
    currentColorBar = bar;
}

void TestAnalyzerRuns::cleanupTestCase()
{
    currentColorBar = nullptr;
    delete bar;
}

void TestAnalyzerRuns::lcfRun_data()
{
    QTest::addColumn<bool>("mlcf");
    QTest::addColumn<bool>("dispOnTime");
    QTest::addColumn<QRectF>("area"); // empty: the whole image
    QTest::newRow("LCF") << false << false << QRectF();
    QTest::newRow("LCF, images at every row") << false << true << QRectF();
    QTest::newRow("MLCF over a base line") << true << false << QRectF();
    QTest::newRow("LCF in a selection") << false << false << QRectF(3, 3, 6, 6);
}

// Just before the run a request for the spectrum under the cursor is still in flight: its
// answer must not be filed as the first bin's.
void TestAnalyzerRuns::lcfRun()
{
    QFETCH(bool, mlcf);
    QFETCH(bool, dispOnTime);
    QFETCH(QRectF, area);
    const SyntheticStack stack = lcfStack(mlcf);
    Analyzer a;
    loadReferences(a);
    a.setLCFMode(mlcf ? 1 : 0);
    a.DispOnTime->setChecked(dispOnTime);
    MainWindowHarness body(&a, &stack);
    body.hWidth = body.vWidth = 1;
    body.selected = !area.isEmpty();
    body.selection = area;
    int imagesAtRows = 0;
    body.onAnswerTaken = [&] {
        if (a.zansaMap.imgValid)
            ++imagesAtRows;
    };

    XafsSpectrum cursor = spectrumOf(lcfEnergies(), referenceR1);
    a.analyzeAndShowSpectrum(cursor, SuggestElm());
    a.AskAnalyze->click();
    QVERIFY(body.lcfActive);
    QVERIFY(a.contAccess && a.worker->contAccess);
    QVERIFY(body.waitForRun(20000));

    const int bins = area.isEmpty() ? 12 : 4;
    QCOMPARE(body.binsSent, bins);
    QCOMPARE(body.answersTaken, bins);
    QCOMPARE(body.finishBatchExecs, 1);
    QVERIFY(!a.contAccess && !a.worker->contAccess);
    QCOMPARE(a.Progress->text(), QStringLiteral("100.00"));
    QCOMPARE(imagesAtRows > 0, dispOnTime);

    // Numbers: row j, kind k → j + 4k; the residual map 8.
    for (int j = 0; j < 4; ++j) {
        QCOMPARE(a.refs[j]->maps[0]->no(), j);
        QCOMPARE(a.refs[j]->maps[1]->no(), j + 4);
    }
    QCOMPARE(a.zansaMap.no(), 8);

    const Analyzed2DRes &amount1 = *a.refs[0]->maps[0], &coef1 = *a.refs[0]->maps[1];
    const Analyzed2DRes &amount2 = *a.refs[1]->maps[0], &coef2 = *a.refs[1]->maps[1];
    QVERIFY(amount1.imgValid && coef2.imgValid && a.zansaMap.imgValid);
    const double Z = double(lcfZeroInnerPoints) / lcfInnerPoints / 100;
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 12; ++x) {
            const bool inRun = area.isEmpty() || area.contains(x + 0.5, y + 0.5);
            const double f = binFraction(x, y), t = binThickness(x, y);
            // LCF: coefficients and coefficient × edge jump t; MLCF: fractions and coefficients.
            const double c1 = inRun ? f : 0, c2 = inRun ? 1 - f : 0;
            QVERIFY2(nearlyEqual(pixel(coef1, x, y), c1, 1e-7), qPrintable(QStringLiteral("%1 %2").arg(x).arg(y)));
            QVERIFY(nearlyEqual(pixel(coef2, x, y), c2, 1e-7));
            QVERIFY(nearlyEqual(pixel(amount1, x, y), c1 * t, 1e-7));
            QVERIFY(nearlyEqual(pixel(amount2, x, y), c2 * t, 1e-7));
            if (!mlcf)
                QVERIFY(nearlyEqual(pixel(a.zansaMap, x, y), inRun ? Z : 0, 1e-9));
            QCOMPARE(pixel(*a.refs[2]->maps[0], x, y), 0.0);
        }
    }
    QVERIFY(nearlyEqual(coef1.dataMax, area.isEmpty() ? 12 / 13.0 : 11 / 13.0, 1e-7));
}

// The set of references is taken at the run's first bin: a row switched off during the run
// still counts until the run is over; switched off between runs it is left out of the next.
void TestAnalyzerRuns::referenceSetFrozenForARun()
{
    const SyntheticStack stack = lcfStack(false);
    Analyzer a;
    loadReferences(a);
    MainWindowHarness body(&a, &stack);
    body.hWidth = body.vWidth = 1;
    body.onAnswerTaken = [&] {
        if (body.answersTaken == 3)
            a.refs[1]->XFS->setUse(false);
    };
    a.AskAnalyze->click();
    QVERIFY(body.waitForRun(20000));
    QVERIFY(!a.refs[1]->isUsed());
    QCOMPARE(a.lcfResult.rows, (QVector<int>{0, 1}));
    QVERIFY(nearlyEqual(pixel(*a.refs[1]->maps[1], 11, 8), 1 - 12 / 13.0, 1e-7));

    body.onAnswerTaken = nullptr;
    a.AskAnalyze->click();
    QVERIFY(body.waitForRun(20000));
    QCOMPARE(a.lcfResult.rows, (QVector<int>{0}));
    QCOMPARE(pixel(*a.refs[1]->maps[1], 11, 8), 0.0);
    QVERIFY(a.refs[0]->maps[1]->dataMax > 0);
}

void TestAnalyzerRuns::elementRun()
{
    const SyntheticStack stack = SyntheticStack::fromAbsorption(8, 4, elementEnergies(), [](int x, int y, double E) {
        return elementAbsorption(E, feJump(x, y), cuJump(x, y), 0.05);
    });
    Analyzer a;
    a.setTargetElements(QStringLiteral("Cu, Fe"));
    a.setElemROI(QStringLiteral("Fe-K"), 7130, 7200);
    a.selectAnalysisMode(2);
    a.ElemsDispOnTime->setChecked(true);
    MainWindowHarness body(&a, &stack);
    a.AskAnalyzeElems->click();
    QVERIFY(body.elemsActive);
    QVERIFY(body.waitForRun(20000));
    QCOMPARE(body.answersTaken, 32);
    QCOMPARE(body.finishBatchExecs, 1);
    QCOMPARE(a.ElemsProgress->text(), QStringLiteral("100.00"));
    QVERIFY(!a.contAccess && !a.worker->contAccess);

    ElemCtrl *fe = a.elems[0], *cu = a.elems[1];
    QCOMPARE(fe->Name->text(), QStringLiteral("Fe-K"));
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(fe->map(i)->no(), 2 * i);
        QCOMPARE(cu->map(i)->no(), 1 + 2 * i);
        QVERIFY(fe->map(i)->imgValid);
    }
    QCOMPARE(a.elemsCorMap.no(), 14);
    QCOMPARE(a.elemsCorThMap.no(), 15);

    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            const double f = feJump(x, y), c = cuJump(x, y);
            const bool cuBelow = c <= 0.1;
            const double ratio = cuBelow ? 0 : c / f;
            const double feValues[7] = {f, 1, 0.05 + f, 0.05, 7115.5 - 7113.26, f, 1};
            // Below its threshold the Cu row records the background values 0, 0, 0, 0, −1, −1.
            const double cuValues[7] = {cuBelow ? 0 : c,          ratio, cuBelow ? 0 : 0.05 + f + c,
                                        cuBelow ? 0 : 0.05 + f,   cuBelow ? 0 : 8984.5 - 8984.36,
                                        cuBelow ? -1.0 : 0.0,     cuBelow ? -1.0 : 0.0};
            for (int i = 0; i < 7; ++i) {
                QVERIFY2(nearlyEqual(pixel(*fe->map(i), x, y), feValues[i], 1e-9),
                         qPrintable(QStringLiteral("Fe kind %1 at %2 %3").arg(i).arg(x).arg(y)));
                QVERIFY2(nearlyEqual(pixel(*cu->map(i), x, y), cuValues[i], 1e-9),
                         qPrintable(QStringLiteral("Cu kind %1 at %2 %3").arg(i).arg(x).arg(y)));
            }
            // Ratios (1, r) against the standard ratios (1, 1).
            const double cor = (1 + ratio) / std::sqrt(2 * (1 + ratio * ratio));
            QVERIFY(nearlyEqual(pixel(a.elemsCorMap, x, y), cor, 1e-12));
            QVERIFY(nearlyEqual(pixel(a.elemsCorThMap, x, y), cor < 0.999 ? 0 : cor, 1e-12));
        }
    }
    // Equal jumps give correlation 1: Fe 0.3 at x = 2, Cu 0.3 at y = 0.
    QVERIFY(nearlyEqual(pixel(a.elemsCorThMap, 2, 0), 1, 1e-12));

    // The correlation maps recomputed from the ratio maps against new standard ratios.
    fe->stdRatio = 2;
    cu->stdRatio = 2;
    a.ReCalcCor->click();
    QVERIFY(nearlyEqual(pixel(a.elemsCorMap, 2, 0), 1, 1e-12));
    QVERIFY(nearlyEqual(pixel(a.elemsCorMap, 7, 3), 1 / std::sqrt(2.0), 1e-12));
}

// Rows replaced while a bin is in flight: the answer for the old rows is dropped, the old rows
// are freed, and the run waits until it is stopped.
void TestAnalyzerRuns::elementRowsRebuiltDuringRun()
{
    const SyntheticStack stack = SyntheticStack::fromAbsorption(8, 4, elementEnergies(), [](int x, int y, double E) {
        return elementAbsorption(E, feJump(x, y), cuJump(x, y), 0.05);
    });
    Analyzer a;
    a.setTargetElements(QStringLiteral("Fe Cu"));
    a.selectAnalysisMode(2);
    MainWindowHarness body(&a, &stack);
    QPointer<ElemCtrl> oldRow = a.elems[0];
    body.onAnswerTaken = [&] {
        if (body.answersTaken == 5) {
            // The next bin is sent right after this; the rows go before its answer comes.
            QTimer::singleShot(0, &a, [&a] { a.setTargetElements(QStringLiteral("Fe Zn")); });
        }
    };
    a.AskAnalyzeElems->click();
    QTRY_VERIFY(oldRow.isNull());
    QTest::qWait(100);
    QCOMPARE(body.answersTaken, 5);
    QCOMPARE(body.binsSent, 6);
    QVERIFY(body.elemsActive);
    QCOMPARE(a.elems.size(), 2);
    QCOMPARE(a.elems[0]->DMuT->text(), QStringLiteral("0.0"));

    a.AskAnalyzeElems->click(); // stops the run
    QVERIFY(!body.elemsActive);
    QVERIFY(!a.contAccess && !a.worker->contAccess);
    QCOMPARE(body.finishBatchExecs, 0);
}

void TestAnalyzerRuns::askAgainStopsARun()
{
    const SyntheticStack stack = lcfStack(false);
    Analyzer a;
    loadReferences(a);
    MainWindowHarness body(&a, &stack);
    body.onAnswerTaken = [&] {
        if (body.answersTaken == 2)
            a.AskAnalyze->click();
    };
    a.AskAnalyze->click();
    QTRY_VERIFY(!body.lcfActive);
    QTest::qWait(50);
    QCOMPARE(body.answersTaken, 2);
    QCOMPARE(body.finishBatchExecs, 0);
    QVERIFY(!a.contAccess);
}

// A rebuild releases the rows whose map the main window may be overlaying: it is told to take
// the current map again before they go.
void TestAnalyzerRuns::rebuildHandsOverTheNewMap()
{
    Analyzer a;
    SyntheticStack stack;
    MainWindowHarness body(&a, &stack);
    a.setTargetElements(QStringLiteral("Fe Cu"));
    a.selectAnalysisMode(2);
    a.elems[1]->Show->click();
    QCOMPARE(body.overlay, &a.elems[1]->map0);
    a.setTargetElements(QStringLiteral("Zn"));
    QCOMPARE(body.overlay, &a.elems[0]->map0);
    a.setTargetElements(QString());
    QVERIFY(body.overlay == nullptr);
}

// The panel goes while its worker fits a bin: the thread is stopped and waited for first, so
// nothing answers into a panel or rows that are gone.
void TestAnalyzerRuns::shutdownInTheMiddleOfARun()
{
    const SyntheticStack stack = SyntheticStack::fromAbsorption(64, 64, lcfEnergies(), [](int x, int y, double E) {
        const double f = (x + y) / 126.0;
        return f * referenceR1(E) + (1 - f) * referenceR2(E);
    });
    auto *a = new Analyzer();
    loadReferences(*a);
    MainWindowHarness body(a, &stack);
    QPointer<QThread> thread = a->thread;
    QPointer<Tavrinel> view = a->view;
    a->AskAnalyze->click();
    QTRY_VERIFY(body.answersTaken >= 20);
    QVERIFY(body.lcfActive);
    delete a;
    QVERIFY(thread.isNull());
    QVERIFY(view.isNull());
    const int taken = body.answersTaken;
    QTest::qWait(100);
    QCOMPARE(body.answersTaken, taken);
}

void TestAnalyzerRuns::shutdownWithRequestsQueued()
{
    auto *a = new Analyzer();
    loadReferences(*a);
    a->setTargetElements(QStringLiteral("Fe Cu"));
    XafsSpectrum s = spectrumOf(lcfEnergies(), referenceR2);
    for (int i = 0; i < 300; ++i)
        a->analyzeAndShowSpectrum(s, SuggestElm());
    a->selectAnalysisMode(2);
    for (int i = 0; i < 300; ++i)
        a->analyzeSpectrum(s, SuggestElm());
    QPointer<AnalyzeProc> worker = a->worker;
    delete a;
    QVERIFY(worker.isNull());
    QTest::qWait(50);
}

// Writes the two pictures when SORBENTINE_GRAB_DIR names a folder.
void TestAnalyzerRuns::grabInBothLanguages()
{
    const QString grabDir = qEnvironmentVariable("SORBENTINE_GRAB_DIR");
    const auto grab = [this, &grabDir](Analyzer &a, const QString &name) {
        loadReferences(a);
        a.setTargetElements(QStringLiteral("Fe Cu Zn"));
        QSignalSpy fitted(&a, &Analyzer::finished);
        a.analyzeAndShowSpectrum(
            spectrumOf(lcfEnergies(), [](double E) { return 2 * (0.25 * referenceR1(E) + 0.75 * referenceR2(E)); }),
            SuggestElm());
        QTRY_COMPARE(fitted.count(), 1);
        a.resize(1468, a.height());
        a.QFrame::show();
        const QPixmap picture = a.grab();
        QVERIFY(!picture.isNull());
        if (!grabDir.isEmpty()) {
            QVERIFY(picture.save(QDir(grabDir).filePath(name + QStringLiteral(".png"))));
            QVERIFY(a.view->grab().save(QDir(grabDir).filePath(name + QStringLiteral("-view.png"))));
        }
        a.hide();
    };
    {
        Analyzer a;
        grab(a, QStringLiteral("analyzer-en"));
        QCOMPARE(a.SelMLCFA->text(), QStringLiteral("LCF / MLCF Analysis"));
    }
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/Sorbentine_ja_JP")));
    QCoreApplication::installTranslator(&translator);
    {
        Analyzer a;
        QCOMPARE(a.windowTitle(), QStringLiteral("アナライザ"));
        QCOMPARE(a.SelMLCFA->text(), QStringLiteral("LCF / MLCF 解析"));
        QCOMPARE(a.refs[0]->XFS->Select->text(), QStringLiteral("参照1を選択"));
        QCOMPARE(a.view->windowTitle(), QStringLiteral("解析中のスペクトル"));
        QCOMPARE(a.ShowElemsDMut0->text(), QStringLiteral("元素の dMut"));
        grab(a, QStringLiteral("analyzer-ja"));
    }
    QCoreApplication::removeTranslator(&translator);
}

QTEST_MAIN(TestAnalyzerRuns)
#include "tst_analyzerruns.moc"
