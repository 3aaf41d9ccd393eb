// SorbentineC's bin spectrum (an I0 of 1 without source, every value divided by the bin's
// pixel count, a debug line per image in fluorescence) and its map blocks (extremes without
// their positions); the values that nothing guards against (v / 0, ln of a zero product) on
// their way through the maps, images and exports.

#include "mainwindow/BodyTestKit.h"
#include "support/BodyForm.h"
#include "support/MapPixels.h"
#include "mainwindow/CalibTestKit.h"

#include "widgets/Analyzed2DRes.h"
#include "panels/Analyzer.h"
#include "app/Globals.h"
#include "mainwindow/Body.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace BodyTestKit;

namespace {

// The I1 stack: three 5 x 4 images at 9000, 9010 and 9020 eV built on
//   base(x, y) = 1 + x + 5·y:    1  2  3  4  5
//                                6  7  8  9 10
//                               11 12 13 14 15
//                               16 17 18 19 20
// image 0 = base, image 1 = 2·base, image 2 = base − 1 (so pixel (0, 0) of image 2 is 0).
// Box sums around (1, 1): 1x1: 7, 14, 6; 3x3: 63, 126, 54; around (0, 0) clipped 3x3: 16, 32,
// 12 (4 pixels inside).
int base(int x, int y)
{
    return 1 + x + 5 * y;
}

const QVector<double> energies {9000, 9010, 9020};
const double inf = std::numeric_limits<double>::infinity();

double ln(double v)
{
    return std::log(v);
}

} // namespace

class TestBinSpectrumC : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void binSpectrum_data();
    void binSpectrum();
    void fluorescenceDebugLines_data();
    void fluorescenceDebugLines();
    void emptyWithoutImages();
    void mapBlock_data();
    void mapBlock();
    void unguardedValuesStayHarmless();
    void passDebugLinesInOrder_data();
    void passDebugLinesInOrder();

private:
    bool loadI0(const QStringList &files);

    QTemporaryDir dir;
    QStringList i1Files;
    QStringList i0One; // 100 everywhere at 9005 eV
    QStringList i0Two; // 100 at 9005 eV and 200 at 9015 eV, everywhere
    QString darkFile; // 1 everywhere
    QString total9809; // I0 1000 and 2000: two points for three images
    QScopedPointer<Body> body;
};

void TestBinSpectrumC::initTestCase()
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
}

void TestBinSpectrumC::init()
{
    body.reset(new Body(nullptr));
    LoadWatch watch(body->parts().stacks.loader(ImageStacks::Stack::I1));
    body->readI1Files(i1Files, true);
    QVERIFY(watch.waitFor(1));
    QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I1).size(), 3);
}

void TestBinSpectrumC::cleanup()
{
    body.reset();
}

bool TestBinSpectrumC::loadI0(const QStringList &files)
{
    LoadWatch watch(body->parts().stacks.loader(ImageStacks::Stack::I0));
    body->readI0Files(files, true);
    return watch.waitFor(1) && body->parts().stacks.images(ImageStacks::Stack::I0).size() == files.size();
}

