// Image and map export of the main window: the 16-bit TIFF of the current result map (fixed
// and own scale, as analysed and full size) read back with libtiff, the four text layouts byte
// for byte, the file names, the reference-map pictures, flat and dark images, failed writes
// (also part way, which leave the old files), the save panel and its batch commands.

#include "BodyTestKit.h"
#include "support/BodyForm.h"

#include "app/Globals.h"
#include "app/Startup.h"
#include "mainwindow/Body.h"
#include "panels/Analyzer.h"
#include "panels/LCFReference.h"
#include "panels/SaveDataCfg.h"
#include "support/AnalyzerFixture.h"
#include "support/TestSupport.h"
#include "widgets/ColorBar.h"
#include "widgets/ImgDispA.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <tiffio.h>

#include <cmath>
#include <limits>

using namespace BodyTestKit;

namespace {
constexpr int W = 6;
constexpr int H = 4;

// The -1 defaults stay when the file can't be opened, so the size checks of a test fail instead of
// comparing stale numbers.
struct TiffImage
{
    int width = -1;
    int height = -1;
    int bits = -1;
    int samples = -1;
    QVector<int> values;
};

// The file as libtiff itself reads it: its size and format tags and every sample.
TiffImage readTiff(const QString &file)
{
    TiffImage t;
    TIFF *tif = TIFFOpen(QFile::encodeName(file).constData(), "r");
    if (!tif)
        return t;
    uint32_t w = 0, h = 0;
    uint16_t bps = 0, spp = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    // A TIFF may leave these two tags out; the Defaulted call then fills in the format's default
    // of 1, where the plain one would leave 0.
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    t.width = int(w), t.height = int(h), t.bits = bps, t.samples = spp;
    // The row buffer holds exactly one scanline of 16-bit grey samples, and another format could
    // overrun it. Such a file is reported by its bits and samples, with no values.
    if (bps == 16 && spp == 1) {
        QVector<uint16_t> row {QVector<uint16_t>(int(w))};
        for (uint32_t y = 0; y < h; ++y) {
            // A scanline that can't be read ends the loop, so the list comes out too short and the
            // comparison with the expected values fails.
            if (TIFFReadScanline(tif, row.data(), y, 0) < 0)
                break;
            for (uint16_t v : row)
                t.values.append(v);
        }
    }
    TIFFClose(tif);
    return t;
}

// A missing file and an empty one both give an empty array, so a caller that compares two files
// has to check first that one of them holds something.
QByteArray fileBytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fills the map over a region of blocks, one value per block in scan order.
void fillMap(Analyzed2DRes *map, const AnalyzeCond &region, const QVector<double> &blockValues)
{
    // The map takes its block layout from the region before values are put in.
    map->resetToRegion(region);
    // The walk moves a copy, so the caller's region stays as it was.
    AnalyzeCond c = region;
    c.begin();
    int i = 0;
    // begin stands on the first block already, so it is written before next moves on. The value
    // call gives 0 past the end of the list, so a short list fills the remaining blocks with 0.
    do
        map->setData(c.cx, c.cy, c.bx, c.by, blockValues.value(i++));
    while (c.next());
}

// 6 x 4 image, blocks of 3 x 1 (half sizes 1 and 0) over the top three rows: 2 x 3 blocks
// centred at x 1 and 4, y 0, 1 and 2; row 3 lies outside.
AnalyzeCond blocksRegion()
{
    AnalyzeCond ac;
    // A half size b makes a block of 2 * b + 1 pixels: 1 gives 3 across and 0 gives 1 down, so the
    // 6 x 3 pixels of the rectangle split into 2 x 3 blocks.
    ac.init(W, H, 1, 0, QRectF(0, 0, W, 3), -1, -1);
    return ac;
}

// Every pixel of the full-size picture from the six block values; 'out' outside the region.
QVector<int> fullFromBlocks(const QVector<int> &blocks, int out)
{
    QVector<int> v;
    // Integer division finds the block of a pixel: (4, 1) gives 1 * 2 + 4 / 3 = 3, the fourth
    // value.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            v.append(y < 3 ? blocks.at(y * 2 + x / 3) : out);
    return v;
}
} // namespace

// A test or data row gets a new main window from init, so settings don't carry over. The folder is
// shared by the whole run, so files stay in it unless a test removes them.
class TestExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tiffQuantisation_data();
    void tiffQuantisation();
    void tiffValuesWithoutNumber();
    void textLayouts_data();
    void textLayouts();
    void saveDataDefaultsAndNames_data();
    void saveDataDefaultsAndNames();
    void noMapNoFiles();
    void colourScaleOfTheSavedMap();
    void viewPictureAndColourScale();
    void allReferenceImages();
    void flatAndDark();
    void failedWritesAreNamed();
    void fullDiskKeepsOldFiles_data();
    void fullDiskKeepsOldFiles();
    void panelDefaultsAndSetters();
    void panelJapaneseAndGrab();
    void batchCommands_data();
    void batchCommands();
    void batchExports_data();
    void batchExports();

