// The 2D runs of the main window on generated stacks through the real analysis worker: the
// LCF / MLCF maps, the element maps, the residual-absorption maps and their ratio, the bins a
// region is cut into, the batch lines of the analysis panel and when each is answered, and
// stopping a run while its bin is still in flight.
//
// Pixels are 16-bit: an image of absorption μ holds q(μ) = round(K·exp(−μ)). Without I0 the
// beam of a bin is its pixel count, so a bin of equal pixels gives μ_bin = −ln q(μ) exactly,
// which the element and residual checks use; the fits are checked against the fractions the
// stack was made of, within what the quantisation allows.

#include "BodyTestKit.h"
#include "support/BodyForm.h"

#include "panels/AElemsConds.h"
#include "analysis/AnalyzeCond.h"
#include "analysis/AnalyzeProc.h"
#include "panels/Analyzer.h"
#include "panels/ElemCtrl.h"
#include "panels/LCFReference.h"
#include "app/Globals.h"
#include "app/Log.h"
#include "app/MemoryBudget.h"
#include "mainwindow/Body.h"
#include "spectrum/ElementTable.h"
#include "support/AnalyzerFixture.h"
#include "support/MapPixels.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

using namespace BodyTestKit;
using namespace AnalyzerFixture;

namespace {

constexpr double K = 60000;

int quantised(double mu)
{
    return int(std::lround(K * std::exp(-mu)));
}

// μ of a bin whose pixels all hold quantised(mu).
double binMu(double mu)
{
    return -std::log(double(quantised(mu)));
}

// The LCF stack: 12 × 6 pixels, 100 images at 8900 … 9098 eV. The left half (x < 6) holds the
// fraction 0.25 of R1 and 0.75 of R2, the right half 0.75 and 0.25; the thickness is 1 in the
// top half (y < 3) and 1.5 below, so 3 × 3 bins are uniform.
constexpr int lcfW = 12, lcfH = 6;
double lcfFraction(int x, int)
{
    return x < 6 ? 0.25 : 0.75;
}
double lcfThickness(int, int y)
{
    return y < 3 ? 1.0 : 1.5;
}
double lcfMu(int x, int y, double E)
{
    const double a = lcfFraction(x, y);
    return lcfThickness(x, y) * (a * referenceR1(E) + (1 - a) * referenceR2(E));
}
// The largest μ is 1.5 · (0.25 · 0.5 + 0.75 · 1.6) ≈ 2.0, so no pixel is below K·e^−2 ≈ 8100
// and no μ_bin is more than 0.5 / 8100 ≈ 6e-5 off; the normalised values and so the fitted
// fractions move by the same order. 1e-3 leaves a tenfold margin and still tells 0.25 from
// 0.75 or a value filed into the wrong bin.
constexpr double fitTolerance = 1e-3;

// The element stack: 8 × 4 single-pixel bins on the 7000, 7021, … eV grid. Background 0.05,
// Cu jump 0.3 at its edge everywhere; Fe jumps 0.2 at its edge in the left half (x < 4) and
// 0.4 one grid step lower (between 7084 and 7105 eV) in the right half. With a ±50 eV window
// both ends of every row's window are flat, and the half-height crossing lies at 7115.5 eV on
// the left and 7094.5 eV on the right: an edge shift 21 eV apart.
constexpr int elW = 8, elH = 4;
constexpr double feEdge = 7113.26, cuEdge = 8984.36;
double feJumpAt(int x)
{
    return x < 4 ? 0.2 : 0.4;
}
double elemMu(int x, int, double E)
{
    const bool fe = x < 4 ? E > feEdge : E > 7094.5;
    return 0.05 + (fe ? feJumpAt(x) : 0.0) + (E > cuEdge ? 0.3 : 0.0);
}

double pixel(const MapData &m, int x, int y)
{
    return mapPixel(m, qint64(y) * m.cond.W + x);
}

bool allZero(const MapData &m)
{
    for (qint64 i = 0; i < qint64(m.cond.W) * m.cond.H; ++i) {
        if (mapPixel(m, i) != 0)
            return false;
    }
    return true;
}

QStringList writeStack(const QString &dir, const QString &stem, int w, int h, const QVector<double> &energies,
                       double (*mu)(int, int, double))
{
    QStringList files;
    for (double E : energies) {
        const QString name = energyFileName(dir, stem, int(E));
        if (!writeImage(name, w, h, [&](int x, int y) { return quantised(mu(x, y, E)); }))
            return {};
        files << name;
    }
    return files;
}

QString at(int x, int y)
{
    return QStringLiteral("(%1, %2)").arg(x).arg(y);
}

} // namespace

class TestBodyRuns : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void lcfMaps_data();
    void lcfMaps();
    void unusedReferenceKeepsZeroMaps();
    void manyReferencesAsTheWorkerFitsThem_data();
    void manyReferencesAsTheWorkerFitsThem();
    void elementMaps();
    void residualMaps_data();
    void residualMaps();
    void ratioWithZeroDenominator();
    void binGeometry_data();
    void binGeometry();

    void settingCommands_data();
    void settingCommands();
    void runCommandsAnsweredAtOnce_data();
    void runCommandsAnsweredAtOnce();
    void runsRefusedWithoutMemory_data();
    void runsRefusedWithoutMemory();
    void batchWaitsForTheRun_data();
    void batchWaitsForTheRun();
    void modeChangeEndsTheRun();
    void editsDuringARunAreNotBins();
    void stopThenLateAnswer();
    void lateAnswerNotTakenByTheNextRun();

    void parallelRunsMatchOneBinAtATime_data();
    void parallelRunsMatchOneBinAtATime();
    void interruptedParallelRun_data();
    void interruptedParallelRun();

private:
    enum RunCase { LCFRun, MLCFRun, LCFOneReference, ElemsRun, ElemsNoRows };
    // Sets the panel up for the case; false when a stack or file did not load.
    bool prepareRun(Body &b, RunCase c);

private:
    Body *newBody(const QStringList &files);
    void useReferences(Body &b, bool mlcf);
    // Waits for a run started by a direct call (no batch line waits for it) to end.
    static bool runEnds(Body &b)
    {
        return QTest::qWaitFor([&b] { return !b.parts().runFrame.running(); }, 20000);
    }

    QTemporaryDir dir;
    QString r1File, r2File;
    QStringList lcfFiles, elemFiles;
    QScopedPointer<Body> body;
};

void TestBodyRuns::initTestCase()
{
    initTestGlobals();
    rejectModalDialogs();
    loadVictoreenTable();
    QVERIFY(dir.isValid());
    DataRoot = dir.path();
    r1File = dir.filePath(QStringLiteral("r1.dat"));
    r2File = dir.filePath(QStringLiteral("r2.dat"));
    QVERIFY(writeSpectrumFile(r1File, lcfEnergies(), referenceR1));
    QVERIFY(writeSpectrumFile(r2File, lcfEnergies(), referenceR2));
    lcfFiles = writeStack(dir.path(), QStringLiteral("lcf"), lcfW, lcfH, lcfEnergies(), lcfMu);
    QCOMPARE(lcfFiles.size(), 100);
    elemFiles = writeStack(dir.path(), QStringLiteral("el"), elW, elH, elementEnergies(), elemMu);
    QCOMPARE(elemFiles.size(), 100);
}

void TestBodyRuns::cleanup()
{
    body.reset();
}

Body *TestBodyRuns::newBody(const QStringList &files)
{
    body.reset(new Body(nullptr));
    if (!files.isEmpty() && !loadI1Stack(*body, files))
        return nullptr;
    formWidget<QCheckBox>(*body, "UseI0")->setChecked(false); // the beam of a bin is its pixel count
    formWidget<QLineEdit>(*body, "HWidth")->setText(QStringLiteral("1"));
    formWidget<QLineEdit>(*body, "VWidth")->setText(QStringLiteral("1"));
    return body.data();
}

void TestBodyRuns::useReferences(Body &b, bool mlcf)
{
    b.parts().analyzer->selectAnalysisMode(0);
    b.parts().analyzer->setLCFStd(0, true, 0, r1File, QStringLiteral("0"));
    b.parts().analyzer->setLCFStd(1, true, 0, r2File, QStringLiteral("0"));
    b.parts().analyzer->setLCFMode(mlcf ? 1 : 0);
}

// --- exact maps ---

void TestBodyRuns::lcfMaps_data()
{
    QTest::addColumn<bool>("mlcf");
    QTest::addColumn<bool>("dispOnTime");
    QTest::newRow("LCF") << false << false;
    QTest::newRow("LCF, images at every row") << false << true;
    QTest::newRow("MLCF") << true << false;
}

