// 2D runs of the analysis panel through the main window (its run engine and its maps) on
// generated 16-bit stacks whose fractions and element values are known exactly; the main window
// and the panel closed in the middle of a run; the panel in both languages.
//
// Every pixel is a power of two, 2^(15 − n) with an integer n per pixel and energy, and no I0 is
// used: the beam of a bin is its pixel count, so a bin of equal pixels has μ = (n − 15)·ln 2
// exactly, and the models below hold on the stored pixels without any quantisation error.
#include "panels/Analyzer.h"
#include "support/BodyForm.h"
#include "support/MapPixels.h"
#include "panels/ElemCtrl.h"
#include "panels/LCFReference.h"
#include "app/Globals.h"
#include "panels/XafsFileSelect.h"
#include "mainwindow/Body.h"
#include "mainwindow/BodyTestKit.h"
#include "spectrum/ElementTable.h"
#include "support/AnalyzerFixture.h"
#include "support/TestSupport.h"
#include "widgets/ColorBar.h"
#include "widgets/ColorTables.h"
#include "widgets/Tavrinel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cmath>

using namespace AnalyzerFixture;
using namespace BodyTestKit;

namespace {

const double ln2 = std::log(2.0);

// Two step references on the LCF grid 8900, 8902, …, 9098 eV: A rises from 0 to 1 between 8996
// and 8998 eV, B between 9000 and 9002 eV. Both are flat far beyond their ±10 eV line windows,
// so each one's double-normalised curve is its own values.
double stepA(double E)
{
    return qRound(E) >= 8998 ? 1.0 : 0.0;
}
double stepB(double E)
{
    return qRound(E) >= 9002 ? 1.0 : 0.0;
}

// The LCF stack: 12 × 9 pixels in 4 × 3 bins of 3 × 3. Bin (i, j) has thickness T_j·ln 2 with
// T = 8, 10, 12 (1, 1.25, 1.5 in units of 8·ln 2) and the fraction a = k/T_j of A, 1 − a of B,
// twelve different fractions. Its μ is (T_j·(a·A + (1 − a)·B) − 15)·ln 2: the exponent is 0
// before 8998 eV, k at 8998 and 9000 eV, and T_j from 9002 eV, always an integer.
const int lcfT[3] = {8, 10, 12};
const int lcfK[3][4] = {{1, 2, 3, 5}, {1, 3, 7, 9}, {1, 5, 7, 11}};
double binFraction(int x, int y)
{
    return double(lcfK[y / 3][x / 3]) / lcfT[y / 3];
}
double binThickness(int, int y)
{
    return lcfT[y / 3] * ln2;
}
int lcfExponent(int x, int y, double E)
{
    return qRound(lcfT[y / 3] * (binFraction(x, y) * stepA(E) + (1 - binFraction(x, y)) * stepB(E)));
}

// Of the 98 inner points (the first and last never count in the residual), the 48 at 8902 …
// 8996 eV lie before both edges, where the fitted curve is 0 and each term is 1; an exact fit
// leaves only these.
const double exactFitZ = 48.0 / 98 / 100;

// The element stack: 8 × 4 single-pixel bins on the 7000, 7021, … eV grid, background 2^15.
// The Fe exponent rises by 1 + x at its edge, the Cu exponent by 2 + y at its own, except by 1 at
// (7, 3); with the Cu threshold at 1, that jump of ln 2 lies below it and every other above.
constexpr double feEdge = 7113.26, cuEdge = 8984.36;
int feSteps(int x, int)
{
    return 1 + x;
}
int cuSteps(int x, int y)
{
    return (x == 7 && y == 3) ? 1 : 2 + y;
}
int elemExponent(int x, int y, double E)
{
    return (E > feEdge ? feSteps(x, y) : 0) + (E > cuEdge ? cuSteps(x, y) : 0);
}

double pixel(const Analyzed2DRes &m, int x, int y)
{
    return mapPixel(m, y * m.cond.W + x);
}

QStringList writeStack(const QString &dir, const QString &stem, int w, int h, const QVector<double> &energies,
                       int (*exponent)(int, int, double))
{
    QStringList files;
    for (double E : energies) {
        const QString name = energyFileName(dir, stem, int(E));
        if (!writeImage(name, w, h, [&](int x, int y) { return 1 << (15 - exponent(x, y, E)); }))
            return {};
        files << name;
    }
    return files;
}

// The debug lines of the main thread while it is set, each with a look at the state then.
QStringList *collected = nullptr;
std::function<void(const QString &)> onLine;
void collectLine(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    if (collected)
        collected->append(msg);
    if (onLine)
        onLine(msg);
}

struct LineCollector
{
    QStringList lines;
    QtMessageHandler previous;
    explicit LineCollector(std::function<void(const QString &)> look = nullptr)
    {
        collected = &lines;
        onLine = std::move(look);
        previous = qInstallMessageHandler(collectLine);
    }
    ~LineCollector()
    {
        qInstallMessageHandler(previous);
        collected = nullptr;
        onLine = nullptr;
    }
    bool has(const QString &start) const
    {
        for (const QString &l : lines) {
            if (l.startsWith(start))
                return true;
        }
        return false;
    }
};

QByteArray bytesOf(const Analyzed2DRes &m)
{
    const QVector<double> pixels = mapPixels(m);
    return QByteArray(reinterpret_cast<const char *>(pixels.constData()), int(sizeof(double) * pixels.size()));
}

} // namespace

