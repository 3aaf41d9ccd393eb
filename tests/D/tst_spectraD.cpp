// SorbentineD's spectra without window arguments and its calibration pass: every spectrum the
// main window and the worker build carries the suggested edge energy alone and is normalised
// in the fixed windows (hint window 10 eV below to 100 eV above, pre-edge line to 10 eV below
// the first guess, post-edge line from 100 eV above it); no check puts an edge back to the
// suggestion. On StepStackKit's stack the search sees the step for a suggestion of 8979 eV
// too (window 8969 to 9079 eV), so every spectrum ends with the edge 8998 eV and the jump Δ,
// where SorbentineC ends with the edge 8979 eV and no jump. The post-edge line is fitted on the
// 14 points from 9097 eV: the Victoreen system over so short a stretch is nearly singular, and
// the line values come out within about 2e-6 of the flat level, hence the tolerance of 1e-5.

#include "C/StepStackKit.h"
#include "support/MapPixels.h"
#include "mainwindow/CalibTestKit.h"

#include "analysis/AnalyzeProc.h"
#include "app/Globals.h"
#include "mainwindow/Body.h"
#include "panels/Analyzer.h"
#include "panels/CalibCtrl.h"
#include "panels/LCFReference.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace BodyTestKit;
using namespace StepStackKit;

namespace {

QVector<double> numbers(const QString &line)
{
    QVector<double> v;
    for (const QString &t : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        v << t.toDouble();
    return v;
}

} // namespace

class TestSpectraD : public QObject, private StepStackBody
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void fixedWindows_data();
    void fixedWindows();
    void runBlockSpectrum_data();
    void runBlockSpectrum();
    void calibrationPass_data();
    void calibrationPass();
    void calibrationModesAlike();
    void residualAbsorption_data();
    void residualAbsorption();
    void normalizedExport_data();
    void normalizedExport();
    void fittedCurve_data();
    void fittedCurve();
    void analyzerKeepsTheNumber();
};

void TestSpectraD::initTestCase()
{
    initTestGlobals();
    rejectModalDialogs();
    QVERIFY(setUp(this));
}

void TestSpectraD::init()
{
    reset();
}

// The spectrum at the cursor: DPreE and DPostS change nothing.
void TestSpectraD::fixedWindows_data()
{
    QTest::addColumn<bool>("box");
    QTest::addColumn<QString>("eev");
    QTest::addColumn<QString>("dPreE");
    QTest::addColumn<QString>("dPostS");
    QTest::addColumn<double>("suggested");
    QTest::newRow("box on, 8979") << true << "8979"
                                  << "-10"
                                  << "10" << 8979.0;
    // Taken as the window, −3 and +2 would leave no rise to find.
    QTest::newRow("box on, 8979, other form window") << true << "8979"
                                                     << "-3"
                                                     << "2" << 8979.0;
    QTest::newRow("box on, empty") << true << ""
                                   << "-3"
                                   << "2" << 0.0;
    QTest::newRow("box on, letters") << true << "Cu"
                                     << "-10"
                                     << "10" << 0.0;
    QTest::newRow("box off, 8979") << false << "8979"
                                   << "-3"
                                   << "2" << -1.0;
}

void TestSpectraD::fixedWindows()
{
    QFETCH(bool, box);
    QFETCH(QString, eev);
    QFETCH(QString, dPreE);
    QFETCH(QString, dPostS);
    QFETCH(double, suggested);
    setForm(box, eev, dPreE, dPostS);
    setShiftMap(1.5);
    body->showXafsSpectrum(1.0, 0.0);

    const XafsSpectrum &s = body->parts().analyzer->spectrum;
    QCOMPARE(s.name, QStringLiteral("body-show"));
    QCOMPARE(s.suggestedEeV, suggested);
    QCOMPARE(s.preStart, -1000.0);
    QCOMPARE(s.preEnd, -10.0);
    QCOMPARE(s.postStart, 100.0);
    QCOMPARE(s.postEnd, 1000.0);
    QCOMPARE(s.eCorr, 1.5);
    QCOMPARE(s.victoreen, true);
    QCOMPARE(s.edge, refinedEdge);
    QVERIFY2(std::abs(s.dMut - jump) < 1e-5, qPrintable(QString::number(s.dMut)));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).suggestedEeV, eev.toDouble());
    QCOMPARE(body->parts().analyzer->suggestedEeV, eev.toDouble());
}