void TestBodyRuns::lcfMaps()
{
    QFETCH(bool, mlcf);
    QFETCH(bool, dispOnTime);
    Body *b = newBody(lcfFiles);
    QVERIFY(b);
    useReferences(*b, mlcf);
    b->parts().analyzer->DispOnTime->setChecked(dispOnTime);

    b->startLCF2DAnalysis();
    QVERIFY(b->parts().runFrame.running());
    QCOMPARE(b->parts().runFrame.currentKind(), MapRunFrame::RunKind::LCF);
    QVERIFY(b->parts().analyzer->contAccess && b->parts().analyzer->worker->contAccess);
    QVERIFY(runEnds(*b));
    QCOMPARE(b->parts().runFrame.currentKind(), MapRunFrame::RunKind::None);
    QVERIFY(!b->parts().analyzer->contAccess && !b->parts().analyzer->worker->contAccess);
    QCOMPARE(b->parts().analyzer->Progress->text(), QStringLiteral("100.00"));

    const int n = b->parts().analyzer->refs.size();
    QVERIFY(n >= 3);
    QCOMPARE(b->parts().lcfRun.maps().size(), 2 * n);
    for (int j = 0; j < n; ++j) {
        QCOMPARE(b->parts().lcfRun.maps()[j], b->parts().analyzer->refs[j]->maps[0]);
        QCOMPARE(b->parts().lcfRun.maps()[n + j], b->parts().analyzer->refs[j]->maps[1]);
        QCOMPARE(b->parts().analyzer->refs[j]->maps[0]->no(), j);
        QCOMPARE(b->parts().analyzer->refs[j]->maps[1]->no(), n + j);
    }
    Analyzed2DRes &zansa = b->parts().analyzer->zansaMap;
    QCOMPARE(zansa.no(), 2 * n);
    QVERIFY(zansa.imgValid && b->parts().analyzer->refs[0]->maps[0]->imgValid);

    const MapData &amount1 = *b->parts().lcfRun.maps()[0], &amount2 = *b->parts().lcfRun.maps()[1];
    const MapData &coef1 = *b->parts().lcfRun.maps()[n], &coef2 = *b->parts().lcfRun.maps()[n + 1];
    // Bins of equal pixels give equal residuals: one value per quarter of the image, that of
    // a fit of one of its bins by a worker of our own, against the rows as they stand.
    LCFRefSnapshots refs;
    for (int j = 0; j < n; ++j)
        refs << b->parts().analyzer->refs[j]->snapshot(j);
    AnalyzeProc own;
    own.contAccess = true;
    double ownZ = std::numeric_limits<double>::quiet_NaN();
    connect(&own, &AnalyzeProc::finished, this, [&ownZ](const LCFResult &r) { ownZ = r.Z; });
    double quarterZ[2][2];
    for (int qy = 0; qy < 2; ++qy) {
        for (int qx = 0; qx < 2; ++qx) {
            const XafsSpectrum s(b->binSpectrumAt(1 + 6 * qx, 1 + 3 * qy, 1, 1), QStringLiteral("own"), 1, 0,
                                 b->readSuggestElm());
            own.analyzeSpectrum0(s, refs, 1, mlcf, b->parts().analyzer->LCFRange1->text().toDouble(),
                                 b->parts().analyzer->LCFRange2->text().toDouble(), b->readSuggestElm());
            quarterZ[qy][qx] = pixel(zansa, 6 * qx, 3 * qy);
            QVERIFY(std::isfinite(ownZ));
            QVERIFY2(nearlyEqual(quarterZ[qy][qx], ownZ, 1e-12),
                     qPrintable(QStringLiteral("%1 against %2").arg(quarterZ[qy][qx]).arg(ownZ)));
        }
    }
    for (int y = 0; y < lcfH; ++y) {
        for (int x = 0; x < lcfW; ++x) {
            const double f = lcfFraction(x, y), t = lcfThickness(x, y);
            // LCF: coefficients, and coefficient × edge jump t; MLCF: fractions, and coefficients.
            QVERIFY2(std::abs(pixel(coef1, x, y) - f) < fitTolerance, qPrintable(at(x, y)));
            QVERIFY2(std::abs(pixel(coef2, x, y) - (1 - f)) < fitTolerance, qPrintable(at(x, y)));
            QVERIFY2(std::abs(pixel(amount1, x, y) - f * t) < fitTolerance * t, qPrintable(at(x, y)));
            QVERIFY2(std::abs(pixel(amount2, x, y) - (1 - f) * t) < fitTolerance * t, qPrintable(at(x, y)));
            QCOMPARE(pixel(zansa, x, y), quarterZ[y / 3][x / 6]);
        }
    }
    for (int j = 2; j < n; ++j) {
        QVERIFY(allZero(*b->parts().lcfRun.maps()[j]));
        QVERIFY(allZero(*b->parts().lcfRun.maps()[n + j]));
    }
}

// However many references the fit uses (up to four a bin's record holds itself, more it keeps in
// lists), every bin's amounts, coefficients and residual are those of the worker's fit of the
// bin: NaN where the worker has none.
void TestBodyRuns::manyReferencesAsTheWorkerFitsThem_data()
{
    QTest::addColumn<int>("used");
    QTest::addColumn<bool>("mlcf");
    QTest::newRow("3 references") << 3 << false;
    QTest::newRow("4 references") << 4 << false;
    QTest::newRow("5 references") << 5 << false;
    QTest::newRow("6 references, MLCF") << 6 << true;
}

void TestBodyRuns::manyReferencesAsTheWorkerFitsThem()
{
    QFETCH(int, used);
    QFETCH(bool, mlcf);
    // Smooth edges of other positions and widths, with wiggles of their own: no two alike.
    QStringList files = {r1File, r2File};
    for (int k = 2; k < used; ++k) {
        const QString file = dir.filePath(QStringLiteral("many%1.dat").arg(k));
        QVERIFY(writeSpectrumFile(file, lcfEnergies(), [k](double E) {
            return 1.0 / (1.0 + std::exp(-(E - 8996.0 - 2.0 * k) / (1.0 + 0.5 * k)))
                + 0.05 * k * std::sin(E / (3.0 + k));
        }));
        files << file;
    }
    Body *b = newBody(lcfFiles);
    QVERIFY(b);
    Analyzer *a = b->parts().analyzer;
    a->selectAnalysisMode(0);
    while (a->refs.size() < used)
        a->AddRef->click();
    for (int j = 0; j < used; ++j)
        a->setLCFStd(j, true, 0, files.at(j), QStringLiteral("0"));
    a->setLCFMode(mlcf ? 1 : 0);
    b->startLCF2DAnalysis();
    QVERIFY(b->parts().runFrame.running());
    QVERIFY(runEnds(*b));

    const int n = a->refs.size();
    QVERIFY(n >= used);
    LCFRefSnapshots refs;
    for (int j = 0; j < n; ++j)
        refs << a->refs[j]->snapshot(j);
    AnalyzeProc own;
    own.contAccess = true;
    LCFResult ownResult;
    connect(&own, &AnalyzeProc::finished, this, [&ownResult](const LCFResult &r) { ownResult = r; });
    const auto same = [](double got, double want) {
        return (std::isnan(got) && std::isnan(want)) || nearlyEqual(got, want, 1e-12);
    };
    int fitted = 0;
    for (int cy = 1; cy < lcfH; cy += 3) {
        for (int cx = 1; cx < lcfW; cx += 3) {
            const XafsSpectrum s(b->binSpectrumAt(cx, cy, 1, 1), QStringLiteral("own"), 1, 0, b->readSuggestElm());
            ownResult = LCFResult();
            own.analyzeSpectrum0(s, refs, 1, mlcf, a->LCFRange1->text().toDouble(), a->LCFRange2->text().toDouble(),
                                 b->readSuggestElm());
            QCOMPARE(ownResult.rows.size(), used);
            fitted += ownResult.status == LCFResult::Fitted;
            for (int c = 0; c < ownResult.rows.size(); ++c) {
                const int j = ownResult.rows.at(c);
                const struct
                {
                    const char *what;
                    int map;
                    double want;
                } kept[] = {{"amount", j, ownResult.amount.at(c)}, {"coefficient", n + j, ownResult.coef.at(c)}};
                for (const auto &k : kept) {
                    const double got = pixel(*b->parts().lcfRun.maps()[k.map], cx, cy);
                    QVERIFY2(same(got, k.want),
                             qPrintable(QStringLiteral("%1 %2 at %3: %4 against %5")
                                            .arg(QLatin1String(k.what))
                                            .arg(j)
                                            .arg(at(cx, cy))
                                            .arg(got)
                                            .arg(k.want)));
                }
            }
            QVERIFY(same(pixel(a->zansaMap, cx, cy), ownResult.Z));
        }
    }
    QVERIFY(fitted > 0); // the references tell the bins apart
    // The panel shows the answer of the run's last bin, the last one fitted above.
    QCOMPARE(a->lcfResult.status, ownResult.status);
    QCOMPARE(a->lcfResult.rows, ownResult.rows);
    QCOMPARE(a->lcfResult.coef.size(), used);
    QCOMPARE(a->lcfResult.amount.size(), used);
    for (int c = 0; c < used; ++c) {
        QVERIFY(same(a->lcfResult.coef.at(c), ownResult.coef.at(c)));
        QVERIFY(same(a->lcfResult.amount.at(c), ownResult.amount.at(c)));
    }
    QVERIFY(same(a->lcfResult.Z, ownResult.Z));
}

