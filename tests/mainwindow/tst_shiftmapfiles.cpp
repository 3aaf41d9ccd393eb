// Energy-shift map files: the lines written, the Bragg-angle offsets against values worked out
// by hand, the round trip, the standard edge entered in the panel, sizes checked and adopted,
// the analysis panel's maps, and a table of malformed files that never crash and never change
// more than they may.

#include "CalibTestKit.h"

#include "app/Globals.h"
#include "app/LineReader.h"
#include "mainwindow/Body.h"
#include "panels/CalibCtrl.h"
#include "support/MapPixels.h"
#include "support/TestSupport.h"

#include <QLineEdit>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace BodyTestKit;
using namespace CalibTestKit;

namespace {
// The images, the maps and most test files use this size. Width and height differ, so swapped axes
// show up, and pixel (x, y) has index y * 6 + x, up to 23 for the last of the 24.
constexpr int W = 6;
constexpr int H = 4;

// The header of a W x H file up to the separator, with the given spacing and edge texts.
QByteArray header(const QByteArray &spacing = "3.1355316", const QByteArray &edge = "9000", int w = W, int h = H)
{
    return "###Sorbentine::SRBT\n"
           "Record Date             : 26/01/01 00:00:00.000\n"
           "Std Edge Energy [eV]    : "
        + edge
        + "\n"
          "Spacing [nm]            : "
        + spacing
        + "\n"
          "Width [pix]             : "
        + QByteArray::number(w)
        + "\n"
          "Height [pix]            : "
        + QByteArray::number(h)
        + "\n"
          "Bin Half Width [pix]    : 0\n"
          "Bin Half Height [pix]   : 0\n"
          "Area X0                 : 0\n"
          "Area X1                 : "
        + QByteArray::number(w)
        + "\n"
          "Area Y0                 : 0\n"
          "Area Y1                 : "
        + QByteArray::number(h)
        + "\n"
          "Std File Name           : \n"
          "Map Height              : 0\n"
          "##-----------------\n";
}

// W x H offsets, all 0 but the last of each row, 0.00286769 (2 eV at 9000 eV on Si(111)).
QByteArray values(int count = W * H)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        // The space after the last value of a row stays in front of the line end. Splitting the
        // text at spaces therefore puts the line end at the start of the next row's first token,
        // and tokens in the middle of a row can be replaced without joining two lines.
        out += (i % W == W - 1) ? "0.00286769 " : "0 ";
        if (i % W == W - 1)
            out += "\n";
    }
    return out;
}
} // namespace

// initTestCase writes the two images once. Qt Test then calls init and cleanup around each test
// function and each row of its data, so no map, region, edge or entered text passes from one row
// to the next. Only the files in the temporary folder stay.
class TestShiftMapFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void linesWritten();
    void workedBraggValues_data();
    void workedBraggValues();
    void roundTrip();
    void enteredEdgeEnergy_data();
    void enteredEdgeEnergy();
    void fileNames_data();
    void fileNames();
    void sizeAdoptedWithoutImages();
    void missingValuesReportedOnce();
    void valuesWithoutShiftSkipped_data();
    void valuesWithoutShiftSkipped();
    void hugeSizesRefused_data();
    void hugeSizesRefused();
    void tooLongLineRefused_data();
    void tooLongLineRefused();
    void analyzerMaps();
    void malformed_data();
    void malformed();
    void fullDiskKeepsOldMap();

private:
    // The size check at load time depends on this: with images loaded their 6 x 4 is the only size
    // accepted, without images the file's own size can be adopted.
    void loadImages(Body &b);
    // A map over the whole image: value(x, y) at every pixel.
    void fillMap(const std::function<double(int, int)> &value);
    QStringList valueTokens(const QString &file);

    QTemporaryDir dir;
    QStringList stack;
    // Made anew in init. Tests of the behaviour without images make a Body of their own instead,
    // since this one has its size fixed already.
    QScopedPointer<Body> body;
};

void TestShiftMapFiles::initTestCase()
{
    initTestGlobals();
    rejectModalDialogs();
    QVERIFY(dir.isValid());
    // Set before init makes the first Body, so that the windows start with the temporary folder as
    // their data root.
    DataRoot = dir.path();
    for (int k = 0; k < 2; ++k) {
        stack << energyFileName(dir.path(), QStringLiteral("m"), 9000 + k);
        QVERIFY(writeImage(stack.last(), W, H, [](int x, int y) { return 100 + x + y; }));
    }
}

void TestShiftMapFiles::init()
{
    // A new window has no map and no size. The images loaded next give it the size, but still no
    // map, so a test that needs one calls fillMap or loads a file.
    body.reset(new Body(nullptr));
    loadImages(*body);
}