class TestAnalyzerRuns : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString aFile, bFile;
    QString r1File, r2File; // the pictures' references
    QStringList lcfFiles, elemFiles;
    ColorBar *bar = nullptr;
    QScopedPointer<Body> body;

    // A main window with the stack loaded, I0 not used and bins of (2·half + 1)².
    Body *newBody(const QStringList &files, int half)
    {
        body.reset(new Body(nullptr));
        if (!files.isEmpty() && !loadI1Stack(*body, files))
            return nullptr;
        formWidget<QCheckBox>(*body, "UseI0")->setChecked(false);
        formWidget<QLineEdit>(*body, "HWidth")->setText(QString::number(half));
        formWidget<QLineEdit>(*body, "VWidth")->setText(QString::number(half));
        return body.data();
    }
    void loadReferences(Analyzer &a)
    {
        a.setLCFStd(0, true, 0, aFile, QStringLiteral("0"));
        a.setLCFStd(1, true, 0, bFile, QStringLiteral("0"));
    }
    // The LCF stack loaded, the LCF mode with both step references.
    Body *lcfBody(int half)
    {
        Body *b = newBody(lcfFiles, half);
        if (b) {
            b->parts().analyzer->selectAnalysisMode(0);
            loadReferences(*b->parts().analyzer);
        }
        return b;
    }
    static void select(Body &b, const QRectF &area)
    {
        formWidget<ImgDispA>(b, "dispA")->selected = !area.isEmpty();
        formWidget<ImgDispA>(b, "dispA")->selX = area.x();
        formWidget<ImgDispA>(b, "dispA")->selY = area.y();
        formWidget<ImgDispA>(b, "dispA")->selW = area.width();
        formWidget<ImgDispA>(b, "dispA")->selH = area.height();
    }
    static bool runEnds(Body &b)
    {
        return QTest::qWaitFor([&b] { return !b.parts().runFrame.running(); }, 20000);
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void lcfRun_data();
    void lcfRun();
    void imagesDuringARun_data();
    void imagesDuringARun();
    void referenceSetFrozenForARun();
    void handRunShowsTheFirstUsedReference();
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
    DataRoot = dir.path();
    aFile = dir.filePath(QStringLiteral("a.dat"));
    bFile = dir.filePath(QStringLiteral("b.dat"));
    QVERIFY(writeSpectrumFile(aFile, lcfEnergies(), stepA));
    QVERIFY(writeSpectrumFile(bFile, lcfEnergies(), stepB));
    r1File = dir.filePath(QStringLiteral("r1.dat"));
    r2File = dir.filePath(QStringLiteral("r2.dat"));
    QVERIFY(writeSpectrumFile(r1File, lcfEnergies(), referenceR1));
    QVERIFY(writeSpectrumFile(r2File, lcfEnergies(), referenceR2));
    lcfFiles = writeStack(dir.path(), QStringLiteral("lcf"), 12, 9, lcfEnergies(), lcfExponent);
    QCOMPARE(lcfFiles.size(), 100);
    elemFiles = writeStack(dir.path(), QStringLiteral("el"), 8, 4, elementEnergies(), elemExponent);
    QCOMPARE(elemFiles.size(), 100);
    bar = new ColorBar();
}