// Row 1 unused: its maps stay 0, and row 2 takes the worker's second entry.
void TestBodyRuns::unusedReferenceKeepsZeroMaps()
{
    Body *b = newBody(lcfFiles);
    QVERIFY(b);
    b->parts().analyzer->selectAnalysisMode(0);
    b->parts().analyzer->setLCFStd(0, true, 0, r1File, QStringLiteral("0"));
    b->parts().analyzer->setLCFStd(1, false, 0, r1File, QStringLiteral("0"));
    b->parts().analyzer->setLCFStd(2, true, 0, r2File, QStringLiteral("0"));
    b->parts().analyzer->setLCFMode(0);
    b->startLCF2DAnalysis();
    QVERIFY(b->parts().runFrame.running());
    QVERIFY(runEnds(*b));

    const int n = b->parts().analyzer->refs.size();
    QVERIFY(allZero(*b->parts().lcfRun.maps()[1]));
    QVERIFY(allZero(*b->parts().lcfRun.maps()[n + 1]));
    for (int y = 0; y < lcfH; ++y) {
        for (int x = 0; x < lcfW; ++x) {
            QVERIFY2(std::abs(pixel(*b->parts().lcfRun.maps()[n], x, y) - lcfFraction(x, y)) < fitTolerance,
                     qPrintable(at(x, y)));
            QVERIFY2(std::abs(pixel(*b->parts().lcfRun.maps()[n + 2], x, y) - (1 - lcfFraction(x, y))) < fitTolerance,
                     qPrintable(at(x, y)));
        }
    }
}

void TestBodyRuns::elementMaps()
{
    Body *b = newBody(elemFiles);
    QVERIFY(b);
    formWidget<QLineEdit>(*b, "HWidth")->setText(QStringLiteral("0"));
    formWidget<QLineEdit>(*b, "VWidth")->setText(QStringLiteral("0"));
    Analyzer *a = b->parts().analyzer;
    a->setTargetElements(QStringLiteral("Fe Cu"));
    a->setElemsDE(50);
    a->setElemROI(QStringLiteral("Fe-K"), 7130, 7200);
    a->selectAnalysisMode(2);
    a->ElemsDispOnTime->setChecked(true);
    QCOMPARE(a->elems.size(), 2);
    const int fe = a->elems[0]->Name->text() == QStringLiteral("Fe-K") ? 0 : 1;
    const int cu = 1 - fe;
    QCOMPARE(a->elems[cu]->Name->text(), QStringLiteral("Cu-K"));
    a->selectMainTarget(QStringLiteral("Fe-K"));

    b->startElems2DAnalysis();
    QVERIFY(b->parts().runFrame.running());
    QCOMPARE(b->parts().runFrame.currentKind(), MapRunFrame::RunKind::Elems);
    QVERIFY(runEnds(*b));
    QVERIFY(!a->contAccess && !a->worker->contAccess);
    QCOMPARE(a->ElemsProgress->text(), QStringLiteral("100.00"));

    QCOMPARE(b->parts().elementRun.maps().size(), 7 * 2 + 2);
    for (int k = 0; k < 7; ++k) {
        for (int j = 0; j < 2; ++j) {
            QCOMPARE(b->parts().elementRun.maps()[j + 2 * k], a->elems[j]->map(k));
            QCOMPARE(a->elems[j]->map(k)->no(), j + 2 * k);
            QVERIFY(a->elems[j]->map(k)->imgValid);
        }
    }
    QCOMPARE(b->parts().elementRun.maps()[14], &a->elemsCorMap);
    QCOMPARE(b->parts().elementRun.maps()[15], &a->elemsCorThMap);
    QCOMPARE(a->elemsCorMap.no(), 14);
    QCOMPARE(a->elemsCorThMap.no(), 15);

    for (int y = 0; y < elH; ++y) {
        for (int x = 0; x < elW; ++x) {
            const double f = feJumpAt(x);
            const double feM = binMu(0.05), feP = binMu(0.05 + f);
            const double cuM = feP, cuP = binMu(0.05 + f + 0.3);
            const double feJ = feP - feM, cuJ = cuP - cuM;
            const double feDE = (x < 4 ? 7115.5 : 7094.5) - feEdge;
            const double ratio = cuJ / feJ;
            // Fe: ROI 7130 … 7200 eV lies between the edges, where μ − μ− is the jump.
            const double feValues[7] = {feJ, 1, feP, feM, feDE, feJ, 1};
            const double cuValues[7] = {cuJ, ratio, cuP, cuM, 8984.5 - cuEdge, 0, 0};
            for (int k = 0; k < 7; ++k) {
                QVERIFY2(nearlyEqual(pixel(*a->elems[fe]->map(k), x, y), feValues[k], 1e-9),
                         qPrintable(QStringLiteral("Fe kind %1 at %2: %3")
                                        .arg(k)
                                        .arg(at(x, y))
                                        .arg(pixel(*a->elems[fe]->map(k), x, y))));
                QVERIFY2(nearlyEqual(pixel(*a->elems[cu]->map(k), x, y), cuValues[k], 1e-9),
                         qPrintable(QStringLiteral("Cu kind %1 at %2: %3")
                                        .arg(k)
                                        .arg(at(x, y))
                                        .arg(pixel(*a->elems[cu]->map(k), x, y))));
            }
            // The ratios (1, r) against the standard ratios (1, 1).
            const double cor = (1 + ratio) / std::sqrt(2 * (1 + ratio * ratio));
            QVERIFY(nearlyEqual(pixel(a->elemsCorMap, x, y), cor, 1e-9));
            QVERIFY(nearlyEqual(pixel(a->elemsCorThMap, x, y), cor < a->corThreshold ? 0 : cor, 1e-9));
        }
    }
    // The two halves' edge shifts are one grid step apart.
    QVERIFY(nearlyEqual(pixel(*a->elems[fe]->map(4), 0, 0) - pixel(*a->elems[fe]->map(4), 7, 0), 21, 1e-9));
}

// The LCF stack's lines are flat at both ends: pre(E) = μ_bin before the edges, post(E) = μ_bin
// after them, for E inside the stack. jump = post − pre, rest = pre − f·jump, and the ratio
// (r − m) / (d + (r − m)) with m the smallest rest of the whole map.
void TestBodyRuns::residualMaps_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<QRectF>("selection"); // empty: the visible window, the whole image
    QTest::newRow("f = 0.5, whole image") << 0.5 << QRectF();
    QTest::newRow("f = 0: rest is pre(E)") << 0.0 << QRectF();
    QTest::newRow("f = 0.5, bottom right quarter") << 0.5 << QRectF(6, 3, 6, 3);
}

void TestBodyRuns::residualMaps()
{
    QFETCH(double, factor);
    QFETCH(QRectF, selection);
    Body *b = newBody(lcfFiles);
    QVERIFY(b);
    if (!selection.isEmpty()) {
        formWidget<ImgDispA>(*b, "dispA")->selected = true;
        formWidget<ImgDispA>(*b, "dispA")->selX = selection.x();
        formWidget<ImgDispA>(*b, "dispA")->selY = selection.y();
        formWidget<ImgDispA>(*b, "dispA")->selW = selection.width();
        formWidget<ImgDispA>(*b, "dispA")->selH = selection.height();
    }
    QSignalSpy answered(b, &Body::finishBatchExec);
    b->execCmdSlot(cmdLine(QStringLiteral("analyzer_set_ra_factor %1").arg(factor)), false);
    b->execCmdSlot(cmdLine(QStringLiteral("analyzer_set_ra_energy 9050")), false);
    b->execCmdSlot(cmdLine(QStringLiteral("analyzer_exec_ra")), false);
    // Answered when the maps are complete.
    QVERIFY(QTest::qWaitFor([&] { return answered.count() == 3; }, 60000));
    const ResidualAbsorption &ra = *b->parts().workflows.residual;
    QCOMPARE(ra.settings().factor, factor);
    QCOMPARE(ra.settings().energy, 9050.0);
    Analyzed2DRes *const dmutMap = &b->parts().analyzer->dmutMap;
    Analyzed2DRes *const restMap = &b->parts().analyzer->restMap;
    Analyzed2DRes *const ratioMap = &b->parts().analyzer->ratioMap;
    QCOMPARE(&ra.maps().dmut, static_cast<MapData *>(dmutMap));
    QCOMPARE(&ra.maps().rest, static_cast<MapData *>(restMap));
    QCOMPARE(&ra.maps().ratio, static_cast<MapData *>(ratioMap));
    QCOMPARE(ratioMap->no(), -1);

    const double pre = binMu(0);
    auto inRegion = [&](int x, int y) { return selection.isEmpty() || selection.contains(x + 0.5, y + 0.5); };
    double m = selection.isEmpty() ? 1e300 : 0;
    for (int y = 0; y < lcfH; ++y) {
        for (int x = 0; x < lcfW; ++x) {
            if (inRegion(x, y))
                m = std::min(m, pre - factor * (binMu(lcfThickness(x, y)) - pre));
        }
    }
    for (int y = 0; y < lcfH; ++y) {
        for (int x = 0; x < lcfW; ++x) {
            const bool in = inRegion(x, y);
            const double jump = in ? binMu(lcfThickness(x, y)) - pre : 0;
            const double rest = in ? pre - factor * jump : 0;
            const double ratio = (rest - m) / (jump + (rest - m));
            QVERIFY2(nearlyEqual(pixel(*dmutMap, x, y), jump, 1e-9), qPrintable(at(x, y)));
            QVERIFY2(
                nearlyEqual(pixel(*restMap, x, y), rest, 1e-9),
                qPrintable(at(x, y) + QString(" %1 %2").arg(pixel(*restMap, x, y), 0, 'g', 15).arg(rest, 0, 'g', 15)));
            QVERIFY2(nearlyEqual(pixel(*ratioMap, x, y), ratio, 1e-9), qPrintable(at(x, y)));
        }
    }
    // The thicker bottom half has the larger jump and, with f > 0, the smallest rest.
    if (factor > 0)
        QCOMPARE(pixel(*ratioMap, 11, 5), 0.0);
    QVERIFY(ratioMap->imgValid && dmutMap->imgValid && restMap->imgValid);
}