void TestShiftMapFiles::cleanup()
{
    body.reset();
}

void TestShiftMapFiles::loadImages(Body &b)
{
    // The watch is created before the read is started, so that a load that finishes early is still
    // counted. The size is compared only after the wait, because it is known only once the images
    // are in.
    LoadWatch watch(b.parts().stacks.loader(ImageStacks::Stack::I1));
    b.readI1Files(stack, true);
    QVERIFY(watch.waitFor(1));
    QCOMPARE(b.parts().stacks.width(), W);
    QCOMPARE(b.parts().stacks.height(), H);
}

void TestShiftMapFiles::fillMap(const std::function<double(int, int)> &value)
{
    // The calibration region is set to the whole image with half widths of 0, so each setData call
    // below covers one pixel. This overwrites the region a test may have set, so a test that wants
    // another region to be saved has to set it after fillMap.
    body->parts().calibration.region().init(W, H, 0, 0, QRectF(0, 0, W, H), -1, -1);
    body->parts().stacks.shiftMap().resetToRegion(body->parts().calibration.region());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            body->parts().stacks.shiftMap().setData(x, y, 0, 0, value(x, y));
}

QStringList TestShiftMapFiles::valueTokens(const QString &file)
{
    const QStringList lines = fileLines(file);
    const int sep = lines.indexOf(QStringLiteral("##-----------------"));
    QStringList tokens;
    for (int i = sep + 1; i < lines.size(); ++i)
        tokens << lines.at(i).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return sep < 0 ? QStringList() : tokens;
}

void TestShiftMapFiles::linesWritten()
{
    body->parts().calibration.standard().edge = 9000;
    fillMap([](int, int) { return 0.0; });
    // Done after fillMap, which sets the region itself. The rectangle starts at (1, 0) with size 4
    // x 3, so the areas written are X 1 to 5 and Y 0 to 3. The rows of values below are still 6
    // wide and 4 high: the region limits the header's area, not the map saved.
    body->parts().calibration.region().init(W, H, 1, 2, QRectF(1, 0, 4, 3), -1, -1);
    const QString file = dir.filePath(QStringLiteral("lines.emp"));
    body->saveEMap(file);
    const QStringList lines = fileLines(file);
    // 14 lines up to Map Height, one Map Width line for each of the 4 rows, the separator and 4
    // rows of values: 23 lines.
    QCOMPARE(lines.size(), 14 + H + 1 + H);
    QCOMPARE(lines.at(0), QStringLiteral("###Sorbentine::SRBT"));
    // The time of writing changes from run to run, so only its pattern is checked, and the exact
    // comparison below starts at line index 2.
    QVERIFY(QRegularExpression(
                QStringLiteral("^Record Date             : \\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$"))
                .match(lines.at(1))
                .hasMatch());
    // Numbers are written with six significant digits: the spacing 3.1355316 becomes 3.13553. The
    // trailing space after an empty Std File Name belongs to the format.
    const QStringList expected {
        "Std Edge Energy [eV]    : 9000",
        "Spacing [nm]            : 3.13553",
        "Width [pix]             : 6",
        "Height [pix]            : 4",
        "Bin Half Width [pix]    : 1",
        "Bin Half Height [pix]   : 2",
        "Area X0                 : 1",
        "Area X1                 : 5",
        "Area Y0                 : 0",
        "Area Y1                 : 3",
        "Std File Name           : ",
        "Map Height              : 4",
        "Map Width               : 0 6",
        "Map Width               : 1 6",
        "Map Width               : 2 6",
        "Map Width               : 3 6",
        "##-----------------",
    };
    QCOMPARE(lines.mid(2, expected.size()), expected);
    for (int i = 0; i < H; ++i)
        QCOMPARE(lines.at(2 + expected.size() + i), QStringLiteral("0 0 0 0 0 0 "));
}