// A main window sets the colour bar of the maps while it lives; the panel alone uses this one.
void TestAnalyzerRuns::init()
{
    currentColorBar = bar;
}

void TestAnalyzerRuns::cleanup()
{
    body.reset();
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
    QTest::addColumn<QRectF>("area"); // empty: the visible window, the whole image
    QTest::newRow("LCF") << false << false << QRectF();
    QTest::newRow("LCF, images at every row") << false << true << QRectF();
    QTest::newRow("MLCF") << true << false << QRectF();
    QTest::newRow("LCF in a selection") << false << false << QRectF(3, 3, 6, 6);
}

// Just before the run a request for the spectrum under the cursor is still in flight: its
// answer must not be filed as the first bin's.
void TestAnalyzerRuns::lcfRun()
{
    QFETCH(bool, mlcf);
    QFETCH(bool, dispOnTime);
    QFETCH(QRectF, area);
    Body *b = lcfBody(1);
    QVERIFY(b);
    Analyzer &a = *b->parts().analyzer;
    a.setLCFMode(mlcf ? 1 : 0);
    a.DispOnTime->setChecked(dispOnTime);
    select(*b, area);

    LineCollector log;
    QSignalSpy answered(b, &Body::finishBatchExec);
    a.analyzeAndShowSpectrum(spectrumOf(lcfEnergies(), stepA), SuggestElm());
    b->execCmdSlot(cmdLine(QStringLiteral("analyzer_exec_LCF")), false);
    QVERIFY(b->parts().runFrame.running());
    QVERIFY(a.contAccess && a.worker->contAccess);
    QVERIFY(answered.wait(20000));
    QVERIFY(workerIdle(*b));
    QCOMPARE(answered.count(), 1);
    QVERIFY(!b->parts().runFrame.running());
    QVERIFY(!a.contAccess && !a.worker->contAccess);
    QCOMPARE(a.Progress->text(), QStringLiteral("100.00"));
    QVERIFY(log.has(QStringLiteral("\"2da 3:")));

    // Numbers: row j, kind k → j + k·rows; the residual map 2·rows.
    const int rows = a.refs.size();
    for (int j = 0; j < rows; ++j) {
        QCOMPARE(a.refs[j]->maps[0]->no(), j);
        QCOMPARE(a.refs[j]->maps[1]->no(), j + rows);
    }
    QCOMPARE(a.zansaMap.no(), 2 * rows);

    const Analyzed2DRes &amount1 = *a.refs[0]->maps[0], &coef1 = *a.refs[0]->maps[1];
    const Analyzed2DRes &amount2 = *a.refs[1]->maps[0], &coef2 = *a.refs[1]->maps[1];
    QVERIFY(amount1.imgValid && coef2.imgValid && a.zansaMap.imgValid);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 12; ++x) {
            const bool inRun = area.isEmpty() || area.contains(x + 0.5, y + 0.5);
            const double f = binFraction(x, y), t = binThickness(x, y);
            // LCF: coefficients and coefficient × edge jump t; MLCF: fractions and coefficients
            // (1e-10, relative for values above 1 and absolute below).
            const double c1 = inRun ? f : 0, c2 = inRun ? 1 - f : 0;
            const QString at = QStringLiteral("(%1, %2)").arg(x).arg(y);
            QVERIFY2(nearlyEqual(pixel(coef1, x, y), c1, 1e-10), qPrintable(at));
            QVERIFY2(nearlyEqual(pixel(coef2, x, y), c2, 1e-10), qPrintable(at));
            QVERIFY2(nearlyEqual(pixel(amount1, x, y), c1 * t, 1e-10), qPrintable(at));
            QVERIFY2(nearlyEqual(pixel(amount2, x, y), c2 * t, 1e-10), qPrintable(at));
            QVERIFY2(nearlyEqual(pixel(a.zansaMap, x, y), inRun ? exactFitZ : 0, 1e-12), qPrintable(at));
            QCOMPARE(pixel(*a.refs[2]->maps[0], x, y), 0.0);
        }
    }
    QVERIFY(nearlyEqual(coef1.dataMax, area == QRectF(3, 3, 6, 6) ? 7 / 10.0 : 11 / 12.0));
}

void TestAnalyzerRuns::imagesDuringARun_data()
{
    QTest::addColumn<bool>("dispOnTime");
    QTest::newRow("Disp. on Time") << true;
    QTest::newRow("images at the end only") << false;
}