// A pixel with d + (r − m) = 0 holds what the division gives; its image pixel is drawn as the
// scale's low end.
void TestBodyRuns::ratioWithZeroDenominator()
{
    Body *b = newBody(lcfFiles);
    QVERIFY(b);
    AnalyzeCond region;
    region.init(3, 1, 0, 0, QRectF(0, 0, 3, 1), -1, -1);
    // A run makes the panel's maps the run's; their values are then set by hand.
    b->startRA2DAnalysis();
    QVERIFY(QTest::qWaitFor([b] { return !b->parts().runEngine.isActive(); }, 60000));
    ResidualAbsorption &ra = *b->parts().workflows.residual;
    Analyzed2DRes *const dmutMap = &b->parts().analyzer->dmutMap;
    Analyzed2DRes *const restMap = &b->parts().analyzer->restMap;
    Analyzed2DRes *const ratioMap = &b->parts().analyzer->ratioMap;
    QCOMPARE(&ra.maps().ratio, static_cast<MapData *>(ratioMap));
    for (Analyzed2DRes *map : {dmutMap, restMap, ratioMap})
        map->resetToRegion(region);
    // (0, 0): r = m = 0 and d = 0: 0/0. (1, 0): r = 1, d = 3: 1/4. (2, 0): r = 3, d = 1: 3/4.
    restMap->setData(1, 0, 0, 0, 1);
    dmutMap->setData(1, 0, 0, 0, 3);
    restMap->setData(2, 0, 0, 0, 3);
    dmutMap->setData(2, 0, 0, 0, 1);
    ra.makeRatio();
    QVERIFY(std::isnan(pixel(*ratioMap, 0, 0)));
    QCOMPARE(pixel(*ratioMap, 1, 0), 0.25);
    QCOMPARE(pixel(*ratioMap, 2, 0), 0.75);
    // The scale is that of the finite values; the pixel that is not a number is drawn with
    // the colour of the scale's low end, the colour of the 1/4 pixel.
    QCOMPARE(ratioMap->dataMin, 0.25);
    QCOMPARE(ratioMap->dataMax, 0.75);
    QVERIFY(ratioMap->imgValid);
    const QImage *img = ratioMap->img();
    QVERIFY(img);
    QCOMPARE(img->pixel(0, 0), img->pixel(1, 0));
    QVERIFY(img->pixel(0, 0) != img->pixel(2, 0));
}

// --- region and bins ---

void TestBodyRuns::binGeometry_data()
{
    QTest::addColumn<QRectF>("selection"); // empty: the visible window, the whole image
    QTest::addColumn<QString>("hWidth");
    QTest::addColumn<QString>("vWidth");
    QTest::addColumn<QVector<QPoint>>("centres");
    QTest::addColumn<int>("bx");
    QTest::addColumn<int>("by");

    QTest::newRow("whole image in 3 x 3 blocks")
        << QRectF() << "1"
        << "1" << QVector<QPoint> {{1, 1}, {4, 1}, {7, 1}, {10, 1}, {1, 4}, {4, 4}, {7, 4}, {10, 4}} << 1 << 1;
    QTest::newRow("5 x 3 blocks, the region not a whole number of them")
        << QRectF() << "2"
        << "1" << QVector<QPoint> {{2, 1}, {7, 1}, {2, 4}, {7, 4}} << 2 << 1;
    QTest::newRow("region smaller than a bin") << QRectF(3, 1, 2, 1) << "2"
                                               << "2" << QVector<QPoint> {{5, 3}} << 2 << 2;
    QTest::newRow("bin 0") << QRectF(1, 2, 3, 2) << "0"
                           << "0" << QVector<QPoint> {{1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}} << 0 << 0;
    QTest::newRow("zero height") << QRectF(2, 4, 4, 0) << "0"
                                 << "0" << QVector<QPoint> {{2, 4}, {3, 4}, {4, 4}, {5, 4}} << 0 << 0;
    QTest::newRow("zero width and height") << QRectF(2, 4, 0, 0) << "1"
                                           << "0" << QVector<QPoint> {{3, 4}} << 1 << 0;
    QTest::newRow("half sizes not numbers") << QRectF(0, 0, 2, 2) << "x"
                                            << "" << QVector<QPoint> {{0, 0}, {1, 0}, {0, 1}, {1, 1}} << 0 << 0;
}

// The bins fillAnalyzeCond sets up, and the blocks a run writes: every pixel of a block holds
// its bin's value, and no pixel outside the blocks is written.
void TestBodyRuns::binGeometry()
{
    QFETCH(QRectF, selection);
    QFETCH(QString, hWidth);
    QFETCH(QString, vWidth);
    QFETCH(QVector<QPoint>, centres);
    QFETCH(int, bx);
    QFETCH(int, by);
    Body *b = newBody(lcfFiles);
    QVERIFY(b);
    formWidget<QLineEdit>(*b, "HWidth")->setText(hWidth);
    formWidget<QLineEdit>(*b, "VWidth")->setText(vWidth);
    if (selection != QRectF()) {
        formWidget<ImgDispA>(*b, "dispA")->selected = true;
        formWidget<ImgDispA>(*b, "dispA")->selX = selection.x();
        formWidget<ImgDispA>(*b, "dispA")->selY = selection.y();
        formWidget<ImgDispA>(*b, "dispA")->selW = selection.width();
        formWidget<ImgDispA>(*b, "dispA")->selH = selection.height();
    }
    AnalyzeCond ac;
    QVERIFY(b->fillAnalyzeCond(ac));
    QCOMPARE(ac.W, lcfW);
    QCOMPARE(ac.H, lcfH);
    QCOMPARE(ac.bx, bx);
    QCOMPARE(ac.by, by);
    QCOMPARE(ac.dx, 2 * bx + 1);
    QCOMPARE(ac.dy, 2 * by + 1);
    QVector<QPoint> visited;
    do {
        visited.append(QPoint(ac.cx, ac.cy));
    } while (ac.next() && visited.size() <= 1000);
    QCOMPARE(visited, centres);

    useReferences(*b, false);
    b->startLCF2DAnalysis();
    QVERIFY(b->parts().runFrame.running());
    QVERIFY(runEnds(*b));
    QCOMPARE(b->parts().analyzer->Progress->text(), QStringLiteral("100.00"));
    const int n = b->parts().analyzer->refs.size();
    const MapData &coef1 = *b->parts().lcfRun.maps()[n];
    for (int y = 0; y < lcfH; ++y) {
        for (int x = 0; x < lcfW; ++x) {
            const QPoint *owner = nullptr;
            for (const QPoint &c : qAsConst(centres)) {
                if (std::abs(x - c.x()) <= bx && std::abs(y - c.y()) <= by)
                    owner = &c;
            }
            if (!owner) {
                QVERIFY2(pixel(coef1, x, y) == 0, qPrintable(at(x, y)));
                continue;
            }
            // A block of one mixture holds its fraction; one that straddles two holds one value.
            const int left = std::max(0, owner->x() - bx), right = std::min(lcfW - 1, owner->x() + bx);
            const int top = std::max(0, owner->y() - by), bottom = std::min(lcfH - 1, owner->y() + by);
            const bool uniform
                = lcfFraction(left, 0) == lcfFraction(right, 0) && lcfThickness(0, top) == lcfThickness(0, bottom);
            if (uniform)
                QVERIFY2(std::abs(pixel(coef1, x, y) - lcfFraction(x, y)) < fitTolerance, qPrintable(at(x, y)));
            else
                QVERIFY2(pixel(coef1, x, y) == pixel(coef1, left, top) && pixel(coef1, x, y) != 0,
                         qPrintable(at(x, y)));
        }
    }
}

// --- batch lines ---