void TestShiftMapFiles::workedBraggValues_data()
{
    QTest::addColumn<int>("crystal");
    QTest::addColumn<double>("edge");
    QTest::addColumn<double>("shift");
    QTest::addColumn<QString>("written");
    // Δθ = θ(E − v) − θ(E), θ(E) = asin(hc / E / 2d) · 180 / π, worked out apart from the code.
    QTest::newRow("Si(111), +2 eV at 9000") << 0 << 9000.0 << 2.0 << "0.00286769";
    // A negative shift means the higher energy 9001.5 eV, which diffracts at a smaller angle, so
    // the offset is negative.
    QTest::newRow("Si(111), -1.5 eV at 9000") << 0 << 9000.0 << -1.5 << "-0.00214991";
    QTest::newRow("Si(111), +0.25 eV at 9000") << 0 << 9000.0 << 0.25 << "0.00035839";
    // Five times the offset of 2 eV would be 0.0143385. The true value is larger because the angle
    // is not linear in the energy, so a conversion by a constant factor fails this row.
    QTest::newRow("Si(111), +10 eV at 9000") << 0 << 9000.0 << 10.0 << "0.0143515";
    QTest::newRow("Ge(111), +3 eV at 7112") << 3 << 7112.0 << 3.0 << "0.00669518";
    QTest::newRow("no shift") << 0 << 9000.0 << 0.0 << "0";
    // Without a standard θ(0) is −1: the pixel stores θ(−v) + 1, itself −1 + 1 when no angle
    // diffracts −v.
    QTest::newRow("no standard, 2 eV") << 0 << 0.0 << 2.0 << "0";
}

void TestShiftMapFiles::workedBraggValues()
{
    QFETCH(int, crystal);
    QFETCH(double, edge);
    QFETCH(double, shift);
    QFETCH(QString, written);
    // Both the edge and the crystal go into the angle, so they have to be set before the save.
    // They are not needed to fill the map, which holds shifts in eV and is turned into angles only
    // when written.
    body->parts().calibration.standard().edge = edge;
    body->parts().calibCtrl->SelCrystal->setCurrentIndex(crystal);
    // One pixel off the diagonal carries the shift. With x = 2 and y = 1 its index is 1 * 6 + 2 =
    // 8, while swapped axes would put it at 2 * 6 + 1 = 13.
    fillMap([shift](int x, int y) { return x == 2 && y == 1 ? shift : 0.0; });
    const QString file = dir.filePath(QStringLiteral("worked.emp"));
    body->saveEMap(file);
    const QStringList tokens = valueTokens(file);
    QCOMPARE(tokens.size(), W * H);
    for (int i = 0; i < W * H; ++i)
        QCOMPARE(tokens.at(i), i == 1 * W + 2 ? written : QStringLiteral("0"));
}

void TestShiftMapFiles::roundTrip()
{
    body->parts().calibration.standard().edge = 9000;
    // Fractions, both signs and a jump of 20 at x = 3 give shifts from -3.75 to 22.25 eV, and the
    // different slopes in x and y tell the axes apart.
    const auto value = [](int x, int y) { return 0.75 * x - 1.25 * y + (x == 3 ? 20 : 0); };
    fillMap(value);
    body->parts().calibration.region().init(W, H, 0, 1, QRectF(0, 1, 5, 3), -1, -1);
    const QString first = dir.filePath(QStringLiteral("first.emp"));
    body->saveEMap(first);

    // The map and the region are both emptied first, so what is compared below can only come from
    // the file. The images stay loaded, so the file still has to match their size.
    body->clearShiftMap();
    QVERIFY(body->parts().stacks.shiftMap().data == nullptr);
    body->parts().calibration.region().reset();
    body->loadEMap(first);
    const Analyzed2DRes &map = body->parts().stacks.shiftMap();
    QVERIFY(map.data != nullptr);
    // The tolerance comes from the six digits in the file. The largest shift, 22.25 eV, is an
    // offset near 0.032 degrees, rounded to within 5e-8. At about 0.00143 degrees per eV this is
    // an error of some 3.5e-5 eV, below 1e-4.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            QVERIFY2(
                std::abs(mapPixel(map, y * W + x) - value(x, y)) < 1e-4,
                qPrintable(QStringLiteral("(%1, %2): %3").arg(x).arg(y).arg(mapPixel(map, y * W + x), 0, 'g', 10)));
    // The region of the file becomes the calibration region.
    const AnalyzeCond &c = body->parts().calibration.region();
    QCOMPARE(QVector<int>({c.W, c.H, c.bx, c.by, c.x0, c.x1, c.y0, c.y1}), QVector<int>({W, H, 0, 1, 0, 5, 1, 4}));

    const QString second = dir.filePath(QStringLiteral("second.emp"));
    body->saveEMap(second);
    // Saving the loaded map gives the same text, so repeated loading and saving does not let the
    // values drift.
    QCOMPARE(valueTokens(second), valueTokens(first));
    // The ten lines from the edge to Area Y1 are compared. The record date at index 1 is left out
    // because the two files are written at different times.
    QCOMPARE(fileLines(second).mid(2, 10), fileLines(first).mid(2, 10));
}

