// Colour tables, display buffers and the value-to-colour mapping of a colour bar. Expected
// entries are worked out by hand from the table definitions (grey: i; hot: red ramp 0-255,
// then green 256-510, then blue 511-765, 766 white).

#include "support/TestSupport.h"
#include "widgets/ColorBar.h"
#include "widgets/ColorMapping.h"
#include "widgets/ColorTables.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {
// Reads three consecutive bytes, red first, so p must point at a whole three-byte entry such as
// one from the hot table or from a colorOf() output. A grey entry is a single byte and must not be
// passed here.
QColor rgbAt(const unsigned char *p)
{
    return QColor(p[0], p[1], p[2]);
}
} // namespace

class TestColorTables : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so the global set-up is done before a table,
    // palette or buffer is used.
    void initTestCase() { initTestGlobals(); }

    void grayLookup_data();
    void grayLookup();
    void hotLookup_data();
    void hotLookup();
    void hotTableShape();
    void lookupByIndexAndFormat();
    void palette();
    void buffers_data();
    void buffers();
    void qimageOverBuffer();
    void mapping_data();
    void mapping();
    void mappingHotAndUnknownFormat();
    void mappingOfCurrentBar();
};

// Qt Test runs a _data slot first, then calls the slot of the same name once per row. The column
// names and types must match the QFETCH lines there. The rows fit 256 v cut down to an integer and
// held within 0..255: 0.5 gives 128, and 0.999 gives 255.7, so 255.
void TestColorTables::grayLookup_data()
{
    QTest::addColumn<double>("v");
    QTest::addColumn<int>("entry");
    QTest::newRow("0") << 0.0 << 0;
    QTest::newRow("0.5") << 0.5 << 128;
    // 256 * 0.0039 is 0.998, which must drop to entry 0. Rounding to nearest would give 1.
    QTest::newRow("just below 1/256") << 0.0039 << 0;
    QTest::newRow("255/256") << 255.0 / 256 << 255;
    QTest::newRow("0.999") << 0.999 << 255;
    QTest::newRow("1") << 1.0 << 255;
    QTest::newRow("above 1") << 7.0 << 255;
    QTest::newRow("-0.2") << -0.2 << 0;
    // NaN compares false with both limits, so a plain range check does not catch it; it has to end
    // at entry 0.
    QTest::newRow("nan") << std::nan("") << 0;
    QTest::newRow("+inf") << std::numeric_limits<double>::infinity() << 255;
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << 0;
    // 256 * 1e300 does not fit an int, so the value has to be limited before it is converted to an
    // index.
    QTest::newRow("huge") << 1e300 << 255;
}

void TestColorTables::grayLookup()
{
    QFETCH(double, v);
    QFETCH(int, entry);
    QCOMPARE(int(*grayColorOf(v)), entry);
    // Compares addresses, not values: the lookup must return a pointer into the shared table
    // itself.
    QCOMPARE(grayColorOf(v), grayColorTable + entry);
}

// The rows fit the index 766 v cut down to an integer. For 0.25 that is 191.5, so entry 191, still
// on the red ramp; for 0.9 it is 689.4, so entry 689, with full red and green and blue 689 - 510 =
// 179.
void TestColorTables::hotLookup_data()
{
    QTest::addColumn<double>("v");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("0") << 0.0 << QColor(0, 0, 0);
    QTest::newRow("0.5 is entry 383") << 0.5 << QColor(255, 128, 0);
    QTest::newRow("1 is entry 766") << 1.0 << QColor(255, 255, 255);
    QTest::newRow("0.25 is entry 191") << 0.25 << QColor(191, 0, 0);
    QTest::newRow("0.9 is entry 689") << 0.9 << QColor(255, 255, 179);
    QTest::newRow("nan") << std::nan("") << QColor(0, 0, 0);
    QTest::newRow("negative") << -3.0 << QColor(0, 0, 0);
    QTest::newRow("above 1") << 2.0 << QColor(255, 255, 255);
}

