// Spectra of the main window at a point: the bin spectrum with and without I0, dark and
// total-I0 spectrum, the raw bin spectrum, the spectrum shown at the current point with its
// energy correction, and the suggested edge energy.

#include "BodyTestKit.h"
#include "support/BodyForm.h"

#include "analysis/AnalyzeCond.h"
#include "panels/Analyzer.h"
#include "app/Globals.h"
#include "mainwindow/Body.h"
#include "support/TestSupport.h"
#include "widgets/Tavrinel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace BodyTestKit;

namespace {

// The I1 stack: three 5 x 4 images at 9000, 9010 and 9020 eV built on
//   base(x, y) = 1 + x + 5·y:    1  2  3  4  5
//                                6  7  8  9 10
//                               11 12 13 14 15
//                               16 17 18 19 20
// image 0 = base, image 1 = 2·base, image 2 = base − 1 (so pixel (0, 0) of image 2 is 0).
int base(int x, int y)
{
    return 1 + x + 5 * y;
}

const QVector<double> energies {9000, 9010, 9020};

double ln(double v)
{
    return std::log(v);
}

} // namespace

class TestBinSpectrum : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void binSpectrum_data();
    void binSpectrum();
    void rawBinSpectrum_data();
    void rawBinSpectrum();
    void noImagesNoSpectrum();
    void spectrumAtPoint_data();
    void spectrumAtPoint();
    void runKeepsAnalyzerSpectrum();
    void energyShiftAtPoint_data();
    void energyShiftAtPoint();
    void suggestedEdge_data();
    void suggestedEdge();

private:
    bool loadI0(const QStringList &files);

    QTemporaryDir dir;
    QStringList i1Files;
    QStringList i0One; // 100 everywhere at 9005 eV
    QStringList i0Two; // 100 at 9005 eV and 200 at 9015 eV, everywhere
    QString darkFile; // 1 everywhere
    QString total9809; // I0 1000 and 2000: two points for three images
    QString totalPlain; // two columns, so no I0 curve
    QScopedPointer<Body> body;
};

void TestBinSpectrum::initTestCase()
{
    initTestGlobals();
    rejectModalDialogs();
    QVERIFY(dir.isValid());
    DataRoot = dir.path();

    const std::function<int(int, int)> images[3] = {
        [](int x, int y) { return base(x, y); },
        [](int x, int y) { return 2 * base(x, y); },
        [](int x, int y) { return base(x, y) - 1; },
    };
    for (int k = 0; k < 3; ++k) {
        i1Files << energyFileName(dir.path(), QStringLiteral("s"), 9000 + 10 * k);
        QVERIFY(writeImage(i1Files.last(), 5, 4, images[k]));
    }
    i0One << energyFileName(dir.path(), QStringLiteral("one"), 9005);
    QVERIFY(writeImage(i0One.last(), 5, 4, [](int, int) { return 100; }));
    i0Two << energyFileName(dir.path(), QStringLiteral("two"), 9005)
          << energyFileName(dir.path(), QStringLiteral("two"), 9015);
    QVERIFY(writeImage(i0Two.at(0), 5, 4, [](int, int) { return 100; }));
    QVERIFY(writeImage(i0Two.at(1), 5, 4, [](int, int) { return 200; }));
    darkFile = dir.filePath(QStringLiteral("dark.tif"));
    QVERIFY(writeImage(darkFile, 5, 4, [](int, int) { return 1; }));

    total9809 = dir.filePath(QStringLiteral("total9809.dat"));
    QVERIFY(writeTestFile(total9809,
                          "9809  total I0\n"
                          " Ring 2.5 GeV\n"
                          " Offset 0 0 0\n"
                          "   1  14.40000  0.0  1000  600\n"
                          "   2  14.30000  0.0  2000  500\n"));
    totalPlain = dir.filePath(QStringLiteral("totalPlain.dat"));
    QVERIFY(writeTestFile(totalPlain, "9000 0.5\n9010 0.6\n9020 0.7\n"));
}

void TestBinSpectrum::init()
{
    body.reset(new Body(nullptr));
    LoadWatch watch(body->parts().stacks.loader(ImageStacks::Stack::I1));
    body->readI1Files(i1Files, true);
    QVERIFY(watch.waitFor(1));
    QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I1).size(), 3);
    for (int k = 0; k < 3; ++k)
        QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I1).at(k)->energy, energies.at(k));
}