private:
    // Looked up at each call, as the window and its maps are replaced between tests.
    Analyzed2DRes *currentMap() { return body->parts().analyzer->currentMap(); }

    QTemporaryDir dir;
    QStringList i1Files;
    // The working directory at the start, which cleanup restores because two tests change it.
    QString previousDir;
    QScopedPointer<Body> body;
};

void TestExport::initTestCase()
{
    initTestGlobals();
    rejectModalDialogs();
    QVERIFY(dir.isValid());
    DataRoot = dir.path();
    for (int k = 0; k < 3; ++k) {
        i1Files << energyFileName(dir.path(), QStringLiteral("s"), 9000 + 10 * k);
        // No two pixels of the three images are alike in place and value: pixel (3, 2) of the
        // second is 10 + 3 + 12 + 100 = 125. A picture cut at the wrong place would therefore
        // show.
        QVERIFY(writeImage(i1Files.last(), W, H, [k](int x, int y) { return 10 + x + W * y + 100 * k; }));
    }
    previousDir = QDir::currentPath();
}

void TestExport::init()
{
    body.reset(new Body(nullptr));
    // The sum-up mode's map is current whatever the reference rows show.
    body->parts().analyzer->SelSumUp->setChecked(true);
    // The tests fill currentMap() and then export; this makes sure that both mean the sum-up map.
    QCOMPARE(currentMap(), &body->parts().analyzer->sumUpMap);
}

void TestExport::cleanup()
{
    // The old window goes before init builds the next, so two main windows never exist side by
    // side.
    body.reset();
    // QtTest calls cleanup after a failed test as well, so a test that stops early does not leave
    // its working directory to the next.
    QDir::setCurrent(previousDir);
}

void TestExport::tiffQuantisation_data()
{
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<QString>("lo");
    QTest::addColumn<QString>("hi");
    QTest::addColumn<bool>("asAnalyzed");
    QTest::addColumn<QVector<double>>("blocks");
    QTest::addColumn<QVector<int>>("expected");

    // Scale [0, 1]: 0.25, 0.5, 0.75 of 65535 truncated, below and above clamped.
    const QVector<double> fixedValues {0.25, 0.5, 0.75, -1, 2, 1};
    const QVector<int> fixedExpected {16383, 32767, 49151, 0, 65535, 65535};
    QTest::newRow("fixed, as analysed") << true << "0"
                                        << "1" << true << fixedValues << fixedExpected;
    // At full size the fourth image row belongs to no block and is expected as 0.
    QTest::newRow("fixed, full size") << true << "0"
                                      << "1" << false << fixedValues << fullFromBlocks(fixedExpected, 0);
    // Own range 1 to 9: eighths of 65535, truncated; outside pixels (0) below 1 give 0.
    const QVector<double> ownValues {1, 2, 3, 5, 7, 9};
    const QVector<int> ownExpected {0, 8191, 16383, 32767, 49151, 65535};
    // The fields hold 0 and 1 but the fixed scale is off. If they were used, every value here
    // would be clamped to 65535.
    QTest::newRow("own range, as analysed") << false << "0"
                                            << "1" << true << ownValues << ownExpected;
    QTest::newRow("own range, full size") << false << "0"
                                          << "1" << false << ownValues << fullFromBlocks(ownExpected, 0);
    // A uniform map without a fixed scale has no width to scale by.
    QTest::newRow("uniform map") << false << "0"
                                 << "10" << true << QVector<double>(6, 4.0) << QVector<int>(6, 0);
    // Equal ends give 0 for every value, also for those below and above 3.
    QTest::newRow("fixed scale of no width") << true << "3"
                                             << "3" << true << fixedValues << QVector<int>(6, 0);
}

void TestExport::tiffQuantisation()
{
    QFETCH(bool, fixed);
    QFETCH(QString, lo);
    QFETCH(QString, hi);
    QFETCH(bool, asAnalyzed);
    QFETCH(QVector<double>, blocks);
    QFETCH(QVector<int>, expected);

    fillMap(currentMap(), blocksRegion(), blocks);
    SaveDataCfg *cfg = body->parts().saveDataCfg;
    cfg->setSaveTiffScaleFixed(fixed);
    cfg->TiffScaleMin->setText(lo);
    cfg->TiffScaleMax->setText(hi);
    cfg->setSaveTiffAsAnalyzed(asAnalyzed);
    // The number becomes part of the file name, so q.tif with 3 is written as q-3.tif.
    body->saveDataAsTiff(dir.filePath(QStringLiteral("q.tif")), 3);

    const TiffImage t = readTiff(dir.filePath(QStringLiteral("q-3.tif")));
    // As analysed, the picture has a pixel a block, 2 x 3; at full size it has the 6 x 4 pixels of
    // the image.
    QCOMPARE(t.width, asAnalyzed ? 2 : W);
    QCOMPARE(t.height, asAnalyzed ? 3 : H);
    QCOMPARE(t.bits, 16);
    QCOMPARE(t.samples, 1);
    QCOMPARE(t.values, expected);
}