void TestColorTables::hotLookup()
{
    QFETCH(double, v);
    QFETCH(QColor, colour);
    QCOMPARE(rgbAt(hotColorOf(v)), colour);
}

// Checks both sides of each ramp change. Blue already reaches 765 - 510 = 255 at entry 765, so the
// last two entries are both white.
void TestColorTables::hotTableShape()
{
    QCOMPARE(rgbAt(hotColorAt(255)), QColor(255, 0, 0));
    QCOMPARE(rgbAt(hotColorAt(256)), QColor(255, 1, 0));
    QCOMPARE(rgbAt(hotColorAt(510)), QColor(255, 255, 0));
    QCOMPARE(rgbAt(hotColorAt(511)), QColor(255, 255, 1));
    QCOMPARE(rgbAt(hotColorAt(765)), QColor(255, 255, 255));
    QCOMPARE(rgbAt(hotColorAt(766)), QColor(255, 255, 255));
    for (int i = 0; i < 256; ++i)
        QCOMPARE(int(grayColorTable[i]), i);
}

// Indices outside a table are held at its first or last entry. Hot entries take three bytes each,
// hence the offset 3 * 766 for the last one. A format without a table yields a null function
// pointer, which callers must check before calling.
void TestColorTables::lookupByIndexAndFormat()
{
    QCOMPARE(grayColorAt(-5), grayColorTable);
    QCOMPARE(grayColorAt(300), grayColorTable + 255);
    QCOMPARE(hotColorAt(-1), hotColorTable);
    QCOMPARE(hotColorAt(1000), hotColorTable + 3 * 766);
    QVERIFY(colorLookupFor(13) == &hotColorOf);
    QVERIFY(colorLookupFor(24) == &grayColorOf);
    QVERIFY(colorLookupFor(8) == nullptr);
    QVERIFY(colorLookupFor(0) == nullptr);
}

void TestColorTables::palette()
{
    QCOMPARE(linePalette.size(), 9);
    QCOMPARE(paletteColor(0), QColor(255, 0, 0));
    QCOMPARE(paletteColor(3), QColor(255, 200, 0));
    QCOMPARE(paletteColor(8), QColor(0, 200, 255));
    // Indices wrap round the nine colours in both directions: 9 is colour 0 again, and -1 is
    // colour 8.
    QCOMPARE(paletteColor(9), QColor(255, 0, 0));
    QCOMPARE(paletteColor(10), QColor(0, 255, 0));
    QCOMPARE(paletteColor(-1), QColor(0, 200, 255));
    QCOMPARE(defaultColorBarFormat, 24);
    // Building the tables again keeps the palette as it is.
    buildColorTables();
    QCOMPARE(linePalette.size(), 9);
    QCOMPARE(paletteColor(9), QColor(255, 0, 0));

    // linePalette is global, so it is put back after the empty case; later users would otherwise
    // find no colours. With no entries there is nothing to wrap by, and the result must be a valid
    // black.
    const QVector<QColor> saved = linePalette;
    linePalette.clear();
    QCOMPARE(paletteColor(4), QColor(0, 0, 0));
    QVERIFY(paletteColor(4).isValid());
    linePalette = saved;
}