void TestBodyRuns::settingCommands_data()
{
    QTest::addColumn<QString>("before"); // a line run first, or empty
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("widget"); // object name inside the analysis panel; every match is checked
    QTest::addColumn<QString>("expected"); // a field's text, or "checked" / "unchecked"

    QTest::newRow("set_LCF_mode on") << ""
                                     << "analyzer_set_LCF_mode 1"
                                     << "MLCF"
                                     << "checked";
    QTest::newRow("set_LCF_mode 2 is off") << "analyzer_set_LCF_mode 1"
                                           << "analyzer_set_LCF_mode 2"
                                           << "MLCF"
                                           << "unchecked";
    QTest::newRow("select_image_type 1") << ""
                                         << "analyzer_select_image_type 1"
                                         << "SelDMut"
                                         << "checked";
    QTest::newRow("select_image_type 0") << "analyzer_select_image_type 1"
                                         << "analyzer_select_image_type 0"
                                         << "SelRatio"
                                         << "checked";
    QTest::newRow("set_ra_energy, 6 digits") << ""
                                             << "analyzer_set_ra_energy 9001.123456"
                                             << "RAAtEV"
                                             << "9001.12";
    QTest::newRow("set_ra_factor") << ""
                                   << "analyzer_set_ra_factor 0.25"
                                   << "RAFactor"
                                   << "0.25";
    QTest::newRow("set_ra_factor not a number") << ""
                                                << "analyzer_set_ra_factor abc"
                                                << "RAFactor"
                                                << "0";
    QTest::newRow("set_fixed_scale") << ""
                                     << "analyzer_set_fixed_scale 1"
                                     << "FixedScale"
                                     << "checked";
    QTest::newRow("set_scale_max: DMut") << ""
                                         << "analyzer_set_scale_max 2.5"
                                         << "DMutScaleMax"
                                         << "2.5";
    QTest::newRow("set_scale_max: ratio") << ""
                                          << "analyzer_set_scale_max 2.5"
                                          << "RatioScaleMax"
                                          << "2.5";
    QTest::newRow("set_scale_min: DMut") << ""
                                         << "analyzer_set_scale_min -1"
                                         << "DMutScaleMin"
                                         << "-1";
    QTest::newRow("set_scale_min: ratio") << ""
                                          << "analyzer_set_scale_min -1"
                                          << "RatioScaleMin"
                                          << "-1";
    QTest::newRow("set_dMut_scale_max") << ""
                                        << "analyzer_set_dMut_scale_max 3"
                                        << "DMutScaleMax"
                                        << "3";
    QTest::newRow("set_dMut_scale_min") << ""
                                        << "analyzer_set_dMut_scale_min 0.5"
                                        << "DMutScaleMin"
                                        << "0.5";
    QTest::newRow("set_ratio_scale_max") << ""
                                         << "analyzer_set_ratio_scale_max 0.75"
                                         << "RatioScaleMax"
                                         << "0.75";
    QTest::newRow("set_ratio_scale_min") << ""
                                         << "analyzer_set_ratio_scale_min 0.125"
                                         << "RatioScaleMin"
                                         << "0.125";
    QTest::newRow("select_analysis_mode 1") << ""
                                            << "analyzer_select_analysis_mode 1"
                                            << "SelRAA"
                                            << "checked";
    QTest::newRow("select_analysis_mode 2") << ""
                                            << "analyzer_select_analysis_mode 2"
                                            << "SelElemA"
                                            << "checked";
    QTest::newRow("select_analysis_mode 7 checks nothing") << "analyzer_select_analysis_mode 2"
                                                           << "analyzer_select_analysis_mode 7"
                                                           << "SelElemA"
                                                           << "checked";
    QTest::newRow("target_elements") << ""
                                     << "analyzer_target_elements \"Fe Cu\""
                                     << "AElemNames"
                                     << "Fe Cu";
    QTest::newRow("elems_set_deVs, every row") << "analyzer_target_elements \"Fe Cu\""
                                               << "analyzer_elems_set_deVs 30"
                                               << "PrePostDE"
                                               << "30";
    QTest::newRow("elems_set_corr_th") << ""
                                       << "analyzer_elems_set_corr_th 0.95"
                                       << "CorTh"
                                       << "0.95";
    QTest::newRow("elems_select_disp_mode 2") << ""
                                              << "analyzer_elems_select_disp_mode 2"
                                              << "ShowElemsCorr"
                                              << "checked";
    QTest::newRow("elems_set_use off") << "analyzer_target_elements \"Fe\""
                                       << "analyzer_elems_set_use Fe-K 0"
                                       << "row:Use"
                                       << "unchecked";
    QTest::newRow("elems_sort_by_an") << ""
                                      << "analyzer_elems_sort_by_an 1"
                                      << "SortByANo"
                                      << "checked";
    QTest::newRow("elems_roi start") << "analyzer_target_elements \"Fe\""
                                     << "analyzer_elems_roi Fe-K 7130 7200.5"
                                     << "ROIs"
                                     << "7130";
    QTest::newRow("elems_roi end") << "analyzer_target_elements \"Fe\""
                                   << "analyzer_elems_roi Fe-K 7130 7200.5"
                                   << "ROIe"
                                   << "7200.5";
    QTest::newRow("elems_thdmut") << "analyzer_target_elements \"Fe\""
                                  << "analyzer_elems_thdmut Fe-K 0.02"
                                  << "ThDMut"
                                  << "0.02";
    QTest::newRow("elems_no_neg") << "analyzer_target_elements \"Fe\""
                                  << "analyzer_elems_no_neg Fe-K 1"
                                  << "NoNeg"
                                  << "checked";
    QTest::newRow("elems_bg_dMut") << ""
                                   << "analyzer_elems_bg_dMut x 3"
                                   << "BGVDMut"
                                   << "3";
    QTest::newRow("elems_bg_dMut, one argument") << "analyzer_elems_bg_dMut x 3"
                                                 << "analyzer_elems_bg_dMut 3"
                                                 << "BGVDMut"
                                                 << "0";
    QTest::newRow("elems_bg_dMutR") << ""
                                    << "analyzer_elems_bg_dMutR x 0.5"
                                    << "BGVDMutR"
                                    << "0.5";
    QTest::newRow("elems_bg_dE") << ""
                                 << "analyzer_elems_bg_dE x -2"
                                 << "BGVDE"
                                 << "-2";
    QTest::newRow("elems_bg_ROI") << ""
                                  << "analyzer_elems_bg_ROI x 4"
                                  << "BGVROI"
                                  << "4";
    QTest::newRow("elems_bg_NROI") << ""
                                   << "analyzer_elems_bg_NROI x 5"
                                   << "BGVNROI"
                                   << "5";
}

// Every setting line is answered once, at once, and sets what its word names.
void TestBodyRuns::settingCommands()
{
    QFETCH(QString, before);
    QFETCH(QString, line);
    QFETCH(QString, widget);
    QFETCH(QString, expected);
    Body *b = newBody({});
    QVERIFY(b);
    if (!before.isEmpty())
        b->execCmdSlot(cmdLine(before), false);
    QSignalSpy answered(b, &Body::finishBatchExec);
    b->execCmdSlot(cmdLine(line), false);
    QCOMPARE(answered.count(), 1);

    // "row:" names a widget of the element rows, whose names repeat those of other panels.
    QList<QObject *> found;
    if (widget.startsWith(QStringLiteral("row:"))) {
        for (ElemCtrl *row : qAsConst(b->parts().analyzer->elems))
            found += row->findChildren<QObject *>(widget.mid(4));
    } else {
        found = b->parts().analyzer->findChildren<QObject *>(widget);
    }
    QVERIFY2(!found.isEmpty(), qPrintable(widget));
    for (QObject *o : found) {
        if (auto *field = qobject_cast<QLineEdit *>(o))
            QCOMPARE(field->text(), expected);
        else if (auto *button = qobject_cast<QAbstractButton *>(o))
            QCOMPARE(button->isChecked(), expected == QStringLiteral("checked"));
        else
            QFAIL(qPrintable(widget + QStringLiteral(" is neither a field nor a button")));
    }
    if (widget == QStringLiteral("CorTh"))
        QCOMPARE(b->parts().analyzer->corThreshold, 0.95);
    if (widget == QStringLiteral("AElemNames"))
        QCOMPARE(b->parts().analyzer->elems.size(), 2);
}

void TestBodyRuns::runCommandsAnsweredAtOnce_data()
{
    QTest::addColumn<bool>("images");
    QTest::addColumn<QString>("setup"); // lines run first, separated by ';'
    QTest::addColumn<QString>("line");

    const QString refs
        = QStringLiteral("analyzer_set_LCF_std 0 1 0 \"%1\" 0;analyzer_set_LCF_std 1 1 0 \"%2\" 0").arg(r1File, r2File);
    QTest::newRow("LCF without images") << false << refs << "analyzer_exec_LCF";
    QTest::newRow("LCF in the element mode") << true << refs + ";analyzer_select_analysis_mode 2"
                                             << "analyzer_exec_LCF";
    QTest::newRow("elements without images") << false << "analyzer_target_elements Fe;analyzer_select_analysis_mode 2"
                                             << "analyzer_exec_elems";
    QTest::newRow("elements in the LCF mode") << true << "analyzer_target_elements Fe;analyzer_select_analysis_mode 0"
                                              << "analyzer_exec_elems";
    QTest::newRow("residual absorption without images") << false << ""
                                                        << "analyzer_exec_ra";
}