void TestExport::tiffValuesWithoutNumber()
{
    const double inf = std::numeric_limits<double>::infinity();
    // All three values that are no finite number become 0. Positive infinity must not be clamped
    // to 65535 as an ordinary value above the scale is.
    fillMap(currentMap(), blocksRegion(), {std::nan(""), inf, -inf, 0.5, 0.5, 0.5});
    // The lower end keeps its default of 0, so the scale is 0 to 1 and 0.5 gives 32767.
    body->parts().saveDataCfg->TiffScaleMax->setText(QStringLiteral("1"));
    body->saveDataAsTiff(dir.filePath(QStringLiteral("nan.tif")), 0);
    QCOMPARE(readTiff(dir.filePath(QStringLiteral("nan-0.tif"))).values, (QVector<int> {0, 0, 0, 32767, 32767, 32767}));
}

void TestExport::textLayouts_data()
{
    QTest::addColumn<bool>("comma");
    QTest::addColumn<bool>("xyz");
    QTest::addColumn<QByteArray>("expected");
    // Numbers are expected with six significant digits, in exponent form where they are very large
    // or small: 123456789 is written as 1.23457e+08 and 1e-7 as 1e-07.
    QTest::newRow("x,y,v") << true << true
                           << QByteArray("0,0,1.5\n1,0,-2\n2,0,1e-07\n0,1,1.23457e+08\n1,1,0\n2,1,0.1\n");
    QTest::newRow("x y v") << false << true
                           << QByteArray("0 0 1.5\n1 0 -2\n2 0 1e-07\n0 1 1.23457e+08\n1 1 0\n2 1 0.1\n");
    // The row layouts begin with an empty line, which belongs to the expected bytes, and then have
    // one line for each y without any coordinates.
    QTest::newRow("v,v,v rows") << true << false << QByteArray("\n1.5,-2,1e-07\n1.23457e+08,0,0.1\n");
    QTest::newRow("v v v rows") << false << false << QByteArray("\n1.5 -2 1e-07\n1.23457e+08 0 0.1\n");
}

void TestExport::textLayouts()
{
    QFETCH(bool, comma);
    QFETCH(bool, xyz);
    QFETCH(QByteArray, expected);

    AnalyzeCond ac;
    // Half sizes of 0 make one-pixel blocks, so the x and y in the file are plain pixel
    // coordinates, 0 to 2 and 0 to 1.
    ac.init(W, H, 0, 0, QRectF(0, 0, 3, 2), -1, -1);
    fillMap(currentMap(), ac, {1.5, -2, 1e-7, 123456789, 0, 0.1});
    SaveDataCfg *cfg = body->parts().saveDataCfg;
    cfg->setSaveAsText();
    (comma ? cfg->DataCommaSeparated : cfg->DataSpaceSeparated)->setChecked(true);
    (xyz ? cfg->DataXYVal : cfg->DataValValVal)->setChecked(true);
    // No reference row is shown, so the number in the name is 0.
    body->saveData(dir.filePath(QStringLiteral("t.dat")));
    QCOMPARE(fileBytes(dir.filePath(QStringLiteral("t-0.dat"))), expected);
    // A text export comes without a picture of the colour scale.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("t-0-cBar.dat"))));
}

void TestExport::saveDataDefaultsAndNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("shownRow");
    QTest::addColumn<QString>("tiff");
    QTest::addColumn<QString>("colourScale");
    QTest::newRow("suffix tif") << "a/m.tif" << -1 << "a/m-0.tif"
                                << "a/m-0-cBar.tif";
    // Without a suffix, both the map and the colour scale get tif.
    QTest::newRow("no suffix") << "a/m" << -1 << "a/m-0.tif"
                               << "a/m-0-cBar.tif";
    // The map is written as a TIFF whatever suffix was chosen; the colour scale keeps the chosen
    // one and is a PNG here.
    QTest::newRow("other suffix") << "a/m.png" << -1 << "a/m-0.tif"
                                  << "a/m-0-cBar.png";
    // Only the part after the last dot counts as the suffix, so m.v2 stays whole and the number
    // goes behind it.
    QTest::newRow("two dots") << "a/m.v2.tif" << -1 << "a/m.v2-0.tif"
                              << "a/m.v2-0-cBar.tif";
    // The index of the shown row, counted from 0, takes the place of the 0 in both names.
    QTest::newRow("third row shown") << "a/m.tif" << 2 << "a/m-2.tif"
                                     << "a/m-2-cBar.tif";
}

void TestExport::saveDataDefaultsAndNames()
{
    QFETCH(QString, chosen);
    QFETCH(int, shownRow);
    QFETCH(QString, tiff);
    QFETCH(QString, colourScale);

    // Made anew for each row, since the end of the test removes the folder.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a")));
    if (shownRow >= 0)
        body->parts().analyzer->refs.at(shownRow)->Show->setChecked(true);
    // Values 0 to 12.5 against the default fixed scale 0 to 10: 2.5 is a quarter of it.
    fillMap(currentMap(), blocksRegion(), {0, 2.5, 5, 7.5, 10, 12.5});
    body->saveData(dir.filePath(chosen));

    const TiffImage t = readTiff(dir.filePath(tiff));
    QCOMPARE(t.width, 2);
    QCOMPARE(t.height, 3);
    // 2.5 of 10 gives 16383.75, cut to 16383; 12.5 lies above the scale and is clamped to the same
    // 65535 as 10.
    QCOMPARE(t.values, (QVector<int> {0, 16383, 32767, 49151, 65535, 65535}));
    if (!colourScale.isEmpty()) {
        // A file that is missing or can't be read gives a null image of size 0 x 0, so this one
        // check covers existence, format and size.
        const QImage bar(dir.filePath(colourScale));
        QCOMPARE(bar.size(), QSize(20, 600));
    }
    // No picture format is named without a suffix: no file at all, not even one ending in '.'.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("a/m-0-cBar."))));
    // Several rows expect the same names, such as a/m-0.tif; a file left over from one row would
    // let the next pass without writing.
    QDir(dir.filePath(QStringLiteral("a"))).removeRecursively();
}