void TestShiftMapFiles::enteredEdgeEnergy_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<double>("expected");
    // v = g − hc / (2 d sin(Δθ + θ(g))) with Δθ = 0.00286769 as written for 2 eV at 9000 eV.
    QTest::newRow("empty: the file's edge") << "" << 2.0000000766558514;
    // The file stores an angle, so its shift in eV depends on the edge used to read it: the same
    // offset is worth a little more at 9001 eV than at 9000 eV, and less at 8990 eV.
    QTest::newRow("9001 eV entered") << "9001" << 2.000455763478385;
    QTest::newRow("8990 eV entered") << "8990" << 1.9954459885648248;
    QTest::newRow("no number: the file's edge") << "abc" << 2.0000000766558514;
}

void TestShiftMapFiles::enteredEdgeEnergy()
{
    QFETCH(QString, entered);
    QFETCH(double, expected);
    const QString file = dir.filePath(QStringLiteral("entered.emp"));
    QVERIFY(writeTestFile(file, header() + values()));
    // Entered before the load, because the offsets are turned into eV while the file is read and
    // the map keeps only the result.
    body->parts().calibCtrl->setEdgeEV(entered);
    body->loadEMap(file);
    QVERIFY(body->parts().stacks.shiftMap().data != nullptr);
    // The expected values are worked out from the rounded 0.00286769, not from 2 eV, so the
    // tolerance can be far tighter than the 1e-4 used elsewhere. It has to be, as the edges 9000
    // and 9001 differ by only about 0.00046 eV here.
    QVERIFY(nearlyEqual(mapPixel(body->parts().stacks.shiftMap(), W - 1), expected, 1e-12));
    // An offset of 0 is a shift of 0 at whichever edge is used, apart from rounding.
    QVERIFY(std::abs(mapPixel(body->parts().stacks.shiftMap(), 0)) < 1e-9);
}

void TestShiftMapFiles::fileNames_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("written");
    QTest::newRow("no suffix") << "plain"
                               << "plain.emp";
    QTest::newRow("another suffix") << "other.txt"
                                    << "other.txt";
    QTest::newRow("emp") << "map.emp"
                         << "map.emp";
}

void TestShiftMapFiles::fileNames()
{
    QFETCH(QString, given);
    QFETCH(QString, written);
    // No map has been filled here, and the save still writes a file with its header. Only a name
    // without a suffix gets .emp added; a foreign suffix is kept.
    body->saveEMap(dir.filePath(given));
    QVERIFY(QFile::exists(dir.filePath(written)));
    QCOMPARE(fileLines(dir.filePath(written)).value(0), QStringLiteral("###Sorbentine::SRBT"));
}

void TestShiftMapFiles::sizeAdoptedWithoutImages()
{
    const QString square = dir.filePath(QStringLiteral("w3h2.emp"));
    QVERIFY(writeTestFile(square, header("3.1355316", "9000", 3, 2) + "0 0 0\n0 0 0.00286769\n"));
    Body fresh(nullptr);
    // -1 stands for a size not known yet, the state in which a map file may set it.
    QCOMPARE(fresh.parts().stacks.width(), -1);
    fresh.loadEMap(square);
    QCOMPARE(fresh.parts().stacks.width(), 3);
    QCOMPARE(fresh.parts().stacks.height(), 2);
    QCOMPARE(fresh.parts().stacks.shiftMap().cond.W, 3);
    QVERIFY(std::abs(mapPixel(fresh.parts().stacks.shiftMap(), 5) - 2.0) < 1e-4);

    // A size no image can have is not adopted.
    const QString huge = dir.filePath(QStringLiteral("huge.emp"));
    // 1048576 in each direction is 2^40 pixels. The header is otherwise well formed, so the size
    // alone is the reason to refuse it.
    QVERIFY(writeTestFile(huge, header("3.1355316", "9000", 1 << 20, 1 << 20)));
    Body unsized(nullptr);
    unsized.loadEMap(huge);
    QCOMPARE(unsized.parts().stacks.width(), -1);
    QCOMPARE(unsized.parts().stacks.height(), -1);
    QVERIFY(unsized.parts().stacks.shiftMap().data == nullptr);

    // Against loaded images of another size the file is refused and the map stays.
    fillMap([](int, int) { return 7.0; });
    // The file that the window without images accepted above is refused here, since 3 x 2 does not
    // match the 6 x 4 of the images. The 7.0 is a mark that no file in this test could produce.
    body->loadEMap(square);
    QCOMPARE(body->parts().stacks.shiftMap().cond.W, W);
    QCOMPARE(mapPixel(body->parts().stacks.shiftMap(), 0), 7.0);
}