void TestBinSpectrum::cleanup()
{
    body.reset();
}

bool TestBinSpectrum::loadI0(const QStringList &files)
{
    LoadWatch watch(body->parts().stacks.loader(ImageStacks::Stack::I0));
    body->readI0Files(files, true);
    return watch.waitFor(1) && body->parts().stacks.images(ImageStacks::Stack::I0).size() == files.size();
}

void TestBinSpectrum::binSpectrum_data()
{
    QTest::addColumn<QPoint>("centre");
    QTest::addColumn<QPoint>("half"); // bx, by
    QTest::addColumn<bool>("fluo");
    QTest::addColumn<bool>("useI0");
    QTest::addColumn<QString>("i0"); // "", "one", "two"
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("total"); // "", "9809", "plain", "missing"
    QTest::addColumn<QVector<double>>("mu");

    const QPoint c11(1, 1);
    const QPoint h0(0, 0);
    const QPoint h1(1, 1);

    // I1 = 7, 14, 6; I0 = N = 1: μ = −ln I1.
    QTest::newRow("1x1 without I0") << c11 << h0 << false << false << "" << false << ""
                                    << QVector<double> {-ln(7), -ln(14), -ln(6)};
    // I1 = 1, 2, 0: −ln 1 = 0, −ln 2, and 1.0 where I1 = 0.
    QTest::newRow("1x1 on a zero pixel") << QPoint(0, 0) << h0 << false << false << "" << false << ""
                                         << QVector<double> {0.0, -ln(2), 1.0};
    // (1+2+3) + (6+7+8) + (11+12+13) = 63; 126; 63 − 9 = 54; N = 9.
    QTest::newRow("3x3 inside") << c11 << h1 << false << false << "" << false << ""
                                << QVector<double> {ln(9. / 63), ln(9. / 126), ln(9. / 54)};
    // Only 1 + 2 + 6 + 7 = 16 lie inside; 32; 16 − 4 = 12; N stays 9.
    QTest::newRow("3x3 clipped top left") << QPoint(0, 0) << h1 << false << false << "" << false << ""
                                          << QVector<double> {ln(9. / 16), ln(9. / 32), ln(9. / 12)};
    // 14 + 15 + 19 + 20 = 68; 136; 68 − 4 = 64.
    QTest::newRow("3x3 clipped bottom right") << QPoint(4, 3) << h1 << false << false << "" << false << ""
                                              << QVector<double> {ln(9. / 68), ln(9. / 136), ln(9. / 64)};
    QTest::newRow("negative half sizes") << c11 << QPoint(-1, -1) << false << false << "" << false << ""
                                         << QVector<double> {ln(9. / 63), ln(9. / 126), ln(9. / 54)};
    // Columns 0..4, rows 0..2: 15 + 40 + 65 = 120; 240; 120 − 15 = 105; N = 5·3 = 15.
    QTest::newRow("5x3 with a negative half width")
        << QPoint(2, 1) << QPoint(-2, 1) << false << false << "" << false << ""
        << QVector<double> {ln(15. / 120), ln(15. / 240), ln(15. / 105)};
    // Mean signal: 63 / 9, 126 / 9, 54 / 9.
    QTest::newRow("fluorescence") << c11 << h1 << true << false << "" << false << ""
                                  << QVector<double> {7.0, 14.0, 6.0};
    // Dark box sum 9: (63 − 9) / 9, (126 − 9) / 9, (54 − 9) / 9.
    QTest::newRow("fluorescence less dark")
        << c11 << h1 << true << false << "" << true << "" << QVector<double> {6.0, 13.0, 5.0};
    // I1 = 54, 117, 45 against N = 9; the dark is not taken from N.
    QTest::newRow("transmission less dark")
        << c11 << h1 << false << false << "" << true << "" << QVector<double> {ln(9. / 54), ln(9. / 117), ln(9. / 45)};
    // The dark box is clipped like the image's: 4, so I1 = 12, 28, 8.
    QTest::newRow("dark clipped with the bin") << QPoint(0, 0) << h1 << false << false << "" << true << ""
                                               << QVector<double> {ln(9. / 12), ln(9. / 28), ln(9. / 8)};
    // I0 = 100 for every image.
    QTest::newRow("one-image I0") << c11 << h0 << false << true << "one" << false << ""
                                  << QVector<double> {ln(100. / 7), ln(100. / 14), ln(100. / 6)};
    // I0 = 900 − 9 = 891; I1 = 54, 117, 45.
    QTest::newRow("one-image I0 3x3 less dark") << c11 << h1 << false << true << "one" << true << ""
                                                << QVector<double> {ln(891. / 54), ln(891. / 117), ln(891. / 45)};
    // I0(E) = 100 + (E − 9005)·(200 − 100) / (9015 − 9005): 50 at 9000 and 250 at 9020 (outside,
    // extrapolated), 150 at 9010.
    QTest::newRow("two-image I0 interpolated") << c11 << h0 << false << true << "two" << false << ""
                                               << QVector<double> {ln(50. / 7), ln(150. / 14), ln(250. / 6)};
    QTest::newRow("I0 stack unused without UseI0") << c11 << h1 << false << false << "one" << false << ""
                                                   << QVector<double> {ln(9. / 63), ln(9. / 126), ln(9. / 54)};
    // I0 = 1.0, not N.
    QTest::newRow("empty I0 stack") << c11 << h1 << false << true << "" << false << ""
                                    << QVector<double> {ln(1. / 63), ln(1. / 126), ln(1. / 54)};
    // I0 = 1.0 − 1 = 0: no logarithm, 1.0.
    QTest::newRow("empty I0 stack less dark")
        << c11 << h0 << false << true << "" << true << "" << QVector<double> {1.0, 1.0, 1.0};
    // The total-I0 curve replaces the I0 stack point by point: 1000, 2000, then none (0).
    QTest::newRow("total I0 shorter than the stack") << c11 << h0 << false << true << "one" << false << "9809"
                                                     << QVector<double> {ln(1000. / 7), ln(2000. / 14), 1.0};
    // The total I0 is not corrected for the dark: I1 = 6, 13, 5.
    QTest::newRow("total I0 less dark") << c11 << h0 << false << false << "" << true << "9809"
                                        << QVector<double> {ln(1000. / 6), ln(2000. / 13), 1.0};
    // A file that cannot be read leaves the total-I0 spectrum empty, and an empty one is not
    // used: the one-image I0 stack applies.
    QTest::newRow("total I0 file missing") << c11 << h0 << false << true << "one" << false << "missing"
                                           << QVector<double> {ln(100. / 7), ln(100. / 14), ln(100. / 6)};
    // A two-column file fills no I0 curve: I0 = 0 throughout.
    QTest::newRow("total I0 of two columns")
        << c11 << h0 << false << true << "" << false << "plain" << QVector<double> {1.0, 1.0, 1.0};
    QTest::newRow("centre right of the image")
        << QPoint(5, 0) << h0 << false << false << "" << false << "" << QVector<double> {};
    QTest::newRow("centre below the image")
        << QPoint(0, 4) << h1 << false << false << "" << false << "" << QVector<double> {};
    QTest::newRow("centre left of the image")
        << QPoint(-1, 2) << h1 << false << false << "" << false << "" << QVector<double> {};
}