void TestExport::noMapNoFiles()
{
    // A map reset to no region holds no data: neither export writes a file.
    currentMap()->clear();
    body->saveDataAsTiff(dir.filePath(QStringLiteral("none.tif")), 0);
    body->parts().saveDataCfg->setSaveAsText();
    body->saveData(dir.filePath(QStringLiteral("none.dat")));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("none-0.tif"))));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("none-0.dat"))));
}

// The colour scale saved with a map is the picture the bar settles on for that map, whatever it
// showed when the save came: the same map gives the same bytes.
void TestExport::colourScaleOfTheSavedMap()
{
    // The bar takes its range when the view is painted, so the window has to be on screen first.
    body->show();
    QVERIFY(QTest::qWaitForWindowExposed(body.data()));
    body->parts().saveDataCfg->setSaveAsTiff();
    Analyzed2DRes *map = currentMap();
    // With its own scale the map's range follows from its values, 0 to 12.5, and differs from the
    // default fixed scale 0 to 10.
    map->fixedScale = false;
    fillMap(map, blocksRegion(), {0, 2.5, 5, 7.5, 10, 12.5});
    map->genImg();
    // The view draws the map through this pointer, so the picture is generated before and the
    // pointer is taken back at the end of the test.
    formWidget<ImgDispA>(*body, "dispA")->overlay = map;
    formWidget<ImgDispA>(*body, "dispA")->showOverlayer = true;
    // grab paints at once, without waiting for the event loop, so the range can be checked in the
    // next line.
    formWidget<ImgDispA>(*body, "dispA")->grab(); // the view labels the bar with the map's range
    QCOMPARE(formWidget<ColorBar>(*body, "CBar")->valueMax, 12.5);
    const QString settled = dir.filePath(QStringLiteral("settled.tif"));
    // The reference goes through the same picture writer as the export, which is what allows a
    // comparison byte for byte.
    QVERIFY(MapExport::savePicture(formWidget<ColorBar>(*body, "CBar")->pixmap.toImage(), settled));

    body->saveData(dir.filePath(QStringLiteral("m1.tif")));
    // The bar painted for something else since, as before a repaint for the map.
    formWidget<ColorBar>(*body, "CBar")->valueMin = -3;
    formWidget<ColorBar>(*body, "CBar")->valueMax = 400;
    formWidget<ColorBar>(*body, "CBar")->paintCBar();
    body->saveData(dir.filePath(QStringLiteral("m2.tif")));
    const QByteArray expected = fileBytes(settled);
    // Without this check, files that were all missing would compare as equal empty arrays.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(fileBytes(dir.filePath(QStringLiteral("m1-0-cBar.tif"))), expected);
    QCOMPARE(fileBytes(dir.filePath(QStringLiteral("m2-0-cBar.tif"))), expected);
    formWidget<ImgDispA>(*body, "dispA")->showOverlayer = false;
    formWidget<ImgDispA>(*body, "dispA")->overlay = nullptr;
}

void TestExport::viewPictureAndColourScale()
{
    // The watch is set up before the files are asked for, so the end of a quick load can't be
    // missed. The view is used only after the load has ended.
    LoadWatch watch(body->parts().stacks.loader(ImageStacks::Stack::I1));
    body->readI1Files(i1Files, true);
    QVERIFY(watch.waitFor(1));
    // The far corner is not included: 1 to 4 and 1 to 3 give 3 x 2 pixels.
    formWidget<ImgDispA>(*body, "dispA")->setSelectedArea(1, 1, 4, 3);
    formWidget<ImgDispA>(*body, "dispA")->setViewWAsSelectedArea();

    body->saveImageWNum(dir.filePath(QStringLiteral("pic.png")), QStringLiteral("7"));
    const QImage pic(dir.filePath(QStringLiteral("pic-7.png")));
    // One pixel per image pixel of the visible window, 3 x 2 from (1, 1).
    QCOMPARE(pic.size(), QSize(3, 2));
    // Pixel (x, y) of the saved picture is pixel (x + 1, y + 1) of the image, so the last one, (2,
    // 1), must equal (3, 2).
    QCOMPARE(pic.pixel(0, 0), formWidget<ImgDispA>(*body, "dispA")->image->pixel(1, 1));
    QCOMPARE(pic.pixel(2, 1), formWidget<ImgDispA>(*body, "dispA")->image->pixel(3, 2));
    QCOMPARE(QImage(dir.filePath(QStringLiteral("pic-7-cBar.png"))).size(), QSize(20, 600));

    // Without a number the picture keeps the chosen name as it is, and the colour scale adds -cBar
    // to it.
    body->saveImage(dir.filePath(QStringLiteral("plain.png")));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("plain.png"))));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("plain-cBar.png"))));
}