namespace {
// Kept outside the class because a Qt message handler is a plain function and cannot reach the
// members of the test.
QStringList runOutMessages;
void collectRunOut(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    // Other messages are dropped while this handler is installed, so it is kept in place only for
    // the one load.
    if (msg.contains(QLatin1String("run out")))
        runOutMessages << msg;
}
} // namespace

void TestShiftMapFiles::missingValuesReportedOnce()
{
    // Two values of 24: the rest read as an offset of 0 (a shift of 0), reported in one line.
    const QString file = dir.filePath(QStringLiteral("short.emp"));
    QVERIFY(writeTestFile(file, header() + "0.00286769 0.00286769\n"));
    runOutMessages.clear();
    const QtMessageHandler old = qInstallMessageHandler(collectRunOut);
    body->loadEMap(file);
    // Restored before the first check, since a failing check returns at once and would leave the
    // handler installed for the tests that follow.
    qInstallMessageHandler(old);
    // Comparing the whole list also checks the count: one line for each missing value would give
    // 22 entries.
    QCOMPARE(runOutMessages, QStringList {QStringLiteral("run out! 22 values missing : %1").arg(file)});
    const Analyzed2DRes &map = body->parts().stacks.shiftMap();
    QVERIFY(std::abs(mapPixel(map, 0) - 2.0) < 1e-4 && std::abs(mapPixel(map, 1) - 2.0) < 1e-4);
    for (int i = 2; i < W * H; ++i)
        QVERIFY(std::abs(mapPixel(map, i)) < 1e-9);
    QVERIFY(std::abs(map.dataMax - 2.0) < 1e-4);
    // Pixels 2 to 23 hold the same lowest value. It is compared with a pixel rather than with 0,
    // as the conversion from angle to eV may leave a rounding rest. The position (2, 0) checked
    // next shows that the first of equal values is the one kept.
    QCOMPARE(map.dataMin, mapPixel(map, 2));
    QCOMPARE(map.minX, 2);
    QCOMPARE(map.minY, 0);
}

void TestShiftMapFiles::valuesWithoutShiftSkipped_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("nan") << QByteArray("nan");
    QTest::newRow("inf") << QByteArray("inf");
    QTest::newRow("-inf") << QByteArray("-inf");
    QTest::newRow("1e308: an angle beyond the double range in radians") << QByteArray("1e308");
    QTest::newRow("1e400: beyond the double range") << QByteArray("1e400");
}
void TestShiftMapFiles::valuesWithoutShiftSkipped()
{
    // Pixels 7 and 20 (data lines 2 and 4, file lines 17 and 19) hold a value that gives no
    // shift: they read as an offset of 0, one line names the file and the first, and the map
    // written again holds numbers only.
    QFETCH(QByteArray, value);
    // Tokens and pixels have the same index here. 7 and 20 are the second and third value of their
    // rows, so neither token carries a line end, and replacing them leaves the line numbers as
    // they were.
    QList<QByteArray> tokens = values().split(' ');
    tokens[7] = value;
    tokens[20] = value;
    const QString file = dir.filePath(QStringLiteral("notfinite.emp"));
    QVERIFY(writeTestFile(file, header() + tokens.join(' ')));
    // Announced before the load, since Qt Test matches messages as they arrive. It also fails the
    // test when the message never comes, so this line is a check as well.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Skipped 2 value(s) that give no finite energy shift, "
                                                               "read as an offset of 0, the first on line 17 of %1")
                                                    .arg(file)));
    EMPHeader hd;
    // loadMap is called directly instead of loadEMap because it hands back the header, whose valid
    // flag tells whether the file was accepted.
    body->loadMap(file, body->parts().stacks.shiftMap(), hd);
    QVERIFY(hd.valid);
    const Analyzed2DRes &map = body->parts().stacks.shiftMap();
    for (int i = 0; i < W * H; ++i) {
        // 2 eV at the end of each row (0.00286769 at 9000 eV on Si(111)), 0 elsewhere.
        const double expected = (i % W == W - 1) ? 2.0 : 0.0;
        QVERIFY2(std::abs(mapPixel(map, i) - expected) < 1e-4, qPrintable(QString::number(i)));
    }
    // The extremes are checked apart from the pixels: one nan or infinity taken into them would
    // spoil the range even if the pixel itself were replaced by 0.
    QVERIFY(std::abs(map.dataMax - 2.0) < 1e-4);
    QVERIFY(std::abs(map.dataMin) < 1e-9);

    // With an edge of 0 even a shift of 2 eV is written as 0, as the last row of workedBraggValues
    // shows, and the check of the written numbers would prove little.
    body->parts().calibration.standard().edge = 9000;
    const QString again = dir.filePath(QStringLiteral("again.emp"));
    body->saveEMap(again);
    const QStringList written = valueTokens(again);
    QCOMPARE(written.size(), W * H);
    for (const QString &t : written) {
        bool ok = false;
        QVERIFY2(std::isfinite(t.toDouble(&ok)) && ok, qPrintable(t));
    }
}