void TestBinSpectrum::binSpectrum()
{
    QFETCH(QPoint, centre);
    QFETCH(QPoint, half);
    QFETCH(bool, fluo);
    QFETCH(bool, useI0);
    QFETCH(QString, i0);
    QFETCH(bool, dark);
    QFETCH(QString, total);
    QFETCH(QVector<double>, mu);

    formWidget<QCheckBox>(*body, "FluoType")->setChecked(fluo);
    formWidget<QCheckBox>(*body, "UseI0")->setChecked(useI0);
    if (i0 == "one")
        QVERIFY(loadI0(i0One));
    else if (i0 == "two")
        QVERIFY(loadI0(i0Two));
    if (dark) {
        body->selectedDark(darkFile);
        QVERIFY(body->parts().stacks.dark() != nullptr);
    }
    if (total == "9809")
        formWidget<XafsFileSelect>(*body, "TotalI0ofI1XAFS")->load(total9809);
    else if (total == "plain")
        formWidget<XafsFileSelect>(*body, "TotalI0ofI1XAFS")->load(totalPlain);
    else if (total == "missing")
        formWidget<XafsFileSelect>(*body, "TotalI0ofI1XAFS")->load(dir.filePath(QStringLiteral("missing.dat")));

    const Spectrum s = body->binSpectrumAt(centre.x(), centre.y(), half.x(), half.y());
    QCOMPARE(s.points.size(), mu.size());
    for (int i = 0; i < mu.size(); ++i) {
        QCOMPARE(s.points.at(i).x(), energies.at(i));
        QVERIFY2(nearlyEqual(s.points.at(i).y(), mu.at(i)),
                 qPrintable(QStringLiteral("point %1: %2, expected %3").arg(i).arg(s.points.at(i).y()).arg(mu.at(i))));
    }
}