// Lines are padded to a multiple of four bytes: five hot pixels need 15 bytes and get 16, so three
// rows take 48. The line length is still defined where no buffer is made, as for height 0.
void TestColorTables::buffers_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("size"); // 0: no buffer
    QTest::newRow("grey 5x3") << 24 << 5 << 3 << 8 << 24;
    QTest::newRow("hot 5x3") << 13 << 5 << 3 << 16 << 48;
    QTest::newRow("grey 4x2") << 24 << 4 << 2 << 4 << 8;
    QTest::newRow("hot 4x1") << 13 << 4 << 1 << 12 << 12;
    QTest::newRow("width 0") << 24 << 0 << 3 << 0 << 0;
    QTest::newRow("height 0") << 13 << 5 << 0 << 16 << 0;
    QTest::newRow("negative height") << 24 << 5 << -2 << 8 << 0;
    QTest::newRow("unknown format") << 8 << 5 << 3 << 8 << 0;
    // Three bytes per pixel at this width exceed an int. The -1 tells the test to leave the line
    // length unchecked.
    QTest::newRow("width overflowing int") << 13 << 0x7fffffff << 1 << -1 << 0;
    // 65536 * 65536 is 2^32 bytes. The line length fits an int but the total does not, so no
    // buffer may be returned.
    QTest::newRow("beyond int bytes") << 24 << 65536 << 65536 << 65536 << 0;
}

void TestColorTables::buffers()
{
    QFETCH(int, format);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, line);
    QFETCH(int, size);
    if (line >= 0)
        QCOMPARE(bytesPerLine(format, w), line);
    unsigned char *b = newImageBuffer(format, w, h);
    if (size == 0) {
        QVERIFY(b == nullptr);
        return;
    }
    QVERIFY(b != nullptr);
    // New buffers start zeroed, padding bytes included, since size counts whole padded lines.
    for (int i = 0; i < size; ++i)
        QCOMPARE(int(b[i]), 0);
    delete[] b;
}

void TestColorTables::qimageOverBuffer()
{
    QCOMPARE(alignedWidth(0), 0);
    QCOMPARE(alignedWidth(1), 4);
    QCOMPARE(alignedWidth(8), 8);
    QCOMPARE(alignedWidth(9), 12);
    // The format number is not a bit depth: 13 takes three bytes per pixel and 24 takes one.
    QCOMPARE(bytesPerPixel(13), 3);
    QCOMPARE(bytesPerPixel(24), 1);
    QCOMPARE(bytesPerPixel(8), 1);

    unsigned char *b = newImageBuffer(13, 5, 3);
    b[16] = 10, b[17] = 20, b[18] = 30; // row 1, column 0
    QImage *img = newQImage(13, b, 5, 3);
    QVERIFY(img);
    QCOMPARE(img->format(), QImage::Format_RGB888);
    QCOMPARE(img->size(), QSize(5, 3));
    QCOMPARE(img->bytesPerLine(), 16);
    QCOMPARE(img->constBits(), b); // shares the buffer
    QCOMPARE(img->pixelColor(0, 1), QColor(10, 20, 30));
    // The image only refers to the buffer, so it goes first and the buffer is freed separately by
    // its owner.
    delete img;
    delete[] b;

    b = newImageBuffer(24, 5, 3);
    // Row 1, column 2: the padded grey line is 8 bytes long, not 5.
    b[8 + 2] = 77;
    img = newQImage(24, b, 5, 3);
    QCOMPARE(img->format(), QImage::Format_Grayscale8);
    QCOMPARE(img->bytesPerLine(), 8);
    QCOMPARE(qGray(img->pixel(2, 1)), 77);
    delete img;
    QVERIFY(newQImage(8, b, 5, 3) == nullptr);
    delete[] b;
}