void TestExport::allReferenceImages()
{
    const QVector<double> E = AnalyzerFixture::lcfEnergies();
    const QString r1 = dir.filePath(QStringLiteral("r1.dat"));
    QVERIFY(AnalyzerFixture::writeSpectrumFile(r1, E, AnalyzerFixture::referenceR1));
    Analyzer *a = body->parts().analyzer;
    // All maps of all rows get a picture first, so what is written afterwards depends on which
    // rows are used and not on which maps have data. qAsConst keeps the loops from detaching the
    // shared lists.
    for (LCFReference *row : qAsConst(a->refs)) {
        for (Analyzed2DRes *map : qAsConst(row->maps)) {
            fillMap(map, blocksRegion(), {1, 2, 3, 4, 5, 6});
            map->genImg();
        }
    }
    const QString all = dir.filePath(QStringLiteral("all/ref.png"));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("all")));
    body->saveAllImages(all);
    // The maps have pictures, but no reference row is in use yet, so nothing is written.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("all"))).entryList(QDir::Files), QStringList());

    // Rows 1 and 3 are used; row 3's kind-1 map has no picture.
    a->setLCFStd(1, true, 0, r1, QStringLiteral("0"));
    a->setLCFStd(3, true, 0, r1, QStringLiteral("0"));
    QVERIFY(a->refs.at(1)->isUsed() && a->refs.at(3)->isUsed());
    // A used row may still have a map without a picture; that map is skipped, and the other one of
    // its row is written.
    a->refs.at(3)->maps.at(1)->clear();
    body->saveAllImages(all);
    // Names carry the row and then the map, both counted from 0. Comparing the whole list also
    // shows that the unused rows wrote nothing.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("all"))).entryList(QDir::Files, QDir::Name),
             (QStringList {"ref-1-0.png", "ref-1-1.png", "ref-3-0.png"}));
    // The pictures have the size of the image, 6 x 4, though the maps hold 2 x 3 blocks.
    QCOMPARE(QImage(dir.filePath(QStringLiteral("all/ref-1-0.png"))).size(), QSize(W, H));
}

void TestExport::flatAndDark()
{
    // saveFlatDark takes no file name and writes into the working directory, so that is moved into
    // the test's folder.
    QVERIFY(QDir::setCurrent(dir.path()));
    QFile::remove(QStringLiteral("flat.dat"));
    QFile::remove(QStringLiteral("dark.dat"));
    // ignoreMessage has to come before the call that prints, and the test fails if the message
    // does not come. This makes it a check of the text as well.
    QTest::ignoreMessage(QtDebugMsg, "Save Flat Dark: no image loaded, flat.dat and dark.dat not written");
    body->saveFlatDark();
    QVERIFY(!QFile::exists(QStringLiteral("flat.dat")));
    QVERIFY(!QFile::exists(QStringLiteral("dark.dat")));

    LoadWatch watch(body->parts().stacks.loader(ImageStacks::Stack::I1));
    body->readI1Files(i1Files, true);
    QVERIFY(watch.waitFor(1));
    body->saveFlatDark();
    // The files are 16-bit TIFFs in spite of their .dat names, so the same reader serves.
    const TiffImage flat = readTiff(dir.filePath(QStringLiteral("flat.dat")));
    const TiffImage dark = readTiff(dir.filePath(QStringLiteral("dark.dat")));
    QCOMPARE(QSize(flat.width, flat.height), QSize(W, H));
    QCOMPARE(QSize(dark.width, dark.height), QSize(W, H));
    // The flat is 1 in every pixel and the dark 0, whatever the loaded images hold; the images
    // give only the size.
    QCOMPARE(flat.values, QVector<int>(W * H, 1));
    QCOMPARE(dark.values, QVector<int>(W * H, 0));
}

void TestExport::failedWritesAreNamed()
{
    // The map needs data here: an empty one is not exported at all, so no write would be tried and
    // no message printed.
    fillMap(currentMap(), blocksRegion(), {1, 2, 3, 4, 5, 6});
    const QString missing = dir.filePath(QStringLiteral("no/such/dir/m.tif"));
    const QString tiff = dir.filePath(QStringLiteral("no/such/dir/m-0.tif"));
    const QString bar = dir.filePath(QStringLiteral("no/such/dir/m-0-cBar.tif"));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Can't write %1: No such file or directory").arg(tiff)));
    // For the colour scale only the start of the message is fixed and the reason after the colon
    // is left open. The path is escaped because its dots would otherwise match any character.
    QTest::ignoreMessage(
        QtDebugMsg,
        QRegularExpression(QStringLiteral("^Can't write ") + QRegularExpression::escape(bar) + QStringLiteral(": ")));
    body->saveData(missing);
    QVERIFY(!QFile::exists(tiff));

    // A suffix that names no picture format.
    const QString odd = dir.filePath(QStringLiteral("pic-cBar.nosuchformat"));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Can't write %1: Unsupported image format").arg(odd)));
    // No stack is loaded in this test, so the view has no picture and gets a message of its own,
    // while the colour scale fails for its suffix.
    QTest::ignoreMessage(
        QtDebugMsg,
        qPrintable(QStringLiteral("No picture to write to ") + dir.filePath(QStringLiteral("pic.nosuchformat"))));
    body->saveImage(dir.filePath(QStringLiteral("pic.nosuchformat")));
    QVERIFY(!QFile::exists(odd));

    body->parts().saveDataCfg->setSaveAsText();
    const QString text = dir.filePath(QStringLiteral("no/such/dir/m-0.dat"));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Can't open %1: No such file or directory").arg(text)));
    // The chosen name still ends in .tif; the text export replaces the suffix, so the message
    // names m-0.dat.
    body->saveData(missing);
}