// A bin shifted far beyond the references has no result; its debug line, written right before
// the bin is recorded, shows what the run has drawn by then. The bin starts the third row of
// bins: the second row's start has drawn the images if, and only if, "Disp. on Time" is on.
void TestAnalyzerRuns::imagesDuringARun()
{
    QFETCH(bool, dispOnTime);
    Body *b = lcfBody(1);
    QVERIFY(b);
    Analyzer &a = *b->parts().analyzer;
    a.DispOnTime->setChecked(dispOnTime);
    AnalyzeCond whole;
    whole.init(12, 9, 0, 0, QRectF(0, 0, 12, 9), -1, -1);
    b->parts().stacks.shiftMap().resetToRegion(whole);
    for (int y = 6; y < 9; ++y) {
        for (int x = 0; x < 3; ++x)
            b->parts().stacks.shiftMap().data[y * 12 + x] = 1e6;
    }
    QList<bool> drawn;
    LineCollector log([&](const QString &line) {
        if (line.startsWith(QLatin1String("LCF without result")))
            drawn << a.zansaMap.imgValid;
    });
    a.AskAnalyze->click();
    QVERIFY(runEnds(*b));
    QCOMPARE(drawn, QList<bool> {dispOnTime});
    QVERIFY(a.zansaMap.imgValid);
    QVERIFY(std::isnan(pixel(*a.refs[0]->maps[1], 1, 7)));
    QVERIFY(nearlyEqual(pixel(*a.refs[0]->maps[1], 4, 7), binFraction(4, 7)));
}

// The set of references is taken when the run starts: a row switched off during the run still
// counts until the run is over; switched off between runs it is left out of the next.
void TestAnalyzerRuns::referenceSetFrozenForARun()
{
    Body *b = lcfBody(1);
    QVERIFY(b);
    Analyzer &a = *b->parts().analyzer;
    a.AskAnalyze->click();
    QVERIFY(b->parts().runFrame.running());
    a.refs[1]->XFS->setUse(false);
    QVERIFY(runEnds(*b));
    QVERIFY(!a.refs[1]->isUsed());
    QCOMPARE(a.lcfResult.rows, (QVector<int> {0, 1}));
    QVERIFY(nearlyEqual(pixel(*a.refs[1]->maps[1], 11, 8), 1 - 11 / 12.0));

    a.AskAnalyze->click();
    QVERIFY(b->parts().runFrame.running());
    QVERIFY(runEnds(*b));
    QCOMPARE(a.lcfResult.rows, (QVector<int> {0}));
    QCOMPARE(pixel(*a.refs[1]->maps[1], 11, 8), 0.0);
    QVERIFY(a.refs[0]->maps[1]->dataMax > 0);
}

// A fit run by hand while no reference map is chosen for display (the residual-absorption
// choice checked, as at start) shows the first used reference's map with that map's range in the
// colour bar; the row's unlabelled radio says what it does.
void TestAnalyzerRuns::handRunShowsTheFirstUsedReference()
{
    Body *b = lcfBody(1);
    QVERIFY(b);
    Analyzer &a = *b->parts().analyzer;
    a.ShowDMuT->setChecked(true);
    formWidget<QRadioButton>(*b, "ShowResAnalysis")->setChecked(true); // the view shows the analysis results
    QVERIFY(!a.currentMap());
    a.AskAnalyze->click();
    QVERIFY(runEnds(*b));
    QVERIFY(a.refs[0]->Show->isChecked());
    Analyzed2DRes *map = a.currentMap();
    QVERIFY(map && a.refs[0]->maps.contains(map));
    QVERIFY(map->imgValid);
    QCOMPARE(formWidget<ImgDispA>(*b, "dispA")->overlay, map);
    formWidget<ImgDispA>(*b, "dispA")->grab();
    QVERIFY(!map->fixedScale);
    QCOMPARE(formWidget<ColorBar>(*b, "CBar")->valueMin, map->dataMin);
    QCOMPARE(formWidget<ColorBar>(*b, "CBar")->valueMax, map->dataMax);
    QVERIFY(!a.refs[0]->Show->toolTip().isEmpty());
}