void TestBinSpectrum::rawBinSpectrum_data()
{
    QTest::addColumn<QPoint>("centre");
    QTest::addColumn<QPoint>("half");
    QTest::addColumn<QVector<double>>("sums");

    QTest::newRow("3x3 inside") << QPoint(1, 1) << QPoint(1, 1) << QVector<double> {63, 126, 54};
    QTest::newRow("3x3 clipped") << QPoint(0, 0) << QPoint(1, 1) << QVector<double> {16, 32, 12};
    QTest::newRow("negative half sizes") << QPoint(1, 1) << QPoint(-1, -1) << QVector<double> {63, 126, 54};
    QTest::newRow("1x1") << QPoint(4, 3) << QPoint(0, 0) << QVector<double> {20, 40, 19};
    QTest::newRow("outside") << QPoint(5, 0) << QPoint(1, 1) << QVector<double> {};
}

// The box sums alone: no dark, no I0, whatever the form says.
void TestBinSpectrum::rawBinSpectrum()
{
    QFETCH(QPoint, centre);
    QFETCH(QPoint, half);
    QFETCH(QVector<double>, sums);
    QVERIFY(loadI0(i0One));
    body->selectedDark(darkFile);
    formWidget<QCheckBox>(*body, "FluoType")->setChecked(true);
    formWidget<XafsFileSelect>(*body, "TotalI0ofI1XAFS")->load(total9809);

    const Spectrum s = body->rawBinSpectrumAt(centre.x(), centre.y(), half.x(), half.y());
    QCOMPARE(s.points.size(), sums.size());
    for (int i = 0; i < sums.size(); ++i) {
        QCOMPARE(s.points.at(i).x(), energies.at(i));
        QCOMPARE(s.points.at(i).y(), sums.at(i));
    }
}

// Before the first I1 image has been listed there is no bin: everything is empty.
void TestBinSpectrum::noImagesNoSpectrum()
{
    Body fresh(nullptr);
    QVERIFY(fresh.binSpectrumAt(0, 0, 0, 0).points.isEmpty());
    QVERIFY(fresh.rawBinSpectrumAt(0, 0, 1, 1).points.isEmpty());
    QVERIFY(fresh.verticalProfileAt(0, 1, 1, true).points.isEmpty());
    QVERIFY(fresh.horizontalProfileAt(0, 1, 1, false).points.isEmpty());
    fresh.showXafsSpectrum(0.0, 0.0);
    QVERIFY(fresh.parts().spectrumView->target.points.isEmpty());
    QVERIFY(fresh.parts().analyzer->spectrum.points.isEmpty());
    QCOMPARE(fresh.parts().spectrumView->markerEnergy, -1.0);
    QCOMPARE(formWidget<QLabel>(fresh, "Position")->text(), QStringLiteral("(   0,    0)"));
}

void TestBinSpectrum::spectrumAtPoint_data()
{
    QTest::addColumn<QString>("hWidth");
    QTest::addColumn<QString>("vWidth");
    QTest::addColumn<QVector<double>>("raw");
    QTest::addColumn<double>("pixels");

    auto row = [](const char *name, const char *hWidth, const char *vWidth, const QVector<double> &raw, double n) {
        QTest::newRow(name) << QString::fromLatin1(hWidth) << QString::fromLatin1(vWidth) << raw << n;
    };
    // Bin around (2, 3), row 4 outside: (12+13+14) + (17+18+19) = 93; 186; 93 − 6 = 87.
    row("3x3", "1", "1", {93, 186, 87}, 9.0);
    row("3x3 from negative widths", "-1", "-1", {93, 186, 87}, 9.0);
    // Row 3 only: 17 + 18 + 19 = 54; 108; 54 − 3 = 51; N = 3.
    row("3x1", "1", "0", {54, 108, 51}, 3.0);
}