void TestExport::fullDiskKeepsOldFiles_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("limit"); // bytes a file may have
    QTest::addColumn<QStringList>("files"); // written by the export, in the row's folder
    QTest::addColumn<QStringList>("fresh"); // small enough to be written whole
    // Eight bytes are too few for any of the files in these first rows, so none of them can be
    // written whole.
    QTest::newRow("map as tiff") << "tiff" << 8 << QStringList{"m-0.tif", "m-0-cBar.tif"} << QStringList{};
    QTest::newRow("map as text") << "text" << 8 << QStringList{"m-0.dat"} << QStringList{};
    QTest::newRow("view picture") << "picture" << 8 << QStringList{"pic.png", "pic-cBar.png"} << QStringList{};
    QTest::newRow("flat and dark") << "flat" << 8 << QStringList{"flat.dat", "dark.dat"} << QStringList{};
    // The colour bar's TIFF picture cut off in its middle, the small map written.
    QTest::newRow("colour bar of the tiff map, 20000 bytes")
        << "tiff" << 20000 << QStringList{"m-0-cBar.tif"} << QStringList{"m-0.tif"};
    QTest::newRow("colour bar of a tiff picture, 20000 bytes")
        << "tif picture" << 20000 << QStringList{"pic-cBar.tif"} << QStringList{"pic.tif"};
}

// Old exports survive the same exports failing part way (no room beyond the row's bytes a file), and
// every failed file is named.
void TestExport::fullDiskKeepsOldFiles()
{
    QFETCH(QString, what);
    QFETCH(int, limit);
    QFETCH(QStringList, files);
    QFETCH(QStringList, fresh);
    // The kind of export and the limit together give each row a folder of its own, so the list of
    // files at the end holds nothing from other rows.
    const QString folder = dir.filePath(QStringLiteral("full-%1-%2").arg(what).arg(limit)).replace(' ', '-');
    QVERIFY(QDir().mkpath(folder));
    // Old content is put only where a write is going to fail. The fresh files don't exist
    // beforehand, so finding them later proves that they were written.
    for (const QString &f : files)
        QVERIFY(writeTestFile(QDir(folder).filePath(f), "GOOD"));
    fillMap(currentMap(), blocksRegion(), {1, 2, 3, 4, 5, 6});
    // The view picture and the flat and dark need a loaded image; the map exports do with the
    // filled map.
    if (what.contains("picture") || what == "flat") {
        LoadWatch watch(body->parts().stacks.loader(ImageStacks::Stack::I1));
        body->readI1Files(i1Files, true);
        QVERIFY(watch.waitFor(1));
    }
    body->parts().saveDataCfg->SaveAsTextData->setChecked(what == "text");
    // For flat.dat and dark.dat, which go into the working directory.
    QVERIFY(QDir::setCurrent(folder));

    CapturedMessages messages;
    {
        // The limit holds for the inner block alone, so the setup before it and the reading back
        // after it are not affected.
        FileSizeLimit sizeLimit(limit);
        if (what == "tiff" || what == "text")
            body->saveData(QDir(folder).filePath(QStringLiteral("m.") + (what == "tiff" ? "tif" : "dat")));
        else if (what.contains("picture"))
            body->saveImage(
                QDir(folder).filePath(what == "picture" ? QStringLiteral("pic.png") : QStringLiteral("pic.tif")));
        else
            body->saveFlatDark();
    }
    for (const QString &f : files) {
        const QString path = QDir(folder).filePath(f);
        // The old bytes must be whole, so an export may not open the old file for writing before
        // the new content is complete.
        QCOMPARE(readTestFile(path), QByteArray("GOOD"));
        // flat.dat and dark.dat too are named with their whole path, and with the system's reason.
        QCOMPARE(messages.startingWith(QStringLiteral("Can't write %1: File too large").arg(path)).size(), 1);
    }
    for (const QString &f : fresh)
        QVERIFY2(QFileInfo(QDir(folder).filePath(f)).size() > 0, qPrintable(f));
    // Hidden files are listed too, so a temporary file left behind by a failed write would be
    // found.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), [&] {
        QStringList sorted = files + fresh;
        sorted.sort();
        return sorted;
    }());
}