void TestShiftMapFiles::hugeSizesRefused_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::newRow("16384 x 16384") << 16384 << 16384;
    // Just one column over the limit of 8192 x 8192, while the row before has four times as many
    // pixels as allowed.
    QTest::newRow("8193 x 8192") << 8193 << 8192;
}
void TestShiftMapFiles::hugeSizesRefused()
{
    // Without images a declared size above 8192 x 8192 is refused before anything is allocated.
    QFETCH(int, w);
    QFETCH(int, h);
    const QString file = dir.filePath(QStringLiteral("large.emp"));
    QVERIFY(writeTestFile(file, header("3.1355316", "9000", w, h)));
    Body unsized(nullptr);
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression(QStringLiteral("^Energy map size %1 x %2 is larger than 8192 x 8192 "
                                                           "and no image fixes the size, file refused : .*large\\.emp$")
                                                .arg(w)
                                                .arg(h)));
    EMPHeader hd;
    unsized.loadMap(file, unsized.parts().stacks.shiftMap(), hd);
    // The header comes back as not valid, and the window keeps its unknown size, so a later file
    // of a fitting size can still be adopted.
    QVERIFY(!hd.valid);
    QCOMPARE(unsized.parts().stacks.width(), -1);
    QVERIFY(unsized.parts().stacks.shiftMap().data == nullptr);
}

void TestShiftMapFiles::tooLongLineRefused_data()
{
    QTest::addColumn<bool>("inHeader");
    QTest::newRow("in the header") << true;
    QTest::newRow("among the values") << false;
}
void TestShiftMapFiles::tooLongLineRefused()
{
    QFETCH(bool, inHeader);
    const QString file = dir.filePath(QStringLiteral("longline.emp"));
    // In the first case the header stops before Area X0, with edge, spacing, width and height
    // already given. In the second the header and one row of six values are complete, so the
    // reader has accepted the header by the time it meets the long line.
    const QByteArray head = inHeader ? header().left(header().indexOf("Area X0")) : header() + values(W);
    // One character over the limit, the shortest line that has to be refused.
    QVERIFY(writeLongLineFile(file, head, maxLineLength + 1));
    fillMap([](int, int) { return 7.0; });
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Invalid Energy Map Data File"));
    EMPHeader hd;
    body->loadMap(file, body->parts().stacks.shiftMap(), hd);
    QVERIFY(!hd.valid);
    // The map is as it was; without images the size is not adopted either.
    QCOMPARE(mapPixels(body->parts().stacks.shiftMap()), QVector<double>(W * H, 7.0));
    // Both files declare a size of 6 x 4 before the long line, so this shows that the size is
    // taken over only once the whole file has been read.
    Body unsized(nullptr);
    unsized.loadEMap(file);
    QCOMPARE(unsized.parts().stacks.width(), -1);
    QVERIFY(unsized.parts().stacks.shiftMap().data == nullptr);
}

void TestShiftMapFiles::analyzerMaps()
{
    const QString file = dir.filePath(QStringLiteral("forAnalyzer.emp"));
    QVERIFY(writeTestFile(file, header() + values()));
    EMPHeader h;
    // The panel asks for the file through a signal, and the window fills the map and the header
    // passed by reference. This needs a direct connection: the results are checked on the next
    // line, with no event loop run in between.
    emit body->parts().analyzer->loadMap(file, body->parts().analyzer->eShiftMap1, h);
    QVERIFY(h.valid);
    QCOMPARE(h.W, W);
    QCOMPARE(h.spacing, 3.1355316);
    QCOMPARE(h.stdEdgeEnergy, 9000.0);
    QVERIFY(std::abs(mapPixel(body->parts().analyzer->eShiftMap1, W - 1) - 2.0) < 1e-4);
    // The main window's map is untouched, its calibration region now the file's.
    QVERIFY(body->parts().stacks.shiftMap().data == nullptr);
    // The region was not set in this test, so these values can only come from the file's Area X1
    // and Area Y1.
    QCOMPARE(body->parts().calibration.region().x1, W);
    QCOMPARE(body->parts().calibration.region().y1, H);
}