// The expected grey follows from t = (x - lower) / (upper - lower), limited to 0..1. With crossed
// handles both differences change sign, which reverses the scale: (0.65 - 0.8) / (0.2 - 0.8) =
// 0.25, entry 64.
void TestColorTables::mapping_data()
{
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("grey");
    QTest::newRow("full range, 0.5") << 0.0 << 1.0 << 0.5 << 128;
    QTest::newRow("window, middle") << 0.25 << 0.75 << 0.5 << 128;
    QTest::newRow("window, below") << 0.25 << 0.75 << 0.2 << 0;
    QTest::newRow("window, above") << 0.25 << 0.75 << 0.8 << 255;
    QTest::newRow("window, 0.3 is t 0.1") << 0.25 << 0.75 << 0.3 << 25;
    QTest::newRow("crossed, 0.2 is t 1") << 0.8 << 0.2 << 0.2 << 255;
    QTest::newRow("crossed, 0.8 is t 0") << 0.8 << 0.2 << 0.8 << 0;
    QTest::newRow("crossed, 0.65 is t 0.25") << 0.8 << 0.2 << 0.65 << 64;
    // Equal handles would divide by zero, so the mapping becomes a step: values above them get the
    // last entry, values at or below them the first.
    QTest::newRow("equal handles, above") << 0.5 << 0.5 << 0.6 << 255;
    QTest::newRow("equal handles, below") << 0.5 << 0.5 << 0.4 << 0;
    QTest::newRow("equal handles, at them") << 0.5 << 0.5 << 0.5 << 0;
    QTest::newRow("nan fraction (constant image)") << 0.0 << 1.0 << std::nan("") << 0;
    QTest::newRow("handles outside the bar") << -1.0 << 3.0 << 1.0 << 128;
}

void TestColorTables::mapping()
{
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(double, x);
    QFETCH(int, grey);
    ColorMapping m;
    QCOMPARE(m.format, 24);
    m.lower = lower;
    m.upper = upper;
    // The 0xaa filler shows how far colorOf() writes: grey changes one byte and returns the
    // position just after it, so pixels can be written one after another.
    unsigned char out[4] = {0xaa, 0xaa, 0xaa, 0xaa};
    QCOMPARE(m.colorOf(x, out), out + 1);
    QCOMPARE(int(out[0]), grey);
    QCOMPARE(int(out[1]), 0xaa);
    QCOMPARE(m.colorOfValue(x), QColor(grey, grey, grey));
}

void TestColorTables::mappingHotAndUnknownFormat()
{
    ColorMapping m;
    m.format = 13;
    m.lower = 0.25;
    m.upper = 0.75;
    unsigned char out[4] = {0xaa, 0xaa, 0xaa, 0xaa};
    QCOMPARE(m.colorOf(0.5, out), out + 3); // t 0.5, entry 383
    QCOMPARE(rgbAt(out), QColor(255, 128, 0));
    QCOMPARE(int(out[3]), 0xaa);
    QCOMPARE(m.colorOfValue(0.9), QColor(255, 255, 255));
    QCOMPARE(m.colorOfValue(0.5).alpha(), 255);

    // With an unknown format colorOf() writes nothing and returns its argument unchanged, so a
    // loop relying on the returned pointer does not advance. The filler is set again because the
    // hot colour overwrote it.
    m.format = 8;
    out[0] = 0xaa;
    QCOMPARE(m.colorOf(0.5, out), out);
    QCOMPARE(int(out[0]), 0xaa);
    QVERIFY(!m.colorOfValue(0.5).isValid());
}

void TestColorTables::mappingOfCurrentBar()
{
    QVERIFY(currentColorBar == nullptr);
    ColorMapping none = currentColorMapping();
    QCOMPARE(none.format, 24);
    QCOMPARE(none.lower, 0.0);
    QCOMPARE(none.upper, 1.0);

    ColorBar bar(nullptr);
    bar.lower = 0.25;
    bar.upper = 0.75;
    bar.format = 13;
    currentColorBar = &bar;
    const ColorMapping m = currentColorMapping();
    // The bar lives on this stack frame and a failed QCOMPARE returns at once, so the global
    // pointer is cleared before the comparisons. The mapping keeps its own values and works
    // without the bar.
    currentColorBar = nullptr;
    QCOMPARE(m.format, 13);
    QCOMPARE(m.lower, 0.25);
    QCOMPARE(m.upper, 0.75);
    unsigned char a[3], b[3];
    bar.colorOf(0.5, a);
    m.colorOf(0.5, b);
    QCOMPARE(rgbAt(a), rgbAt(b));
}

QTEST_MAIN(TestColorTables)
#include "tst_colortables.moc"