void TestExport::panelDefaultsAndSetters()
{
    SaveDataCfg w;
    QCOMPARE(w.objectName(), QStringLiteral("SaveDataCfg"));
    QCOMPARE(w.size(), QSize(509, 127));
    QCOMPARE(w.windowTitle(), QStringLiteral("Save Data Configuration"));
    QVERIFY(w.SaveAsTiff->isChecked());
    QVERIFY(w.TiffFixedScale->isChecked());
    QCOMPARE(w.TiffScaleMin->text(), QStringLiteral("0"));
    QCOMPARE(w.TiffScaleMax->text(), QStringLiteral("10"));
    QVERIFY(w.TiffAsAnalyzed->isChecked());
    QVERIFY(w.DataCommaSeparated->isChecked());
    QVERIFY(w.DataXYVal->isChecked());
    // Only the group of the chosen format can be edited; setSaveAsText and setSaveAsTiff below
    // swap the two.
    QVERIFY(w.TiffCfg->isEnabled());
    QVERIFY(!w.TextCfg->isEnabled());

    // Two independent pairs among the four radios of one parent.
    w.setSaveTextAsSSV();
    // The separator and the layout are separate choices: a change of one must leave the other as
    // it was, which the next lines check in both directions.
    QVERIFY(w.DataSpaceSeparated->isChecked() && !w.DataCommaSeparated->isChecked());
    QVERIFY(w.DataXYVal->isChecked());
    w.setSaveTextAsValValVal();
    QVERIFY(w.DataValValVal->isChecked() && !w.DataXYVal->isChecked());
    QVERIFY(w.DataSpaceSeparated->isChecked());
    w.setSaveTextAsCSV();
    w.setSaveTextAsXYVal();
    QVERIFY(w.DataCommaSeparated->isChecked() && w.DataXYVal->isChecked());

    w.setSaveAsText();
    QVERIFY(w.SaveAsTextData->isChecked() && !w.SaveAsTiff->isChecked());
    QVERIFY(!w.TiffCfg->isEnabled() && w.TextCfg->isEnabled());
    w.setSaveAsTiff();
    QVERIFY(w.TiffCfg->isEnabled() && !w.TextCfg->isEnabled());

    w.setSaveTiffScaleFixed(false);
    QVERIFY(!w.TiffFixedScale->isChecked());
    w.setSaveTiffAsAnalyzed(false);
    QVERIFY(!w.TiffAsAnalyzed->isChecked());
    // The fields show six significant digits, so the remaining ones of a value set this way are
    // lost: 1234567 becomes 1.23457e+06.
    w.setSaveTiffScaleMin(-0.000123456789);
    w.setSaveTiffScaleMax(1234567.0);
    QCOMPARE(w.TiffScaleMin->text(), QStringLiteral("-0.000123457"));
    QCOMPARE(w.TiffScaleMax->text(), QStringLiteral("1.23457e+06"));
}

void TestExport::panelJapaneseAndGrab()
{
    // The pictures are saved to a folder only if this variable is set; the other checks run either
    // way.
    const QString grabDir = qEnvironmentVariable("SORBENTINE_GRAB_DIR");
    {
        SaveDataCfg w;
        w.show();
        const QImage img = w.grab().toImage();
        // grab counts in device pixels: at a ratio of 2 the 509 x 127 panel gives 1018 x 254.
        QCOMPARE(img.size(), w.size() * img.devicePixelRatio());
        if (!grabDir.isEmpty())
            QVERIFY(img.save(grabDir + QStringLiteral("/SaveDataCfg.png")));
    }
    QTranslator translator;
    // The translation has to be in place before the second panel is built, as the panel is checked
    // without being told of a change of language.
    QVERIFY(installTranslation(translator));
    SaveDataCfg w;
    QCOMPARE(w.windowTitle(), QStringLiteral("データ保存設定"));
    QCOMPARE(w.SaveAsTiff->text(), QStringLiteral("Tiffで保存"));
    QCOMPARE(w.TiffFixedScale->text(), QStringLiteral("スケール固定"));
    QCOMPARE(w.DataValValVal->text(), QStringLiteral("値1 値2 値3... : Y毎に1行"));
    w.show();
    const QImage img = w.grab().toImage();
    if (!grabDir.isEmpty())
        QVERIFY(img.save(grabDir + QStringLiteral("/SaveDataCfg_ja.png")));
    // A translation applies to the whole application, so it is taken out before the next test
    // builds its window.
    QCoreApplication::removeTranslator(&translator);
}