// A run that cannot start answers at once, and nothing is left running.
void TestBodyRuns::runCommandsAnsweredAtOnce()
{
    QFETCH(bool, images);
    QFETCH(QString, setup);
    QFETCH(QString, line);
    Body *b = newBody(images ? lcfFiles : QStringList());
    QVERIFY(b);
    for (const QString &l : setup.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        b->execCmdSlot(cmdLine(l), false);
    QSignalSpy answered(b, &Body::finishBatchExec);
    b->execCmdSlot(cmdLine(line), false);
    QCOMPARE(answered.count(), 1);
    QVERIFY(!b->parts().runFrame.running());
    QVERIFY(!b->parts().analyzer->contAccess);
    QVERIFY(workerIdle(*b));
    QCOMPARE(answered.count(), 1);
}

void TestBodyRuns::runsRefusedWithoutMemory_data()
{
    QTest::addColumn<bool>("elements");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("what");
    const QString refs
        = QStringLiteral("analyzer_set_LCF_std 0 1 0 \"%1\" 0;analyzer_set_LCF_std 1 1 0 \"%2\" 0").arg(r1File, r2File);
    QTest::newRow("LCF") << false << refs << "analyzer_exec_LCF"
                         << "the 2D LCF maps";
    QTest::newRow("elements") << true << "analyzer_target_elements Fe;analyzer_select_analysis_mode 2"
                              << "analyzer_exec_elems"
                              << "the 2D element maps";
    QTest::newRow("residual absorption") << false << ""
                                         << "analyzer_exec_ra"
                                         << "the residual absorption maps";
}

// A run whose maps do not fit says so, answers at once and leaves the maps as they were.
void TestBodyRuns::runsRefusedWithoutMemory()
{
    QFETCH(bool, elements);
    QFETCH(QString, setup);
    QFETCH(QString, line);
    QFETCH(QString, what);
    Body *b = newBody(elements ? elemFiles : lcfFiles);
    QVERIFY(b);
    for (const QString &l : setup.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        b->execCmdSlot(cmdLine(l), false);
    QSignalSpy failed(failureLog(), &FailureLog::failed);
    QSignalSpy answered(b, &Body::finishBatchExec);
    MemoryBudget::setAvailableForTest(64);
    b->execCmdSlot(cmdLine(line), false);
    MemoryBudget::setAvailableForTest(-1);
    QCOMPARE(answered.count(), 1);
    QVERIFY(!b->parts().runFrame.running());
    QVERIFY(!b->parts().runEngine.isActive());
    QCOMPARE(failed.count(), 1);
    // Maps of a few bins: under one MB, rounded up.
    QCOMPARE(failed.at(0).at(0).toString(),
             QStringLiteral("Not enough memory for %1: 1 MB needed, 0 MB available").arg(what));
    const Analyzer &a = *b->parts().analyzer;
    for (const Analyzed2DRes *m : {&a.zansaMap, &a.dmutMap, &a.restMap, &a.ratioMap, &a.elemsCorMap})
        QVERIFY(!m->data);
    for (const LCFReference *row : a.refs)
        QVERIFY(!row->maps[0]->data && !row->maps[1]->data);
}

void TestBodyRuns::batchWaitsForTheRun_data()
{
    QTest::addColumn<bool>("lcf");
    QTest::newRow("analyzer_exec_LCF") << true;
    QTest::newRow("analyzer_exec_elems") << false;
}

// No answer while the run goes on; one at its end, by which time every bin is filed.
void TestBodyRuns::batchWaitsForTheRun()
{
    QFETCH(bool, lcf);
    Body *b = newBody(lcf ? lcfFiles : elemFiles);
    QVERIFY(b);
    if (lcf) {
        b->execCmdSlot(cmdLine(QStringLiteral("analyzer_set_LCF_std 0 1 0 \"%1\" 0").arg(r1File)), false);
        b->execCmdSlot(cmdLine(QStringLiteral("analyzer_set_LCF_std 1 1 0 \"%1\" 0").arg(r2File)), false);
        b->execCmdSlot(cmdLine(QStringLiteral("analyzer_select_analysis_mode 0")), false);
    } else {
        b->execCmdSlot(cmdLine(QStringLiteral("analyzer_target_elements \"Fe Cu\"")), false);
        b->execCmdSlot(cmdLine(QStringLiteral("analyzer_elems_set_deVs 50")), false);
        b->execCmdSlot(cmdLine(QStringLiteral("analyzer_select_analysis_mode 2")), false);
    }
    formWidget<QLineEdit>(*b, "HWidth")->setText(QStringLiteral("0"));
    formWidget<QLineEdit>(*b, "VWidth")->setText(QStringLiteral("0"));
    const int W = lcf ? lcfW : elW, H = lcf ? lcfH : elH;

    QSignalSpy answered(b, &Body::finishBatchExec);
    bool completeAtAnswer = false;
    connect(b, &Body::finishBatchExec, this, [&] {
        // What the next batch line would see.
        MapData *last
            = lcf ? b->parts().lcfRun.maps()[b->parts().analyzer->refs.size()] : b->parts().elementRun.maps()[0];
        const Analyzed2DRes *shown = b->parts().analyzer->resultMap(last);
        completeAtAnswer = !b->parts().runFrame.running() && shown && shown->imgValid;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x)
                completeAtAnswer = completeAtAnswer && pixel(*last, x, y) > 0;
        }
    });
    b->execCmdSlot(cmdLine(lcf ? QStringLiteral("analyzer_exec_LCF") : QStringLiteral("analyzer_exec_elems")), false);
    QCOMPARE(answered.count(), 0);
    QVERIFY(b->parts().runFrame.running());
    QVERIFY(answered.wait(20000));
    QCOMPARE(answered.count(), 1);
    QVERIFY(completeAtAnswer);
    QVERIFY(workerIdle(*b));
    QCOMPARE(answered.count(), 1);

    // The same line again starts a new run, answered at its end as well.
    b->execCmdSlot(cmdLine(lcf ? QStringLiteral("analyzer_exec_LCF") : QStringLiteral("analyzer_exec_elems")), false);
    QCOMPARE(answered.count(), 1);
    QVERIFY(answered.wait(20000));
    QCOMPARE(answered.count(), 2);
}

// Leaving the LCF mode during a run: the worker has nothing more to fit for it, so the run ends
// with the bin in flight and answers the batch.
void TestBodyRuns::modeChangeEndsTheRun()
{
    Body *b = newBody(lcfFiles);
    QVERIFY(b);
    formWidget<QLineEdit>(*b, "HWidth")->setText(QStringLiteral("0"));
    formWidget<QLineEdit>(*b, "VWidth")->setText(QStringLiteral("0"));
    useReferences(*b, false);
    QSignalSpy answered(b, &Body::finishBatchExec);
    b->execCmdSlot(cmdLine(QStringLiteral("analyzer_exec_LCF")), false);
    QVERIFY(b->parts().runFrame.running());
    b->execCmdSlot(cmdLine(QStringLiteral("analyzer_select_analysis_mode 2")), false);
    QCOMPARE(answered.count(), 1); // the mode line itself
    QVERIFY(answered.wait(20000));
    QCOMPARE(answered.count(), 2);
    QVERIFY(!b->parts().runFrame.running());
    QVERIFY(!b->parts().analyzer->contAccess && !b->parts().analyzer->worker->contAccess);
    QVERIFY(workerIdle(*b));
    QCOMPARE(answered.count(), 2);
}

// During a run: a reference row added, a ΔE edited (which refits the panel's spectrum when no
// run is on) and the cursor moved over the image. None of it may be taken for a bin's answer
// or file into the run's maps.
void TestBodyRuns::editsDuringARunAreNotBins()
{
    Body *b = newBody(lcfFiles);
    QVERIFY(b);
    useReferences(*b, false);
    const int n = b->parts().analyzer->refs.size();
    QSignalSpy answered(b, &Body::finishBatchExec);
    b->execCmdSlot(cmdLine(QStringLiteral("analyzer_exec_LCF")), false);
    QVERIFY(b->parts().runFrame.running());
    b->parts().analyzer->AddRef->click();
    QCOMPARE(b->parts().analyzer->refs.size(), n + 1);
    emit b->parts().analyzer->refs[0]->DeltaE->editingFinished();
    b->showXafsSpectrum(4, 4);
    QVERIFY(answered.wait(20000));
    QVERIFY(workerIdle(*b));
    QCOMPARE(answered.count(), 1);
    QCOMPARE(b->parts().lcfRun.maps().size(), 2 * n);
    for (int y = 0; y < lcfH; ++y) {
        for (int x = 0; x < lcfW; ++x) {
            QVERIFY2(std::abs(pixel(*b->parts().lcfRun.maps()[n], x, y) - lcfFraction(x, y)) < fitTolerance,
                     qPrintable(at(x, y)));
            QVERIFY2(std::abs(pixel(*b->parts().lcfRun.maps()[n + 1], x, y) - (1 - lcfFraction(x, y))) < fitTolerance,
                     qPrintable(at(x, y)));
        }
    }
    QCOMPARE(b->parts().analyzer->zansaMap.no(), 2 * n);
}