void TestSpectraD::runBlockSpectrum_data()
{
    QTest::addColumn<bool>("box");
    QTest::addColumn<QString>("eev");
    QTest::addColumn<double>("suggested");
    QTest::newRow("box on, 8979") << true << "8979" << 8979.0;
    QTest::newRow("box on, 9050") << true << "9050" << 9050.0;
    QTest::newRow("box off, 8979") << false << "8979" << -1.0;
}

// A suggestion of 9050 eV searches 9040 to 9150 eV, where nothing rises: the first guess is
// the first point (8950 eV), whose pre-edge fit holds no point; the edge stands as refined.
void TestSpectraD::runBlockSpectrum()
{
    QFETCH(bool, box);
    QFETCH(QString, eev);
    QFETCH(double, suggested);
    setForm(box, eev, QStringLiteral("-3"), QStringLiteral("2"));
    setShiftMap(-0.75);
    AnalyzeCond ac;
    ac.init(stackW, stackH, 0, 0, QRectF(0, 0, stackW, stackH), -1, -1);
    ac.cx = 2, ac.cy = 1;
    body->analyzeAPoint(ac);

    QCOMPARE(requests.size(), 1);
    const XafsSpectrum &s = requests.at(0).s;
    QCOMPARE(s.name, QStringLiteral("Body-AaP"));
    QCOMPARE(s.suggestedEeV, suggested);
    QCOMPARE(s.preEnd, -10.0);
    QCOMPARE(s.postStart, 100.0);
    QCOMPARE(s.eCorr, -0.75);
    if (suggested < 9000) {
        QCOMPARE(s.edge, refinedEdge);
        QVERIFY2(std::abs(s.dMut - jump) < 1e-5, qPrintable(QString::number(s.dMut)));
    } else {
        // Never put back to the suggestion.
        QVERIFY(s.edge != suggested);
    }
    QCOMPARE(requests.at(0).suggestedEeV, eev.toDouble());
}

// SorbentineC's pass gives the same map where its spectra find the same edge (box off: 8998
// eV); with the suggestion 8979 eV it stores 8979 eV, this build the edge found.
void TestSpectraD::calibrationPass_data()
{
    QTest::addColumn<bool>("box");
    QTest::addColumn<QString>("eev");
    QTest::newRow("box off") << false << "8979";
    QTest::newRow("box on, 8979") << true << "8979";
    QTest::newRow("box on, letters") << true << "x";
}

void TestSpectraD::calibrationPass()
{
    QFETCH(bool, box);
    QFETCH(QString, eev);
    setForm(box, eev, QStringLiteral("-3"), QStringLiteral("2"));
    body->execCalibration();
    QTRY_COMPARE(body->parts().calibration.binCount(), stackW * stackH);
    const Analyzed2DRes &map = body->parts().stacks.shiftMap();
    QVERIFY(map.data);
    for (int i = 0; i < stackW * stackH; ++i)
        QCOMPARE(mapPixel(map, i), refinedEdge);
    QCOMPARE(body->parts().calibCtrl->DEMin->text(), QStringLiteral("8998"));
    QCOMPARE(body->parts().calibCtrl->DEMax->text(), QStringLiteral("8998"));
    QCOMPARE(body->parts().calibCtrl->DEAvr->text(), QStringLiteral("8998"));
    QCOMPARE(body->parts().calibCtrl->DESigma->text(), QStringLiteral("0"));
}