void TestExport::batchCommands_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("expected"); // "checked", "unchecked" or a field's text

    QTest::newRow("save as text") << "saveDataCfg_save_as_text"
                                  << "SaveAsTextData"
                                  << "checked";
    QTest::newRow("save as tiff") << "saveDataCfg_save_as_tiff"
                                  << "SaveAsTiff"
                                  << "checked";
    QTest::newRow("fixed scale 0") << "saveDataCfg_tiff_fix_scale 0"
                                   << "TiffFixedScale"
                                   << "unchecked";
    // Only 1 switches the fixed scale on; another number, such as 2, switches it off.
    QTest::newRow("fixed scale 2 is off") << "saveDataCfg_tiff_fix_scale 2"
                                          << "TiffFixedScale"
                                          << "unchecked";
    QTest::newRow("fixed scale 1") << "saveDataCfg_tiff_fix_scale 1"
                                   << "TiffFixedScale"
                                   << "checked";
    // The word is read as a number and written back, so 2.5e-3 comes out as 0.0025.
    QTest::newRow("scale min") << "saveDataCfg_tiff_scale_min 2.5e-3"
                               << "TiffScaleMin"
                               << "0.0025";
    QTest::newRow("scale max") << "saveDataCfg_tiff_scale_max 1234567"
                               << "TiffScaleMax"
                               << "1.23457e+06";
    // A word that is no number puts 0 into the field; the default of 10 does not stay.
    QTest::newRow("scale max no number") << "saveDataCfg_tiff_scale_max abc"
                                         << "TiffScaleMax"
                                         << "0";
    QTest::newRow("as analysed off") << "saveDataCfg_tiff_as_analyzed 0"
                                     << "TiffAsAnalyzed"
                                     << "unchecked";
    QTest::newRow("ssv") << "saveDataCfg_text_as_ssv"
                         << "DataSpaceSeparated"
                         << "checked";
    QTest::newRow("csv") << "saveDataCfg_text_as_csv"
                         << "DataCommaSeparated"
                         << "checked";
    QTest::newRow("vals") << "saveDataCfg_text_as_vals"
                          << "DataValValVal"
                          << "checked";
    QTest::newRow("xyz") << "saveDataCfg_text_as_xyz"
                         << "DataXYVal"
                         << "checked";
}

void TestExport::batchCommands()
{
    QFETCH(QString, line);
    QFETCH(QString, widget);
    QFETCH(QString, expected);

    SaveDataCfg *cfg = body->parts().saveDataCfg;
    // Start from the opposite state so that every command has something to change.
    cfg->SaveAsTextData->setChecked(line.endsWith(QLatin1String("tiff")));
    cfg->SaveAsTiff->setChecked(!line.endsWith(QLatin1String("tiff")));
    cfg->DataSpaceSeparated->setChecked(line.endsWith(QLatin1String("csv")));
    cfg->DataValValVal->setChecked(line.endsWith(QLatin1String("xyz")));
    QSignalSpy answers(body.data(), &Body::finishBatchExec);
    body->execCmdSlot(cmdLine(line), false);
    // A command has to answer exactly once, also when its value is no number.
    QCOMPARE(answers.count(), 1);
    // The widgets are found by their object names, which therefore have to match the names in the
    // table.
    QObject *o = cfg->findChild<QObject *>(widget);
    QVERIFY(o);
    // A button is judged by its state and a field by its text, so one table serves both kinds.
    if (auto *b = qobject_cast<QAbstractButton *>(o))
        QCOMPARE(b->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked"), expected);
    else
        QCOMPARE(qobject_cast<QLineEdit *>(o)->text(), expected);
}

void TestExport::batchExports_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("written");
    QTest::newRow("save_image") << "save_image \"%1/v.png\"" << QStringList {"v.png", "v-cBar.png"};
    QTest::newRow("save_image_w_num") << "save_image_w_num \"%1/v.png\" 12"
                                      << QStringList {"v-12.png", "v-12-cBar.png"};
    // No reference row is in use here, so there is no picture to save and the folder stays empty.
    QTest::newRow("save_all_images") << "save_all_images \"%1/all.png\"" << QStringList {};
    QTest::newRow("save_data") << "save_data \"%1/d.tif\"" << QStringList {"d-1.tif", "d-1-cBar.tif"};
    // Unlike save_data, this command writes the map alone, without the colour scale.
    QTest::newRow("save_data_as_tiff") << "save_data_as_tiff \"%1/d.tif\"" << QStringList {"d-1.tif"};
    QTest::newRow("saveDataCfg_show_window") << "saveDataCfg_show_window" << QStringList {};
}

void TestExport::batchExports()
{
    QFETCH(QString, line);
    QFETCH(QStringList, written);

    // Every row gets a loaded stack and a filled map, so a command that writes nothing does so for
    // a reason other than missing data.
    LoadWatch watch(body->parts().stacks.loader(ImageStacks::Stack::I1));
    body->readI1Files(i1Files, true);
    QVERIFY(watch.waitFor(1));
    fillMap(currentMap(), blocksRegion(), {1, 2, 3, 4, 5, 6});
    // Showing the row with index 1 gives the 1 in d-1.tif; the map exported is still the sum-up
    // map.
    body->parts().analyzer->refs.at(1)->Show->setChecked(true);
    // A new folder for each row lets the whole list of files be compared, so an unexpected extra
    // file fails too.
    QTemporaryDir out;
    QSignalSpy answers(body.data(), &Body::finishBatchExec);
    // The folder goes in for %1 within quotes, so a path with spaces stays one word. The line that
    // has no %1 passes through unchanged.
    body->execCmdSlot(cmdLine(line.arg(out.path())), false);
    QCOMPARE(answers.count(), 1);
    QStringList got = QDir(out.path()).entryList(QDir::Files);
    got.sort();
    written.sort();
    QCOMPARE(got, written);
    if (line.startsWith(QLatin1String("saveDataCfg")))
        QVERIFY(body->parts().saveDataCfg->isVisible());
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
QTEST_MAIN(TestExport)
#include "tst_export.moc"