// A write that fails part way (no room beyond 64 bytes) leaves the old file, is named, and the
// end of the write is not logged; with room the same write ends with its end logged.
void TestShiftMapFiles::fullDiskKeepsOldMap()
{
    body->parts().calibration.standard().edge = 9000;
    fillMap([](int x, int) { return 0.5 * x; });
    const QString file = dir.filePath(QStringLiteral("full.emp"));
    // A short text unlike a map file, so an old file that was emptied, cut or partly overwritten
    // can be told from one left alone.
    QVERIFY(writeTestFile(file, "GOOD"));
    {
        CapturedMessages messages;
        {
            // The first line takes 20 bytes and the record date 48, so the text passes 64 bytes
            // within its second line. The inner block ends the limit before the file is read back
            // and before the second save.
            FileSizeLimit limit(64);
            body->saveEMap(file);
        }
        QCOMPARE(readTestFile(file), QByteArray("GOOD"));
        QCOMPARE(messages.startingWith(QStringLiteral("Can't write ") + file + QStringLiteral(": ")).size(), 1);
        QCOMPARE(messages.lines().filter(QStringLiteral("EMap Write Start : ")).size(), 1);
        QVERIFY(messages.lines().filter(QStringLiteral("EMap Write End")).isEmpty());
    }
    // A new capture, made after the first has gone out of scope, so messages of the failed write
    // cannot count for the one that succeeds.
    CapturedMessages messages;
    body->saveEMap(file);
    QVERIFY(readTestFile(file).startsWith("###Sorbentine::SRBT\n"));
    QCOMPARE(valueTokens(file).size(), W * H);
    const QStringList lines = messages.lines();
    QVERIFY(messages.startingWith(QStringLiteral("Can't write")).isEmpty());
    QCOMPARE(lines.filter(QStringLiteral("EMap Write End   : ")).size(), 1);
    QVERIFY(lines.indexOf(lines.filter(QStringLiteral("EMap Write Start : ")).value(0))
            < lines.indexOf(lines.filter(QStringLiteral("EMap Write End   : ")).value(0)));
}

void TestShiftMapFiles::malformed_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("valid");
    // Pixels read as 2 eV (the last of a row) or else 0; empty when the map must stay.
    QTest::addColumn<QVector<double>>("shifts");
    // The shifts of values(): 2 eV at indices 5, 11, 17 and 23.
    QVector<double> read(W * H, 0.0);
    for (int y = 0; y < H; ++y)
        read[y * W + W - 1] = 2.0;
    QVector<double> firstRowOnly(W * H, 0.0);
    firstRowOnly[W - 1] = 2.0;

    QTest::newRow("well formed") << header() + values() << true << read;
    // mid(20) removes the first line with its line end. The shorter mark is accepted too, with
    // other text after it on the line.
    QTest::newRow("short magic") << "###SRBT old\n" + header().mid(20) + values() << true << read;
    QTest::newRow("empty file") << QByteArray() << false << QVector<double>();
    QTest::newRow("wrong magic") << "##Sorbentine\n" + header().mid(20) + values() << false << QVector<double>();
    // 200 bytes end inside the Bin Half Width key, after edge, spacing, width and height. Knowing
    // these is not enough: the separator has to be reached.
    QTest::newRow("truncated header") << header().left(200) << false << QVector<double>();
    QTest::newRow("no separator") << header().replace("##-----------------\n", "") + values() << false
                                  << QVector<double>();
    QTest::newRow("spacing key missing") << header().replace("Spacing [nm]            : 3.1355316\n", "") + values()
                                         << false << QVector<double>();
    // The key is matched with its padding, so the same words without the spaces count as a missing
    // width.
    QTest::newRow("width key not padded")
        << header().replace("Width [pix]             :", "Width [pix]:") + values() << false << QVector<double>();
    QTest::newRow("spacing 0") << header("0") + values() << false << QVector<double>();
    QTest::newRow("spacing not a number") << header("abc") + values() << false << QVector<double>();
    QTest::newRow("spacing empty") << header("") + values() << false << QVector<double>();
    QTest::newRow("edge not finite") << header("3.1355316", "nan") + values() << false << QVector<double>();
    // So small a spacing puts even an offset of 0 some 1e302 eV away: no value can be read.
    QTest::newRow("spacing without a finite shift") << header("1e-300") + values() << false << QVector<double>();
    QTest::newRow("wrong size") << header("3.1355316", "9000", W + 1, H) + values() << false << QVector<double>();
    // Each number fits in an int, but their product 4e18 does not, so a pixel count worked out in
    // int would overflow.
    QTest::newRow("huge size") << header("3.1355316", "9000", 2000000000, 2000000000) << false << QVector<double>();
    // -6 times -4 is 24, the right number of pixels, so a check of the product alone would let
    // this through.
    QTest::newRow("negative size") << header("3.1355316", "9000", -W, -H) << false << QVector<double>();
    // Missing values read as an offset of 0, a shift of 0; so do words that are no numbers.
    QTest::newRow("too few values") << header() + values(W) << true << firstRowOnly;
    QTest::newRow("no values") << header() << true << QVector<double>(W * H, 0.0);
    // A word takes up the place of one value, so the values after it keep their pixels.
    QTest::newRow("not numbers") << header() + values().replace("0.00286769", "x.y") << true
                                 << QVector<double>(W * H, 0.0);
    QTest::newRow("not finite") << header() + values().replace("0.00286769", "-nan") << true
                                << QVector<double>(W * H, 0.0);
    // The values do not depend on the bin sizes, so the map is read as usual. The step of the
    // region does, and malformed checks that it stays positive.
    QTest::newRow("negative bin half sizes")
        << header().replace("Bin Half Width [pix]    : 0", "Bin Half Width [pix]    : -3") + values() << true << read;
    // A header of bytes that are no UTF-8 and NUL characters (a file the fuzzer made): the
    // reader's look ahead and its lines end at the end of the text, where QTextStream::atEnd()
    // stays false after pos(); no values follow the separator's line.
    const QByteArray undecodable(
        "###Sorbentine::SRBT\n"
        "Record Date       d Date             : 25/01/01 00:00:00.000\n"
        "Std Edge Energy [eV]    : 9000\n"
        "Spacing [nm]            : 3.13553\n"
        "Width [pix]             : 6\n"
        "Height [pix]            : 4\n"
        "Bin Half Width [pix]    : "
        "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY\xa7\xa6\xa6\xa6\xa6\xcf\xf5\xb8"
        "in Half Height [pix]   : 0\n"
        "Area X0                 \x92 0\n"
        "Area X1                 : 8\n"
        "Area\x1d\xe0\xa6\xcf\xdb                :File Name           : \"std file.dat\"\n"
        "MapHhg ie t             : 0\n"
        "##-----------------\xb3"
        "0 0 0 0 0 0 0 0.00286769 \xff\xff\xff\xff\xff\xff\xff\xff "
        "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00-----------------\n"
        "\n",
        603);
    // The length of 603 is given because the text holds NUL characters, and the array would
    // otherwise end at the first. Edge, spacing, width and height are readable, which is enough
    // for a valid header although several area keys are damaged.
    QTest::newRow("undecodable header") << undecodable << true << QVector<double>(W * H, 0.0);
    // The largest int as the area's end: a loop that counts up to it in steps would overflow
    // before it ends, unless the area is held to the map.
    QTest::newRow("huge region") << header().replace("Area X1                 : 6",
                                                     "Area X1                 : 2147483647")
            + values() << true << read;
}