// Stopped with its only bin in flight: the late answer files nothing and answers nothing.
void TestBodyRuns::stopThenLateAnswer()
{
    Body *b = newBody(lcfFiles);
    QVERIFY(b);
    useReferences(*b, false);
    formWidget<ImgDispA>(*b, "dispA")->selected = true;
    formWidget<ImgDispA>(*b, "dispA")->selX = 0;
    formWidget<ImgDispA>(*b, "dispA")->selY = 0;
    formWidget<ImgDispA>(*b, "dispA")->selW = 1;
    formWidget<ImgDispA>(*b, "dispA")->selH = 1;
    QSignalSpy answered(b, &Body::finishBatchExec);
    b->execCmdSlot(cmdLine(QStringLiteral("analyzer_exec_LCF")), false);
    QVERIFY(b->parts().runFrame.running());
    b->stop2DAnalysis();
    QVERIFY(!b->parts().runFrame.running());
    QVERIFY(workerIdle(*b));
    QCOMPARE(answered.count(), 0);
    const int n = b->parts().analyzer->refs.size();
    for (const MapData *map : qAsConst(b->parts().lcfRun.maps()))
        QVERIFY(allZero(*map));
    QVERIFY(allZero(b->parts().analyzer->zansaMap));
    QVERIFY(b->parts().lcfRun.maps().size() == 2 * n);

    // The same for the element run, stopped by its own line.
    b->execCmdSlot(cmdLine(QStringLiteral("analyzer_target_elements Fe")), false);
    b->execCmdSlot(cmdLine(QStringLiteral("analyzer_select_analysis_mode 2")), false);
    answered.clear();
    b->execCmdSlot(cmdLine(QStringLiteral("analyzer_exec_elems")), false);
    QCOMPARE(answered.count(), 0);
    b->execCmdSlot(cmdLine(QStringLiteral("analyzer_exec_elems")), false); // stops: answered at once
    QCOMPARE(answered.count(), 1);
    QVERIFY(!b->parts().runFrame.running());
    QVERIFY(workerIdle(*b));
    QCOMPARE(answered.count(), 1);
    for (const MapData *map : qAsConst(b->parts().elementRun.maps()))
        QVERIFY(allZero(*map));
}

// A run stopped and started again at once: the answer for the old run's bin (centre (1, 1),
// fraction 0.25) arrives during the new run (one bin at (7, 1), 0.75) and must not be taken
// for it.
void TestBodyRuns::lateAnswerNotTakenByTheNextRun()
{
    Body *b = newBody(lcfFiles);
    QVERIFY(b);
    useReferences(*b, false);
    formWidget<ImgDispA>(*b, "dispA")->selected = true;
    formWidget<ImgDispA>(*b, "dispA")->selX = 0;
    formWidget<ImgDispA>(*b, "dispA")->selY = 0;
    formWidget<ImgDispA>(*b, "dispA")->selW = 1;
    formWidget<ImgDispA>(*b, "dispA")->selH = 1;
    QSignalSpy answered(b, &Body::finishBatchExec);
    const CmdLine exec = cmdLine(QStringLiteral("analyzer_exec_LCF"));
    b->execCmdSlot(exec, false);
    QVERIFY(b->parts().runFrame.running());
    b->execCmdSlot(exec, false); // stops, answered at once
    QVERIFY(!b->parts().runFrame.running());
    QCOMPARE(answered.count(), 1);
    formWidget<ImgDispA>(*b, "dispA")->selX = 6;
    b->execCmdSlot(exec, false);
    QVERIFY(b->parts().runFrame.running());
    QVERIFY(answered.wait(20000));
    QVERIFY(workerIdle(*b));
    QCOMPARE(answered.count(), 2);
    const int n = b->parts().analyzer->refs.size();
    QVERIFY2(std::abs(pixel(*b->parts().lcfRun.maps()[n], 7, 1) - 0.75) < fitTolerance,
             qPrintable(QString::number(pixel(*b->parts().lcfRun.maps()[n], 7, 1))));
    QCOMPARE(pixel(*b->parts().lcfRun.maps()[n], 1, 1), 0.0);
}

// --- the runs on many threads against one bin at a time ---

bool TestBodyRuns::prepareRun(Body &b, RunCase c)
{
    switch (c) {
    case LCFRun:
    case MLCFRun:
        useReferences(b, c == MLCFRun);
        break;
    case LCFOneReference:
        useReferences(b, false);
        b.parts().analyzer->setLCFStd(1, false, 0, r2File, QStringLiteral("0"));
        break;
    case ElemsRun:
        b.parts().analyzer->setTargetElements(QStringLiteral("Fe Cu"));
        b.parts().analyzer->setElemsDE(50);
        b.parts().analyzer->elems[1]->StdRatio->setText(QStringLiteral("1.5"));
        b.parts().analyzer->elems[1]->newStdRatio();
        b.parts().analyzer->selectAnalysisMode(2);
        break;
    case ElemsNoRows:
        b.parts().analyzer->setTargetElements(QString());
        b.parts().analyzer->selectAnalysisMode(2);
        break;
    }
    return true;
}

namespace {
QStringList *collected = nullptr;
void collectLine(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    if (collected)
        collected->append(msg);
}

// The log of a run with the times of its "2da" lines taken out.
QStringList withoutTimes(QStringList lines)
{
    for (QString &l : lines) {
        if (l.startsWith(QLatin1String("\"2da ")))
            l = l.left(l.indexOf(QLatin1Char('"'), 1) + 1);
    }
    return lines;
}

QByteArray bytesOf(const MapData &m)
{
    const QVector<double> pixels = mapPixels(m);
    return QByteArray(reinterpret_cast<const char *>(pixels.constData()), int(sizeof(double) * pixels.size()));
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

void TestBodyRuns::parallelRunsMatchOneBinAtATime_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("bx");
    QTest::addColumn<int>("by");
    QTest::addColumn<bool>("shiftMap");
    const struct
    {
        const char *name;
        RunCase c;
    } cases[] = {{"LCF", LCFRun}, {"MLCF", MLCFRun}, {"LCF one reference", LCFOneReference},
                 {"elements", ElemsRun}, {"elements without rows", ElemsNoRows}};
    for (const auto &c : cases) {
        for (const bool shift : {false, true}) {
            QTest::addRow("%s, bins 0%s", c.name, shift ? ", shift map" : "") << int(c.c) << 0 << 0 << shift;
            QTest::addRow("%s, bins 2x1%s", c.name, shift ? ", shift map" : "") << int(c.c) << 2 << 1 << shift;
        }
    }
}

// One thread and four give the same maps to the bit and the same log; every bin's values are
// those the panel's worker gives for that bin alone (its own fit, without the run's tables).
void TestBodyRuns::parallelRunsMatchOneBinAtATime()
{
    QFETCH(int, kind);
    QFETCH(int, bx);
    QFETCH(int, by);
    QFETCH(bool, shiftMap);
    const RunCase c = RunCase(kind);
    const bool lcf = c == LCFRun || c == MLCFRun || c == LCFOneReference;
    Body *b = newBody(lcf ? lcfFiles : elemFiles);
    QVERIFY(b);
    QVERIFY(prepareRun(*b, c));
    formWidget<QLineEdit>(*b, "HWidth")->setText(QString::number(bx));
    formWidget<QLineEdit>(*b, "VWidth")->setText(QString::number(by));
    const int W = lcf ? lcfW : elW, H = lcf ? lcfH : elH;
    if (shiftMap) {
        // Shifts of a few eV, and 0 on a diagonal: bins of both kinds in one run.
        AnalyzeCond whole;
        whole.init(W, H, 0, 0, QRectF(0, 0, W, H), -1, -1);
        b->parts().stacks.shiftMap().resetToRegion(whole);
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x)
                b->parts().stacks.shiftMap().data[y * W + x] = x == y ? 0.0 : 0.37 * (x - 2 * y);
        }
    }

    QList<QByteArray> maps[2];
    QStringList logs[2];
    for (int t = 0; t < 2; ++t) {
        b->parts().runEngine.setThreadCount(t == 0 ? 1 : 4);
        QSignalSpy answered(b, &Body::finishBatchExec);
        collected = &logs[t];
        const QtMessageHandler previous = qInstallMessageHandler(collectLine);
        b->execCmdSlot(cmdLine(lcf ? QStringLiteral("analyzer_exec_LCF") : QStringLiteral("analyzer_exec_elems")),
                       false);
        const bool ended = answered.wait(20000);
        qInstallMessageHandler(previous);
        collected = nullptr;
        QVERIFY(ended);
        QCOMPARE(answered.count(), 1);
        QVERIFY(!b->parts().runFrame.running());
        QCOMPARE(b->parts().analyzer->Progress->text() + b->parts().analyzer->ElemsProgress->text(),
                 lcf ? QStringLiteral("100.00") + b->parts().analyzer->ElemsProgress->text()
                     : b->parts().analyzer->Progress->text() + QStringLiteral("100.00"));
        const QVector<MapData *> &list = lcf ? b->parts().lcfRun.maps() : b->parts().elementRun.maps();
        for (const MapData *m : list)
            maps[t] << bytesOf(*m);
        if (lcf)
            maps[t] << bytesOf(b->parts().analyzer->zansaMap);
    }
    QCOMPARE(maps[1], maps[0]);
    QCOMPARE(withoutTimes(logs[1]), withoutTimes(logs[0]));
    if (lcf) {
        QCOMPARE(withoutTimes(logs[0]).mid(0, 2), (QStringList{"\"2da 1:\"", "\"2da 2:\""}));
        QCOMPARE(withoutTimes(logs[0]).last(), QStringLiteral("\"2da 3:\""));
    }

    // One bin at a time through the worker, as every bin once went.
    const int n = lcf ? b->parts().analyzer->refs.size() : b->parts().analyzer->elems.size();
    AnalyzeCond ac = lcf ? b->parts().lcfRun.region() : b->parts().elementRun.region();
    ac.begin();
    int bins = 0;
    do {
        QSignalSpy done(b->parts().analyzer, lcf ? &Analyzer::finished : &Analyzer::analyzeElemsFinished);
        b->analyzeAPoint(ac);
        QVERIFY(done.wait(5000));
        ++bins;
        if (ac.cx >= W || ac.cy >= H)
            continue; // outside the maps: nothing was filed
        const int x = ac.cx, y = ac.cy;
        if (lcf) {
            const LCFResult &r = b->parts().analyzer->lcfResult;
            for (int k = 0; k < r.rows.size(); ++k) {
                const int j = r.rows[k];
                QVERIFY2(sameBits(pixel(*b->parts().lcfRun.maps()[j], x, y), r.amount[k]), qPrintable(at(x, y)));
                QVERIFY2(sameBits(pixel(*b->parts().lcfRun.maps()[n + j], x, y), r.coef[k]), qPrintable(at(x, y)));
            }
            if (r.ranFit())
                QVERIFY2(sameBits(pixel(b->parts().analyzer->zansaMap, x, y), r.Z), qPrintable(at(x, y)));
        } else {
            const ElemResult &r = b->parts().analyzer->elemsResult;
            const QVector<double> *kinds[] = {&r.dMut, &r.ratioToMain, &r.muPlus, &r.muMinus, &r.dE, &r.roi, &r.nroi};
            for (int k = 0; k < 7; ++k) {
                for (int j = 0; j < n; ++j)
                    QVERIFY2(sameBits(pixel(*b->parts().elementRun.maps()[j + k * n], x, y), kinds[k]->at(j)),
                             qPrintable(at(x, y)));
            }
            QVERIFY2(sameBits(pixel(*b->parts().elementRun.maps()[7 * n], x, y), b->parts().analyzer->correlation),
                     qPrintable(at(x, y)));
            // No rows, no correlation: both maps keep the field's value, 1, above the threshold.
            if (c == ElemsNoRows) {
                QCOMPARE(pixel(b->parts().analyzer->elemsCorMap, x, y), 1.0);
                QCOMPARE(pixel(b->parts().analyzer->elemsCorThMap, x, y), 1.0);
            }
        }
    } while (ac.next());
    // Centres x0 + bx + k·dx below the region's end.
    QCOMPARE(bins, (W - bx + 2 * bx) / (2 * bx + 1) * ((H - by + 2 * by) / (2 * by + 1)));
    if (c == LCFOneReference) {
        QVERIFY(std::isfinite(pixel(*b->parts().lcfRun.maps()[0], 0, 0)));
        QVERIFY(allZero(*b->parts().lcfRun.maps()[1])
                && allZero(*b->parts().lcfRun.maps()[b->parts().analyzer->refs.size() + 1]));
    }
}