void TestBinSpectrumC::binSpectrum_data()
{
    QTest::addColumn<QPoint>("centre");
    QTest::addColumn<QPoint>("half");
    QTest::addColumn<bool>("fluo");
    QTest::addColumn<bool>("useI0");
    QTest::addColumn<QString>("i0"); // "", "one", "two"
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("total");
    QTest::addColumn<QVector<double>>("mu");

    const QPoint c11(1, 1), h0(0, 0), h1(1, 1);
    // N = 1: I0 = 1, μ = ln(1 / I1), what the other build gives too.
    QTest::newRow("1x1 without I0") << c11 << h0 << false << false << "" << false << false
                                    << QVector<double> {ln(1. / 7), ln(1. / 14), ln(1. / 6)};
    QTest::newRow("1x1 on a zero pixel") << QPoint(0, 0) << h0 << false << false << "" << false << false
                                         << QVector<double> {0.0, ln(1. / 2), 1.0};
    // I0 = 1, not N, and the logarithm divided by N = 9.
    QTest::newRow("3x3 without I0") << c11 << h1 << false << false << "" << false << false
                                    << QVector<double> {ln(1. / 63) / 9, ln(1. / 126) / 9, ln(1. / 54) / 9};
    QTest::newRow("3x3 clipped, N stays 9") << QPoint(0, 0) << h1 << false << false << "" << false << false
                                            << QVector<double> {ln(1. / 16) / 9, ln(1. / 32) / 9, ln(1. / 12) / 9};
    // Columns 0..4, rows 0..2: 15 + 40 + 65 = 120; 240; 105; N = 15.
    QTest::newRow("5x3 from a negative half width")
        << QPoint(2, 1) << QPoint(-2, 1) << false << false << "" << false << false
        << QVector<double> {ln(1. / 120) / 15, ln(1. / 240) / 15, ln(1. / 105) / 15};
    // The bin's mean signal: 63 / 9, 126 / 9, 54 / 9.
    QTest::newRow("fluorescence") << c11 << h1 << true << false << "" << false << false
                                  << QVector<double> {7.0, 14.0, 6.0};
    QTest::newRow("fluorescence less dark")
        << c11 << h1 << true << false << "" << true << false << QVector<double> {6.0, 13.0, 5.0};
    // I0 = 900 − 9 = 891 against I1 = 54, 117, 45, all over 9.
    QTest::newRow("one-image I0 3x3 less dark")
        << c11 << h1 << false << true << "one" << true << false
        << QVector<double> {ln(891. / 54) / 9, ln(891. / 117) / 9, ln(891. / 45) / 9};
    // I0 interpolated: 50, 150, 250 at 9000, 9010, 9020 eV.
    QTest::newRow("two-image I0 interpolated") << c11 << h0 << false << true << "two" << false << false
                                               << QVector<double> {ln(50. / 7), ln(150. / 14), ln(250. / 6)};
    // An empty I0 stack gives 1 per box; less the dark box (9) it is −8 against I1 = 54, 117,
    // 45: no logarithm, 1 / N; in fluorescence −54 / 8 / 9 and so on.
    QTest::newRow("zero product") << c11 << h1 << false << true << "" << true << false
                                  << QVector<double> {1. / 9, 1. / 9, 1. / 9};
    QTest::newRow("fluorescence against a negative I0")
        << c11 << h1 << true << true << "" << true << false << QVector<double> {-0.75, -117. / 72, -0.625};
    // The total-I0 curve: 1000, 2000, then 0.
    QTest::newRow("total I0 shorter than the stack")
        << c11 << h0 << false << true << "one" << false << true << QVector<double> {ln(1000. / 7), ln(2000. / 14), 1.0};
    QTest::newRow("total I0 shorter, 3x3") << c11 << h1 << false << false << "" << false << true
                                           << QVector<double> {ln(1000. / 63) / 9, ln(2000. / 126) / 9, 1. / 9};
    QTest::newRow("fluorescence, total I0 shorter")
        << c11 << h1 << true << false << "" << false << true << QVector<double> {63. / 9000, 126. / 18000, inf};
    QTest::newRow("centre outside") << QPoint(5, 0) << h1 << false << false << "" << false << false
                                    << QVector<double> {};
    QTest::newRow("centre above") << QPoint(0, -1) << h0 << true << false << "" << false << false << QVector<double> {};
}

void TestBinSpectrumC::binSpectrum()
{
    QFETCH(QPoint, centre);
    QFETCH(QPoint, half);
    QFETCH(bool, fluo);
    QFETCH(bool, useI0);
    QFETCH(QString, i0);
    QFETCH(bool, dark);
    QFETCH(bool, total);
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
    if (total)
        formWidget<XafsFileSelect>(*body, "TotalI0ofI1XAFS")->load(total9809);

    const Spectrum s = body->binSpectrumAt(centre.x(), centre.y(), half.x(), half.y());
    QCOMPARE(s.points.size(), mu.size());
    for (int i = 0; i < mu.size(); ++i) {
        QCOMPARE(s.points.at(i).x(), energies.at(i));
        const double y = s.points.at(i).y();
        QVERIFY2(std::isinf(mu.at(i)) ? y == mu.at(i) : nearlyEqual(y, mu.at(i), 1e-12),
                 qPrintable(QStringLiteral("point %1: %2, expected %3").arg(i).arg(y).arg(mu.at(i))));
    }
}

// One line per image, v, w and v / w in the stream's default format.
void TestBinSpectrumC::fluorescenceDebugLines_data()
{
    QTest::addColumn<bool>("total");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("without I0") << false
                                << QStringList {"val val0 val/val0 63 1 63", "val val0 val/val0 126 1 126",
                                                "val val0 val/val0 54 1 54"};
    QTest::newRow("total I0 shorter") << true
                                      << QStringList {"val val0 val/val0 63 1000 0.063",
                                                      "val val0 val/val0 126 2000 0.063", "val val0 val/val0 54 0 inf"};
}