// Both modes store the same values and write the same debug lines: the rows' progress and the
// end, never the note that the inner product is not implemented.
void TestSpectraD::calibrationModesAlike()
{
    QStringList logs[2];
    QVector<double> maps[2];
    for (int inner = 0; inner < 2; ++inner) {
        body->parts().calibCtrl->CalibTypeInnerP->setChecked(inner == 1);
        body->parts().calibCtrl->CalibTypeDMidX->setChecked(inner == 0);
        CalibTestKit::DebugCapture capture;
        body->execCalibration();
        QTRY_COMPARE(body->parts().calibration.binCount(), stackW * stackH);
        // The time stamp of the start and end lines is left out.
        for (const QString &l : capture.lines())
            logs[inner] << (l.contains(QLatin1String("Calibration")) ? l.section(QLatin1Char('"'), 1, 1) : l);
        for (int i = 0; i < stackW * stackH; ++i)
            maps[inner] << mapPixel(body->parts().stacks.shiftMap(), i);
        QVERIFY(capture.startingWith(QStringLiteral("CalibCtrl::")).isEmpty());
        QCOMPARE(capture.startingWith(QStringLiteral("progress")).size(), stackH);
    }
    QCOMPARE(maps[1], maps[0]);
    QCOMPARE(logs[1], logs[0]);
}

// With the hint 8979 eV the search still sees the step: the lines are the flat stretches.
void TestSpectraD::residualAbsorption_data()
{
    QTest::addColumn<bool>("box");
    QTest::addColumn<QString>("eev");
    QTest::newRow("box off") << false << "8979";
    QTest::newRow("box on, 8979") << true << "8979";
}

void TestSpectraD::residualAbsorption()
{
    QFETCH(bool, box);
    QFETCH(QString, eev);
    setForm(box, eev, QStringLiteral("-3"), QStringLiteral("2"));
    body->parts().analyzer->setRaEnergy(9050);
    body->parts().analyzer->setRaFactor(0.5);
    body->startRA2DAnalysis();
    QVERIFY(BodyTestKit::waitForPass(*body));
    const Analyzed2DRes &dmut = body->parts().analyzer->dmutMap;
    const Analyzed2DRes &rest = body->parts().analyzer->restMap;
    QVERIFY(dmut.data && rest.data);
    for (int i = 0; i < stackW * stackH; ++i) {
        QVERIFY2(std::abs(mapPixel(dmut, i) - jump) < 1e-5, qPrintable(QString::number(mapPixel(dmut, i), 'g', 12)));
        QVERIFY2(std::abs(mapPixel(rest, i) - (lowMu - 0.5 * jump)) < 1e-5,
                 qPrintable(QString::number(mapPixel(rest, i), 'g', 12)));
    }
}

void TestSpectraD::normalizedExport_data()
{
    QTest::addColumn<bool>("box");
    QTest::addColumn<QString>("eev");
    QTest::newRow("box off") << false << "8979";
    QTest::newRow("box on, 8979") << true << "8979";
}

// (μ − post) / (post − pre): −1 below the edge, +1 at the white line, 0 above.
void TestSpectraD::normalizedExport()
{
    QFETCH(bool, box);
    QFETCH(QString, eev);
    setForm(box, eev, QStringLiteral("-3"), QStringLiteral("2"));
    setShiftMap(0.25);
    const QString file = dir.filePath(QStringLiteral("norm.dat"));
    body->saveEachNormalizedXafsSpectrum(file);
    QVERIFY(BodyTestKit::waitForPass(*body));
    // The same bytes whatever the number of pool threads.
    const QByteArray once = BodyTestKit::fileContents(file);
    for (int threads : {1, 3, 8})
        QVERIFY2(BodyTestKit::fileAtThreads(*body, threads, file, [&] { body->saveEachNormalizedXafsSpectrum(file); })
                     == once,
                 qPrintable(QStringLiteral("%1 threads").arg(threads)));
    const QStringList lines = CalibTestKit::fileLines(file);
    QCOMPARE(lines.size(), 7 + stackW * stackH);
    const int n = lastEV - firstEV + 1;
    for (const QString &line : lines.mid(7)) {
        const QVector<double> v = numbers(line);
        QCOMPARE(v.size(), 3 + 2 * n);
        QCOMPARE(v.at(2), 0.25);
        for (int k = 0; k < n; ++k) {
            const double E = firstEV + k;
            QCOMPARE(v.at(3 + 2 * k), E);
            const double expected = E < 9000 ? -1.0 : E == 9000 ? 1.0 : 0.0;
            QVERIFY2(std::abs(v.at(4 + 2 * k) - expected) < 1e-5,
                     qPrintable(QStringLiteral("%1 eV: %2").arg(E).arg(v.at(4 + 2 * k))));
        }
    }
}