void TestAnalyzerRuns::elementRun()
{
    Body *b = newBody(elemFiles, 0);
    QVERIFY(b);
    Analyzer &a = *b->parts().analyzer;
    a.setTargetElements(QStringLiteral("Cu, Fe"));
    a.setElemROI(QStringLiteral("Fe-K"), 7130, 7200);
    a.setElemThDMut(QStringLiteral("Cu-K"), 1);
    a.selectAnalysisMode(2);
    a.ElemsDispOnTime->setChecked(true);
    QSignalSpy answered(b, &Body::finishBatchExec);
    a.AskAnalyzeElems->click();
    QVERIFY(b->parts().runFrame.running());
    QCOMPARE(b->parts().runFrame.currentKind(), MapRunFrame::RunKind::Elems);
    QVERIFY(runEnds(*b));
    QCOMPARE(answered.count(), 0); // no batch line waits for a run started by the button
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
            // μ below the Fe edge, between the edges and above the Cu edge.
            const int nf = feSteps(x, y), nc = cuSteps(x, y);
            const double mu0 = -15 * ln2, mu1 = (nf - 15) * ln2, mu2 = (nf + nc - 15) * ln2;
            const bool cuBelow = nc * ln2 <= 1;
            const double ratio = cuBelow ? 0 : double(nc) / nf;
            // The Fe ROI 7130 … 7200 eV lies between the edges, where μ − μ− is the jump.
            const double feValues[7] = {nf * ln2, 1, mu1, mu0, 7115.5 - feEdge, nf * ln2, 1};
            // Below its threshold the Cu row records the background values 0, 0, 0, 0, 0, −1, −1.
            const double cuValues[7] = {cuBelow ? 0 : nc * ln2,
                                        ratio,
                                        cuBelow ? 0 : mu2,
                                        cuBelow ? 0 : mu1,
                                        cuBelow ? 0 : 8984.5 - cuEdge,
                                        cuBelow ? -1.0 : 0.0,
                                        cuBelow ? -1.0 : 0.0};
            for (int i = 0; i < 7; ++i) {
                QVERIFY2(
                    nearlyEqual(pixel(*fe->map(i), x, y), feValues[i]),
                    qPrintable(
                        QStringLiteral("Fe kind %1 at %2 %3: %4").arg(i).arg(x).arg(y).arg(pixel(*fe->map(i), x, y))));
                QVERIFY2(
                    nearlyEqual(pixel(*cu->map(i), x, y), cuValues[i]),
                    qPrintable(
                        QStringLiteral("Cu kind %1 at %2 %3: %4").arg(i).arg(x).arg(y).arg(pixel(*cu->map(i), x, y))));
            }
            // Ratios (1, r) against the standard ratios (1, 1).
            const double cor = (1 + ratio) / std::sqrt(2 * (1 + ratio * ratio));
            QVERIFY(nearlyEqual(pixel(a.elemsCorMap, x, y), cor, 1e-12));
            QVERIFY(nearlyEqual(pixel(a.elemsCorThMap, x, y), cor < 0.999 ? 0 : cor, 1e-12));
        }
    }
    // Equal jumps give correlation 1: Fe and Cu both 2·ln 2 at (1, 0).
    QVERIFY(nearlyEqual(pixel(a.elemsCorThMap, 1, 0), 1, 1e-12));

    // The correlation maps recomputed from the ratio maps against new standard ratios.
    fe->stdRatio = 2;
    cu->stdRatio = 2;
    a.ReCalcCor->click();
    QVERIFY(nearlyEqual(pixel(a.elemsCorMap, 1, 0), 1, 1e-12));
    QVERIFY(nearlyEqual(pixel(a.elemsCorMap, 7, 3), 1 / std::sqrt(2.0), 1e-12));
}

// Rows rebuilt by hand during a run end it as Stop does: the old rows are freed, nothing of the
// run reaches the new rows, and the run's batch line gets no answer.
void TestAnalyzerRuns::elementRowsRebuiltDuringRun()
{
    Body *b = newBody(elemFiles, 0);
    QVERIFY(b);
    Analyzer &a = *b->parts().analyzer;
    a.setTargetElements(QStringLiteral("Fe Cu"));
    a.selectAnalysisMode(2);
    QPointer<ElemCtrl> oldRow = a.elems[0];
    QSignalSpy answered(b, &Body::finishBatchExec);
    b->execCmdSlot(cmdLine(QStringLiteral("analyzer_exec_elems")), false);
    QVERIFY(b->parts().runFrame.running());
    a.setTargetElements(QStringLiteral("Fe Zn"));
    QVERIFY(!b->parts().runFrame.running());
    QVERIFY(!b->parts().runEngine.isActive());
    QVERIFY(!a.contAccess && !a.worker->contAccess);
    QTRY_VERIFY(oldRow.isNull());
    QVERIFY(workerIdle(*b));
    QCOMPARE(answered.count(), 0);
    QCOMPARE(a.elems.size(), 2);
    for (const ElemCtrl *row : qAsConst(a.elems))
        QCOMPARE(row->DMuT->text(), QStringLiteral("0.0"));
}