void TestBinSpectrumC::fluorescenceDebugLines()
{
    QFETCH(bool, total);
    QFETCH(QStringList, lines);
    if (total)
        formWidget<XafsFileSelect>(*body, "TotalI0ofI1XAFS")->load(total9809);
    formWidget<QCheckBox>(*body, "FluoType")->setChecked(true);
    CalibTestKit::DebugCapture capture;
    body->binSpectrumAt(1, 1, 1, 1);
    QCOMPARE(capture.startingWith(QStringLiteral("val ")), lines);

    // Transmission writes none.
    CalibTestKit::DebugCapture quiet;
    formWidget<QCheckBox>(*body, "FluoType")->setChecked(false);
    body->binSpectrumAt(1, 1, 1, 1);
    QVERIFY(quiet.startingWith(QStringLiteral("val ")).isEmpty());
}

void TestBinSpectrumC::emptyWithoutImages()
{
    Body fresh(nullptr);
    formWidget<QCheckBox>(fresh, "FluoType")->setChecked(true);
    CalibTestKit::DebugCapture capture;
    QVERIFY(fresh.binSpectrumAt(0, 0, 1, 1).points.isEmpty());
    QVERIFY(capture.startingWith(QStringLiteral("val ")).isEmpty());
}

// Blocks of half sizes (xw, yw) into a 4 x 3 map: only the pixels inside are written, the
// extremes take every finite value, reaching past the edge or not.
void TestBinSpectrumC::mapBlock_data()
{
    QTest::addColumn<QPoint>("centre");
    QTest::addColumn<QPoint>("half");
    QTest::addColumn<QString>("written"); // row by row, '#' = written
    QTest::newRow("inside") << QPoint(1, 1) << QPoint(1, 1) << "###.###.###.";
    QTest::newRow("past the right edge") << QPoint(3, 0) << QPoint(1, 0) << "..##........";
    QTest::newRow("past the top left") << QPoint(0, 0) << QPoint(2, 1) << "###.###.....";
    QTest::newRow("negative half sizes") << QPoint(3, 2) << QPoint(-1, -1) << "......##..##";
    QTest::newRow("centre outside") << QPoint(5, 4) << QPoint(1, 1) << "............";
}

void TestBinSpectrumC::mapBlock()
{
    QFETCH(QPoint, centre);
    QFETCH(QPoint, half);
    QFETCH(QString, written);
    Analyzed2DRes map(QStringLiteral("m"));
    AnalyzeCond region;
    region.init(4, 3, 0, 0, QRectF(0, 0, 4, 3), -1, -1);
    map.resetToRegion(region);
    map.setData(centre.x(), centre.y(), half.x(), half.y(), 2.5);
    for (int i = 0; i < 12; ++i)
        QCOMPARE(mapPixel(map, i), written.at(i) == QLatin1Char('#') ? 2.5 : 0.0);
    QCOMPARE(map.dataMin, 2.5);
    QCOMPARE(map.dataMax, 2.5);

    // Two separate tests: a new minimum and then a new maximum.
    map.setData(0, 0, 0, 0, -1.0);
    map.setData(3, 2, 0, 0, 7.0);
    map.setData(1, 1, 0, 0, 3.0);
    QCOMPARE(map.dataMin, -1.0);
    QCOMPARE(map.dataMax, 7.0);
    // Values that are not finite are written but stay out of the range the image is scaled to.
    map.setData(2, 1, 0, 0, std::nan(""));
    map.setData(1, 2, 0, 0, inf);
    map.setData(0, 2, 0, 0, -inf);
    QCOMPARE(map.dataMin, -1.0);
    QCOMPARE(map.dataMax, 7.0);
    QVERIFY(std::isnan(mapPixel(map, 1 * 4 + 2)));
    QCOMPARE(mapPixel(map, 2 * 4 + 1), inf);

    // A map without arrays keeps only its extremes.
    Analyzed2DRes empty(QStringLiteral("e"));
    empty.setData(3, 4, 1, 1, -2.5);
    QCOMPARE(empty.dataMin, -2.5);
    QCOMPARE(empty.dataMax, -2.5);
    QVERIFY(!empty.data);
}