void TestBinSpectrum::spectrumAtPoint()
{
    QFETCH(QString, hWidth);
    QFETCH(QString, vWidth);
    QFETCH(QVector<double>, raw);
    QFETCH(double, pixels);
    formWidget<QCheckBox>(*body, "UseI0")->setChecked(false);
    formWidget<QLineEdit>(*body, "HWidth")->setText(hWidth);
    formWidget<QLineEdit>(*body, "VWidth")->setText(vWidth);

    body->showXafsSpectrum(2.9, 3.7);
    QCOMPARE(body->parts().cx, 2);
    QCOMPARE(body->parts().cy, 3);
    QCOMPARE(formWidget<QLabel>(*body, "Position")->text(), QStringLiteral("(   2,    3)"));

    const XafsSpectrum &target = body->parts().spectrumView->target;
    QCOMPARE(target.name, QStringLiteral("body-show"));
    QCOMPARE(target.eCorr, 0.0);
    QCOMPARE(target.points.size(), 3);
    QCOMPARE(body->parts().spectrumView->raw.points.size(), 3);
    QCOMPARE(body->parts().analyzer->spectrum.points.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const double mu = std::log(pixels / raw.at(i)); // I0 = N without UseI0
        QCOMPARE(target.points.at(i).x(), energies.at(i));
        QVERIFY(nearlyEqual(target.points.at(i).y(), mu));
        QVERIFY(nearlyEqual(body->parts().analyzer->spectrum.points.at(i).y(), mu));
        QCOMPARE(body->parts().spectrumView->raw.points.at(i).y(), raw.at(i));
    }
    QCOMPARE(formWidget<QLabel>(*body, "EShiftOnTbl")->text(), QStringLiteral(" 0.00"));
    QCOMPARE(formWidget<QLabel>(*body, "EShiftFromStd")->text(),
             QString::asprintf("%5.2f", target.edge - body->parts().spectrumView->reference.edge));
    // The marker sits at the energy of the shown image, the last one loaded.
    QCOMPARE(body->parts().spectrumView->markerEnergy, 9020.0);

    // Truncated towards zero, not down.
    body->showXafsSpectrum(-0.7, 1.2);
    QCOMPARE(body->parts().cx, 0);
    QCOMPARE(body->parts().cy, 1);
}

// While a 2D run owns the analysis panel the spectrum view still follows the point, but the
// panel keeps the run's spectrum.
void TestBinSpectrum::runKeepsAnalyzerSpectrum()
{
    formWidget<QLineEdit>(*body, "HWidth")->setText(QStringLiteral("0"));
    formWidget<QLineEdit>(*body, "VWidth")->setText(QStringLiteral("0"));
    body->showXafsSpectrum(1.0, 1.0);
    const QVector<QPointF> before = body->parts().analyzer->spectrum.points;
    QCOMPARE(before.size(), 3);

    // An element run (no element rows) held before its first block owns the panel.
    body->parts().runEngine.setBlockGate(0);
    body->parts().analyzer->selectAnalysisMode(2);
    body->startElems2DAnalysis();
    QVERIFY(body->parts().runFrame.running());
    body->showXafsSpectrum(4.0, 3.0);
    body->stopElems2DAnalysis();
    body->parts().runEngine.setBlockGate(-1);
    QVERIFY(!body->parts().runFrame.running());
    QCOMPARE(body->parts().analyzer->spectrum.points, before);
    // I0 = 1 (UseI0 with no I0 stack): μ = −ln I1, I1 = 20, 40, 19 at (4, 3).
    QCOMPARE(body->parts().spectrumView->target.points.size(), 3);
    QVERIFY(nearlyEqual(body->parts().spectrumView->target.points.at(1).y(), -std::log(40.0)));
    QCOMPARE(formWidget<QLabel>(*body, "Position")->text(), QStringLiteral("(   4,    3)"));
}

void TestBinSpectrum::energyShiftAtPoint_data()
{
    QTest::addColumn<QSize>("mapSize");
    QTest::addColumn<double>("value"); // written at (2, 3) when the map reaches it
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("eCorr");

    QTest::newRow("inside the map") << QSize(5, 4) << 3.14159 << " 3.14" << 3.14159;
    QTest::newRow("negative shift") << QSize(5, 4) << -1.5 << "-1.50" << -1.5;
    QTest::newRow("outside the map") << QSize(2, 2) << 3.14159 << " 0.00" << 0.0;
    QTest::newRow("empty map") << QSize(0, 0) << 3.14159 << " 0.00" << 0.0;
}