// The button pressed again during a run stops it: no batch answer, the stop logged, and nothing
// recorded afterwards.
void TestAnalyzerRuns::askAgainStopsARun()
{
    Body *b = lcfBody(0);
    QVERIFY(b);
    Analyzer &a = *b->parts().analyzer;
    LineCollector log;
    QSignalSpy answered(b, &Body::finishBatchExec);
    // Only the first block may run until the second click, so the run is surely still under
    // way then: a run that had finished would be started again by that click.
    b->parts().runEngine.setBlockGate(1);
    a.AskAnalyze->click();
    QVERIFY(b->parts().runFrame.running());
    QTRY_VERIFY(b->parts().runEngine.recordedBins() > 0);
    QVERIFY(b->parts().runEngine.isActive());
    a.AskAnalyze->click();
    b->parts().runEngine.setBlockGate(-1);
    QVERIFY(!b->parts().runFrame.running());
    QVERIFY(!b->parts().runEngine.isActive());
    QVERIFY(!a.contAccess);
    const QByteArray coef = bytesOf(*a.refs[0]->maps[1]);
    QTest::qWait(50);
    QCOMPARE(bytesOf(*a.refs[0]->maps[1]), coef);
    QCOMPARE(answered.count(), 0);
    QVERIFY(log.has(QStringLiteral("\"2da 4:")));
    QVERIFY(!log.has(QStringLiteral("\"2da 3:")));
}

// A rebuild releases the rows whose map the main window may be overlaying: it is told to take
// the current map again before they go.
void TestAnalyzerRuns::rebuildHandsOverTheNewMap()
{
    Body *b = newBody({}, 0);
    QVERIFY(b);
    Analyzer &a = *b->parts().analyzer;
    a.setTargetElements(QStringLiteral("Fe Cu"));
    a.selectAnalysisMode(2);
    a.elems[1]->Show->click();
    QCOMPARE(formWidget<ImgDispA>(*b, "dispA")->overlay, &a.elems[1]->map0);
    a.setTargetElements(QStringLiteral("Zn"));
    QCOMPARE(formWidget<ImgDispA>(*b, "dispA")->overlay, &a.elems[0]->map0);
    a.setTargetElements(QString());
    QVERIFY(formWidget<ImgDispA>(*b, "dispA")->overlay == nullptr);
}

// The main window closes while a run is under way and the panel's worker fits the spectrum
// under the cursor: the run's threads and the worker are stopped and waited for first, so
// nothing answers into a panel or maps that are gone.
void TestAnalyzerRuns::shutdownInTheMiddleOfARun()
{
    Body *b = lcfBody(0);
    QVERIFY(b);
    Analyzer &a = *b->parts().analyzer;
    b->parts().runEngine.setThreadCount(4);
    QPointer<QThread> thread = a.thread;
    QPointer<AnalyzeProc> worker = a.worker;
    QPointer<Tavrinel> view = a.view;
    for (int i = 0; i < 20; ++i)
        a.analyzeAndShowSpectrum(spectrumOf(lcfEnergies(), stepB), SuggestElm());
    b->parts().runEngine.setBlockGate(1); // held in the middle: the close finds it under way
    a.AskAnalyze->click();
    QVERIFY(b->parts().runFrame.running());
    QTRY_VERIFY(b->parts().runEngine.recordedBins() > 0);
    QVERIFY(b->parts().runEngine.isActive());
    body.reset();
    QVERIFY(thread.isNull());
    QVERIFY(worker.isNull());
    QVERIFY(view.isNull());
    QTest::qWait(50);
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
        a.setLCFStd(0, true, 0, r1File, QStringLiteral("0"));
        a.setLCFStd(1, true, 0, r2File, QStringLiteral("0"));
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