void TestBodyRuns::interruptedParallelRun_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("lcf");
    QTest::addColumn<bool>("answers"); // the run's batch line is answered
    for (const bool lcf : {true, false}) {
        const char *k = lcf ? "LCF" : "elements";
        QTest::addRow("%s: stop", k) << QStringLiteral("stop") << lcf << false;
        QTest::addRow("%s: mode change", k) << QStringLiteral("mode") << lcf << true;
        QTest::addRow("%s: new I1 list", k) << QStringLiteral("load") << lcf << false;
        QTest::addRow("%s: clear I1", k) << QStringLiteral("clear") << lcf << false;
        QTest::addRow("%s: new dark image", k) << QStringLiteral("dark") << lcf << false;
        QTest::addRow("%s: new shift map", k) << QStringLiteral("shiftmap") << lcf << false;
        // The batch words that change what the bins read, carried out at once during a run.
        QTest::addRow("%s: calib_load_map", k) << QStringLiteral("calib_load_map %map") << lcf << false;
        QTest::addRow("%s: calib_clear_map", k) << QStringLiteral("calib_clear_map") << lcf << false;
        QTest::addRow("%s: clear_I1_files", k) << QStringLiteral("clear_I1_files") << lcf << false;
        QTest::addRow("%s: clear_I0_files", k) << QStringLiteral("clear_I0_files") << lcf << false;
    }
    QTest::addRow("elements: rows rebuilt") << QStringLiteral("rows") << false << false;
}

// A run on many threads interrupted before it ends: no crash, no image read after it went (the
// sanitizer build checks that), the run's line answered only when the mode changed, and
// nothing running afterwards.
void TestBodyRuns::interruptedParallelRun()
{
    QFETCH(QString, what);
    QFETCH(bool, lcf);
    QFETCH(bool, answers);
    Body *b = newBody(lcf ? lcfFiles : elemFiles);
    QVERIFY(b);
    QVERIFY(prepareRun(*b, lcf ? LCFRun : ElemsRun));
    formWidget<QLineEdit>(*b, "HWidth")->setText(QStringLiteral("0"));
    formWidget<QLineEdit>(*b, "VWidth")->setText(QStringLiteral("0"));
    b->parts().runEngine.setThreadCount(4);
    const QString darkFile = dir.filePath(QStringLiteral("dark.tif"));
    QVERIFY(writeImage(darkFile, lcf ? lcfW : elW, lcf ? lcfH : elH, [](int, int) { return 3; }));
    const QString mapFile = dir.filePath(QStringLiteral("none.emp"));
    // An energy-shift map of the stack's size for the run to read, saved for the batch to load
    // in its place.
    {
        const int W = lcf ? lcfW : elW, H = lcf ? lcfH : elH;
        b->parts().calibration.region().init(W, H, 0, 0, QRectF(0, 0, W, H), -1, -1);
        b->parts().stacks.shiftMap().resetToRegion(b->parts().calibration.region());
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                b->parts().stacks.shiftMap().setData(x, y, 0, 0, 0.25 * x);
        b->saveEMap(mapFile);
        QVERIFY(QFileInfo(mapFile).size() > 0);
    }
    const bool batchWord = what.contains(QLatin1Char('_'));

    QSignalSpy answered(b, &Body::finishBatchExec);
    LoadWatch loads(b->parts().stacks.loader(ImageStacks::Stack::I1));
    // Some bins recorded, most held back, so the interruption surely meets the run under way.
    b->parts().runEngine.setBlockGate(2);
    b->execCmdSlot(cmdLine(lcf ? QStringLiteral("analyzer_exec_LCF") : QStringLiteral("analyzer_exec_elems")), false);
    QVERIFY(b->parts().runFrame.running());
    QVERIFY(b->parts().runEngine.isActive());
    QTRY_VERIFY(b->parts().runEngine.recordedBins() > 0);
    QVERIFY(b->parts().runEngine.isActive());
    if (what == QLatin1String("stop"))
        b->execCmdSlot(cmdLine(lcf ? QStringLiteral("analyzer_exec_LCF") : QStringLiteral("analyzer_exec_elems")),
                       false);
    else if (what == QLatin1String("mode"))
        b->parts().analyzer->selectAnalysisMode(lcf ? 2 : 0);
    else if (what == QLatin1String("load"))
        b->readI1Files(lcf ? elemFiles : lcfFiles, true);
    else if (what == QLatin1String("clear"))
        b->clearI1Files();
    else if (what == QLatin1String("dark"))
        b->selectedDark(darkFile);
    else if (what == QLatin1String("shiftmap"))
        b->clearShiftMap();
    else if (what == QLatin1String("rows"))
        b->parts().analyzer->setTargetElements(QStringLiteral("Fe"));
    else if (batchWord)
        b->execCmdSlot(cmdLine(QString(what).replace(QLatin1String("%map"), mapFile)), false);
    if (what != QLatin1String("mode")) {
        QVERIFY(!b->parts().runFrame.running());
        QVERIFY(!b->parts().runEngine.isActive());
    }
    b->parts().runEngine.setBlockGate(-1);
    QVERIFY(QTest::qWaitFor([b] { return !b->parts().runFrame.running() && !b->parts().runEngine.isActive(); }, 5000));
    QTest::qWait(50);
    const int runAnswers = answered.count() - (what == QLatin1String("stop") || batchWord ? 1 : 0);
    QCOMPARE(runAnswers, answers ? 1 : 0);
    QVERIFY(!b->parts().analyzer->contAccess);
    if (what == QLatin1String("load"))
        QVERIFY(loads.waitFor(1));
    // A new run starts and ends normally.
    if (what == QLatin1String("clear") || what == QLatin1String("clear_I1_files"))
        return;
    if (what == QLatin1String("mode"))
        b->parts().analyzer->selectAnalysisMode(lcf ? 0 : 2);
    QSignalSpy again(b, &Body::finishBatchExec);
    b->execCmdSlot(cmdLine(lcf ? QStringLiteral("analyzer_exec_LCF") : QStringLiteral("analyzer_exec_elems")), false);
    QVERIFY(again.wait(20000));
    QVERIFY(!b->parts().runFrame.running());
}

QTEST_MAIN(TestBodyRuns)
#include "tst_bodyruns.moc"