void TestBinSpectrum::energyShiftAtPoint()
{
    QFETCH(QSize, mapSize);
    QFETCH(double, value);
    QFETCH(QString, text);
    QFETCH(double, eCorr);
    formWidget<QLineEdit>(*body, "HWidth")->setText(QStringLiteral("1"));
    formWidget<QLineEdit>(*body, "VWidth")->setText(QStringLiteral("1"));

    if (!mapSize.isEmpty()) {
        AnalyzeCond ac;
        ac.W = mapSize.width();
        ac.H = mapSize.height();
        body->parts().stacks.shiftMap().resetToRegion(ac);
        body->parts().stacks.shiftMap().setData(1, 1, 0, 0, 99.0); // a neighbour that must not be read
        if (mapSize.width() > 2 && mapSize.height() > 3)
            body->parts().stacks.shiftMap().setData(2, 3, 0, 0, value);
    }
    body->showXafsSpectrum(2.0, 3.0);
    QCOMPARE(formWidget<QLabel>(*body, "EShiftOnTbl")->text(), text);
    QCOMPARE(body->parts().spectrumView->target.eCorr, eCorr);
    QCOMPARE(body->parts().analyzer->spectrum.eCorr, eCorr);
    // The correction is only carried: the points are those of the bin.
    QCOMPARE(body->parts().spectrumView->target.points.size(), 3);
    QCOMPARE(body->parts().spectrumView->target.points.at(0).x(), 9000.0);

    // A pass reads the same values from its own copy, which later writes to the map leave alone.
    const BinSpectrumSource pass = body->passSource();
    QCOMPARE(pass.shift.at(2, 3), eCorr);
    QCOMPARE(pass.shift.at(1, 1), mapSize.isEmpty() ? 0.0 : 99.0);
    QCOMPARE(pass.shift.at(-1, 0), 0.0);
    if (!mapSize.isEmpty()) {
        body->parts().stacks.shiftMap().setData(1, 1, 0, 0, 7.0);
        QCOMPARE(pass.shift.at(1, 1), 99.0);
        QCOMPARE(body->parts().stacks.energyShiftAt(1, 1), 7.0);
    }
}

void TestBinSpectrum::suggestedEdge_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<int>("edge");
    QTest::addColumn<QString>("energy");

    // Edge table, keV: Fe K 7.11326288, L3 0.709; Cu L1 1.1; 1000 × E with 6 significant digits.
    QTest::newRow("Fe K") << "Fe" << 0 << "7113.26";
    QTest::newRow("Fe L3") << "Fe" << 3 << "709";
    QTest::newRow("Cu L1") << "Cu" << 1 << "1100";
    // Neptunium is an element but past the table's last entry (uranium).
    QTest::newRow("Np beyond the table") << "Np" << 0 << "0";
    // Symbols are case-sensitive; unknown symbols change nothing.
    QTest::newRow("fe in lower case") << "fe" << 0 << "1234";
    QTest::newRow("unknown symbol") << "Xx" << 2 << "1234";
    QTest::newRow("no symbol") << "" << 0 << "1234";
}

void TestBinSpectrum::suggestedEdge()
{
    QFETCH(QString, element);
    QFETCH(int, edge);
    QFETCH(QString, energy);
    formWidget<QLineEdit>(*body, "SuggestingEeV")->setText(QStringLiteral("1234"));
    formWidget<QLineEdit>(*body, "SuggestingElm")->setText(element);
    if (edge != 0)
        formWidget<QComboBox>(*body, "SuggestingEdge")->setCurrentIndex(edge); // refills on its own
    else
        emit formWidget<QLineEdit>(*body, "SuggestingElm")->editingFinished();
    QCOMPARE(formWidget<QLineEdit>(*body, "SuggestingEeV")->text(), energy);

    // The refill happens on the two signals only, not on a plain text change.
    formWidget<QLineEdit>(*body, "SuggestingElm")->setText(QStringLiteral("Cu"));
    QCOMPARE(formWidget<QLineEdit>(*body, "SuggestingEeV")->text(), energy);
}

QTEST_MAIN(TestBinSpectrum)
#include "tst_binspectrum.moc"