// The worker's curve: straight lines, no correction, the request's number, the fixed windows;
// its edge stays where it is found (the step, 8996 to 9001 eV) whatever the number.
void TestSpectraD::fittedCurve_data()
{
    QTest::addColumn<bool>("mlcf");
    QTest::addColumn<double>("suggested");
    QTest::newRow("LCF, 8979") << false << 8979.0;
    QTest::newRow("MLCF, 8979") << true << 8979.0;
    QTest::newRow("LCF, none") << false << -1.0;
}

void TestSpectraD::fittedCurve()
{
    QFETCH(bool, mlcf);
    QFETCH(double, suggested);
    const Spectrum p = body->binSpectrumAt(0, 0, 0, 0);
    Spectrum q, mix;
    for (const QPointF &pt : p.points) {
        const double r2 = pt.x() < 9000 ? lowMu : lowMu + jump;
        q.append(pt.x(), r2);
        mix.append(pt.x(), (pt.y() + r2) / 2);
    }
    const XafsSpectrum r1(p, QStringLiteral("r1"), true, 0, -1.0);
    const XafsSpectrum r2(q, QStringLiteral("r2"), true, 0, -1.0);
    const XafsSpectrum sample(mix, QStringLiteral("mix"), true, 0, -1.0);
    const LCFRefSnapshots refs {LCFRefSnapshot::of(0, true, r1), LCFRefSnapshot::of(1, true, r2)};

    AnalyzeProc worker;
    QVector<XafsSpectrum> curves;
    connect(&worker, &AnalyzeProc::fittedCurve, this, [&curves](quint64, const XafsSpectrum &c) { curves << c; });
    worker.analyzeSpectrum0(sample, refs, 3, mlcf, 0, 30000, suggested);
    QCOMPARE(curves.size(), 1);
    const XafsSpectrum &c = curves.at(0);
    QCOMPARE(c.name, mlcf ? QStringLiteral("anal-MLCF") : QStringLiteral("anal-LCF"));
    QVERIFY(c.points.size() > 100);
    QCOMPARE(c.suggestedEeV, suggested);
    QCOMPARE(c.victoreen, false);
    QCOMPARE(c.eCorr, 0.0);
    QCOMPARE(c.preEnd, -10.0);
    QCOMPARE(c.postStart, 100.0);
    QVERIFY2(c.edge >= 8996 && c.edge <= 9001, qPrintable(QString::number(c.edge)));
    QVERIFY(c.dMut > 0.5);
}

// The chain that carries the number is SorbentineC's.
void TestSpectraD::analyzerKeepsTheNumber()
{
    QCOMPARE(Analyzer(nullptr).suggestedEeV, -1.0);
    setForm(false, QStringLiteral("8990"));
    AnalyzeCond ac;
    ac.init(stackW, stackH, 0, 0, QRectF(0, 0, stackW, stackH), -1, -1);
    body->analyzeAPoint(ac);
    QCOMPARE(body->parts().analyzer->suggestedEeV, 8990.0);
    requests.clear();
    emit body->parts().analyzer->refs.first()->newDeltaE();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).suggestedEeV, 8990.0);
}

QTEST_MAIN(TestSpectraD)
#include "tst_spectraD.moc"