// Fluorescence against a total-I0 curve shorter than the stack gives v / 0 at the last image of
// every bin: the spectra carry infinite values into the calibration map, the residual maps,
// their images and exports and the spectra file, none of which may fail on them.
void TestBinSpectrumC::unguardedValuesStayHarmless()
{
    formWidget<XafsFileSelect>(*body, "TotalI0ofI1XAFS")->load(total9809);
    formWidget<QCheckBox>(*body, "FluoType")->setChecked(true);
    formWidget<QLineEdit>(*body, "HWidth")->setText(QStringLiteral("1"));
    formWidget<QLineEdit>(*body, "VWidth")->setText(QStringLiteral("1"));
    formWidget<ImgDispA>(*body, "dispA")->setSelectedArea(0, 0, 5, 4);
    formWidget<QCheckBox>(*body, "SuggestElm")->setChecked(true);
    formWidget<QLineEdit>(*body, "SuggestingEeV")->setText(QStringLiteral("9010"));

    body->execCalibration();
    QTRY_VERIFY(body->parts().calibration.binCount() > 0);
    QVERIFY(body->parts().stacks.shiftMap().imgValid);
    const Analyzed2DRes &e = body->parts().stacks.shiftMap();
    QVERIFY(e.dataMin <= e.dataMax ? std::isfinite(e.dataMin) && std::isfinite(e.dataMax) : true);

    body->parts().analyzer->setRaEnergy(9015);
    body->startRA2DAnalysis();
    QVERIFY(BodyTestKit::waitForPass(*body));
    for (Analyzed2DRes *map :
         {&body->parts().analyzer->dmutMap, &body->parts().analyzer->restMap, &body->parts().analyzer->ratioMap}) {
        QVERIFY(map->imgValid);
        if (map->dataMin <= map->dataMax) {
            QVERIFY(std::isfinite(map->dataMin));
            QVERIFY(std::isfinite(map->dataMax));
        }
        QScopedArrayPointer<quint16> tiff(map->tiffDataForSave(false, 0, 1, false));
        QVERIFY(tiff);
    }

    body->showXafsSpectrum(1.0, 1.0);
    QCOMPARE(body->parts().analyzer->spectrum.points.size(), 3);
    QVERIFY(std::isinf(body->parts().analyzer->spectrum.points.at(2).y()));

    const QString file = dir.filePath(QStringLiteral("each.dat"));
    body->saveEachNormalizedXafsSpectrum(file);
    QVERIFY(BodyTestKit::waitForPass(*body));
    QVERIFY(QFile::exists(file));
}

void TestBinSpectrumC::passDebugLinesInOrder_data()
{
    QTest::addColumn<QString>("pass");
    QTest::addColumn<int>("threads");
    for (const char *pass : {"calibration", "residual", "export"})
        for (int threads : {1, 4})
            QTest::addRow("%s, %d threads", pass, threads) << QString::fromLatin1(pass) << threads;
}

// Each bin of a fluorescence pass writes one line per image while its spectrum is built: on
// any number of threads they come in region order, each row's line before the lines of its
// first bin, as in a walk one bin at a time.
void TestBinSpectrumC::passDebugLinesInOrder()
{
    QFETCH(QString, pass);
    QFETCH(int, threads);
    formWidget<QCheckBox>(*body, "FluoType")->setChecked(true);
    formWidget<QLineEdit>(*body, "HWidth")->setText(QStringLiteral("0"));
    formWidget<QLineEdit>(*body, "VWidth")->setText(QStringLiteral("0"));
    formWidget<ImgDispA>(*body, "dispA")->setSelectedArea(0, 0, 5, 4);
    body->parts().runEngine.setThreadCount(threads);
    QStringList expected;
    for (int y = 0; y < 4; ++y) {
        if (pass == QLatin1String("calibration"))
            expected << QStringLiteral("progress %1").arg(25 * y);
        else if (pass == QLatin1String("residual"))
            expected << QString::number(y);
        else
            expected << QStringLiteral("Save Xafs Spectra : Progress %1").arg(25 * y);
        for (int x = 0; x < 5; ++x) {
            for (int v : {base(x, y), 2 * base(x, y), base(x, y) - 1})
                expected << QStringLiteral("val val0 val/val0 %1 1 %1").arg(v);
        }
    }
    CalibTestKit::DebugCapture capture;
    if (pass == QLatin1String("calibration")) {
        body->execCalibration();
        QTRY_VERIFY(body->parts().calibration.binCount() > 0);
    } else if (pass == QLatin1String("residual")) {
        body->startRA2DAnalysis();
    } else {
        body->saveEachNormalizedXafsSpectrum(dir.filePath(QStringLiteral("order.dat")));
    }
    QVERIFY(waitForPass(*body));
    QStringList got;
    for (const QString &l : capture.lines()) {
        if (!l.startsWith(QLatin1Char('"')))
            got << l;
    }
    QCOMPARE(got, expected);
}

QTEST_MAIN(TestBinSpectrumC)
#include "tst_binspectrumC.moc"