void TestShiftMapFiles::malformed()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, valid);
    QFETCH(QVector<double>, shifts);
    const QString file = dir.filePath(QStringLiteral("malformed.emp"));
    QVERIFY(writeTestFile(file, content));
    // 7.0 differs from both shifts the files can give, 0 and 2, so a pixel that was wrongly left
    // alone, or wrongly written, is seen.
    fillMap([](int, int) { return 7.0; });
    // A copy taken before the load, as the loader may change the region in place.
    const AnalyzeCond before = body->parts().calibration.region();

    EMPHeader h;
    body->loadMap(file, body->parts().stacks.shiftMap(), h);
    QCOMPARE(h.valid, valid);
    QCOMPARE(body->parts().stacks.width(), W);
    QCOMPARE(body->parts().stacks.height(), H);
    const Analyzed2DRes &map = body->parts().stacks.shiftMap();
    QVERIFY(map.data != nullptr);
    // An empty list stands for a refused file: the map has to hold 7.0 throughout, so a load that
    // fails part way must not leave some pixels written, and the region has to stay as well.
    if (shifts.isEmpty()) {
        QCOMPARE(mapPixels(map), QVector<double>(W * H, 7.0));
        QCOMPARE(body->parts().calibration.region().x1, before.x1);
        return;
    }
    for (int i = 0; i < W * H; ++i)
        QVERIFY2(std::abs(mapPixel(map, i) - shifts.at(i)) < 1e-4,
                 qPrintable(QStringLiteral("%1: %2").arg(i).arg(mapPixel(map, i))));
    // Whatever region the file declares, the walks over the map end.
    body->normalizeEShift();
    // A walk over the region advances by dx and dy, so a step of 0 or less would never reach the
    // end.
    QVERIFY(body->parts().calibration.region().dx > 0 && body->parts().calibration.region().dy > 0);
}

QTEST_MAIN(TestShiftMapFiles)
#include "tst_shiftmapfiles.moc"
