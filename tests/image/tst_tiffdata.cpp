// The image record: addressing, box sums, interpolation over a stack, display image.
// Expected sums and interpolations are worked out by hand from the pixel formula v = 10y + x.

#include "image/TiffData.h"
#include "support/TestSupport.h"
#include "widgets/ColorBar.h"
#include "widgets/ColorMapping.h"
#include "widgets/ColorTables.h"
#include "widgets/DisplayImage.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

namespace {
// A w x h float image (pixel type 3) with pixel (x, y) = 10y + x.
TiffData *gridImage(int w, int h)
{
    auto *d = new TiffData;
    d->width = w;
    d->height = h;
    d->pixelType = 3;
    for (int y = 0; y < h; ++y) {
        float *row = new float[w];
        for (int x = 0; x < w; ++x)
            row[x] = float(10 * y + x);
        d->rows.append(row);
    }
    d->min = 0;
    d->max = 10 * (h - 1) + (w - 1);
    return d;
}

// A 16-bit image (pixel type 1) from a row-major list of values; min and max from them.
TiffData *image16(int w, int h, const QVector<quint16> &values)
{
    auto *d = new TiffData;
    d->width = w;
    d->height = h;
    d->pixelType = 1;
    double lo = 1.7976931348623157e308, hi = 2.2250738585072014e-308;
    for (int y = 0; y < h; ++y) {
        quint16 *row = new quint16[w];
        for (int x = 0; x < w; ++x) {
            row[x] = values.at(y * w + x);
            lo = qMin<double>(lo, row[x]);
            hi = qMax<double>(hi, row[x]);
        }
        d->rows.append(row);
    }
    d->min = lo;
    d->max = hi;
    return d;
}

// A 1 x 1 image of value v at energy e.
TiffData *point(double e, float v)
{
    TiffData *d = gridImage(1, 1);
    static_cast<float *>(d->rows[0])[0] = v;
    d->energy = e;
    return d;
}

int displayByte(const TiffData &d, int x, int y)
{
    return d.displayBuffer[y * bytesPerLine(24, int(d.width)) + x];
}
} // namespace

class TestTiffData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTestGlobals(); }
    void cleanup() { currentColorBar = nullptr; }

    void initialValues();
    void boxSum_data();
    void boxSum();
    void offsetsAndPixelTypes();
    void stackValue_data();
    void stackValue();
    void deleteAndFree();
    void makeImageGrey();
    void makeImageThroughBarHandles();
    void makeImageLookupTableMatchesMapping();
    void makeImageDegenerateRanges();
    void makeImageOffsetsAndBarFormat();
    void oneDisplayImageAtATime();
    void extremesOfSixteenBitBlocks_data();
    void extremesOfSixteenBitBlocks();
    void paintColorBarLabels();
};

void TestTiffData::initialValues()
{
    TiffData d;
    QCOMPARE(d.format, 24);
    QVERIFY(d.fileName.isEmpty());
    QCOMPARE(int(d.bytesPerPixel), 2);
    QCOMPARE(d.width, 0u);
    QCOMPARE(d.height, 0u);
    QCOMPARE(d.min, 1.7976931348623157e308);
    QCOMPARE(d.max, 2.2250738585072014e-308);
    QVERIFY(d.rows.isEmpty());
    QCOMPARE(d.energy, 0.0);
    QVERIFY(!d.colorBar && !d.displayBuffer && !d.image);
    QCOMPARE(d.xOffset, 0);
    QCOMPARE(d.yOffset, 0);
    QCOMPARE(d.pixelType, 4);
    QCOMPARE(d.boxSum(0, 0, 5, 5), 0.0);
}

void TestTiffData::boxSum_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<double>("sum");
    // 4 x 3 image, v = 10y + x
    QTest::newRow("3x3 inside") << 1 << 1 << 1 << 1 << 99.0;
    QTest::newRow("corner") << 0 << 0 << 1 << 1 << 22.0;
    QTest::newRow("far corner") << 3 << 2 << 1 << 1 << 70.0;
    QTest::newRow("wholly outside") << 10 << 10 << 1 << 1 << 0.0;
    QTest::newRow("left of the image") << -3 << 1 << 1 << 1 << 0.0;
    QTest::newRow("negative half widths") << 1 << 1 << -1 << -1 << 99.0;
    QTest::newRow("single pixel") << 3 << 2 << 0 << 0 << 23.0;
    QTest::newRow("one row, wide") << 0 << 1 << 100 << 0 << 46.0;
    QTest::newRow("whole image from extreme half widths") << 0 << 0 << INT_MIN << INT_MAX << 138.0;
}

void TestTiffData::boxSum()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(double, sum);
    QScopedPointer<TiffData> d(gridImage(4, 3));
    QCOMPARE(d->boxSum(x, y, dx, dy), sum);
}

void TestTiffData::offsetsAndPixelTypes()
{
    QScopedPointer<TiffData> d(gridImage(4, 3));
    QCOMPARE(d->pixelValue(3, 2), 23.0);
    QCOMPARE(d->pixelValue(4, 0), 0.0);
    QCOMPARE(d->pixelValue(-1, 0), 0.0);
    d->xOffset = 1;
    d->yOffset = -1;
    // image (x, y) shows stored (x - 1, y + 1)
    QCOMPARE(d->pixelValue(1, 0), 10.0);
    QCOMPARE(d->pixelValue(0, 0), 0.0);
    QCOMPARE(d->pixelValue(4, 1), 23.0);
    QCOMPARE(d->pixelValue(1, 2), 0.0);
    QCOMPARE(d->boxSum(1, 0, 0, 0), 10.0);
    QCOMPARE(d->boxSum(2, 1, 1, 1), 96.0); // stored columns 0-2 of rows 1 and 2

    QScopedPointer<TiffData> w(new TiffData);
    w->width = 2;
    w->height = 1;
    w->pixelType = 2;
    w->rows.append(new quint32[2] {4000000000u, 3});
    QCOMPARE(w->pixelValue(0, 0), 4000000000.0);
    QCOMPARE(w->boxSum(0, 0, 1, 1), 4000000003.0);
    // A record whose rows were freed keeps its size but has no pixels to read.
    w->freePixels();
    QCOMPARE(w->pixelValue(0, 0), 0.0);
    QCOMPARE(w->boxSum(0, 0, 1, 1), 0.0);
}

void TestTiffData::stackValue_data()
{
    QTest::addColumn<QVector<double>>("energies");
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<double>("e");
    QTest::addColumn<double>("expected");
    const QVector<double> e3 {10, 20, 30}, v3 {1, 3, 7};
    QTest::newRow("empty") << QVector<double>() << QVector<double>() << 5.0 << 1.0;
    QTest::newRow("one image, far away") << QVector<double> {10} << QVector<double> {5} << 1000.0 << 5.0;
    QTest::newRow("below the first") << e3 << v3 << 5.0 << 0.0;
    QTest::newRow("at the first") << e3 << v3 << 10.0 << 1.0;
    QTest::newRow("between first two") << e3 << v3 << 15.0 << 2.0;
    QTest::newRow("at an inner image") << e3 << v3 << 20.0 << 3.0;
    QTest::newRow("between last two") << e3 << v3 << 25.0 << 5.0;
    QTest::newRow("at the last") << e3 << v3 << 30.0 << 7.0;
    QTest::newRow("above the last") << e3 << v3 << 40.0 << 11.0;
    QTest::newRow("same energies below") << QVector<double> {10, 10, 30} << QVector<double> {2, 4, 9} << 5.0 << 3.0;
    QTest::newRow("same energies above") << QVector<double> {10, 30, 30} << QVector<double> {2, 4, 9} << 31.0 << 6.5;
    const QVector<double> e6 {1, 2, 4, 8, 16, 32}, v6 {0, 10, 20, 30, 40, 50};
    QTest::newRow("bisection, 3rd interval") << e6 << v6 << 6.0 << 25.0;
    QTest::newRow("bisection, last interval") << e6 << v6 << 24.0 << 45.0;
    QTest::newRow("bisection, inner exact") << e6 << v6 << 8.0 << 30.0;
}

void TestTiffData::stackValue()
{
    QFETCH(QVector<double>, energies);
    QFETCH(QVector<double>, values);
    QFETCH(double, e);
    QFETCH(double, expected);
    QVector<TiffData *> stack;
    for (int i = 0; i < energies.size(); ++i)
        stack.append(point(energies[i], float(values[i])));
    QVERIFY(nearlyEqual(::stackValue(stack, e, 0, 0, 0, 0), expected));
    deleteStack(stack);
}

void TestTiffData::deleteAndFree()
{
    QVector<TiffData *> stack {gridImage(2, 2), nullptr, new TiffData};
    deleteStack(stack);
    QVERIFY(stack.isEmpty());

    TiffData never;
    never.freePixels();
    QVERIFY(never.rows.isEmpty() && !never.image && !never.displayBuffer);

    QScopedPointer<TiffData> d(gridImage(3, 2));
    d->makeImage();
    QVERIFY(d->image && d->displayBuffer);
    d->freePixels();
    QVERIFY(d->rows.isEmpty() && !d->image && !d->displayBuffer);
    QCOMPARE(d->pixelType, 3);
    QCOMPARE(d->width, 3u);
    QCOMPARE(d->max, 12.0);

    // A record filled by a reader keeps its size once freed; a display image made afterwards
    // has no rows to show and gets memory of its own, not that of the rows given back.
    TiffData read;
    QVERIFY(read.load(QFINDTESTDATA("../data/images/le16.tif")));
    QVERIFY(!read.image && !read.displayBuffer); // made when shown
    QVERIFY(read.ensureImage() && read.displayBuffer);
    read.freePixels();
    QVERIFY(read.rows.isEmpty() && !read.image && !read.displayBuffer);
    QCOMPARE(read.width, 3u);
    read.makeImage();
    QVERIFY(read.image && read.displayBuffer);
    QCOMPARE(read.pixelValue(1, 0), 0.0);
    QCOMPARE(displayByte(read, 1, 0), 0);
}

// Only the record shown last has a display image. It shows the bar's handles and the offsets
// the record kept (at load, at makeImage), whatever they are now; makeImage takes the present ones.
void TestTiffData::oneDisplayImageAtATime()
{
    ColorBar bar(nullptr);
    currentColorBar = &bar;
    bar.lower = 0.25;
    bar.upper = 0.75;
    QScopedPointer<TiffData> a(image16(5, 1, {0, 25, 50, 75, 100}));
    QScopedPointer<TiffData> b(image16(5, 1, {0, 25, 50, 75, 100}));
    a->keepDisplayState();
    b->keepDisplayState();
    QVERIFY(!a->image && !b->image);
    bar.lower = 0;
    bar.upper = 1;
    a->xOffset = 1;

    QVERIFY(a->ensureImage());
    // t = (v / 100 - 0.25) / 0.5 at the kept offset 0: 0, 0, 128, 255, 255
    const int kept[] = {0, 0, 128, 255, 255};
    for (int x = 0; x < 5; ++x)
        QCOMPARE(displayByte(*a, x, 0), kept[x]);
    QVERIFY(b->ensureImage());
    QVERIFY(!a->image && !a->displayBuffer);
    QVERIFY(a->ensureImage() && !b->image);
    QCOMPARE(displayByte(*a, 2, 0), 128);

    // Through the handles 0 .. 1 at offset 1: column 0 shows 0, then int(256 v / 100) capped.
    a->makeImage();
    const int present[] = {0, 0, 64, 128, 192};
    for (int x = 0; x < 5; ++x)
        QCOMPARE(displayByte(*a, x, 0), present[x]);

    // The record with the image goes; the next one to show takes over without it.
    a.reset();
    QVERIFY(b->ensureImage());
    QCOMPARE(displayByte(*b, 2, 0), 128);
}

// The extremes a reader's finishPixels takes of 16-bit rows, scanned many samples at a time:
// the lowest and highest sample wherever they stand (first, last, inside a vector or in the
// tail), across the sign bit of a 16-bit word too. The samples are 1000 + (7 i) % 97, whose
// extremes 1000 and 1096 the low and high ones replace.
void TestTiffData::extremesOfSixteenBitBlocks_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("lowAt");
    QTest::addColumn<int>("highAt");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::newRow("one sample") << 1 << 1 << 0 << 0 << 5 << 5;
    QTest::newRow("tail only") << 7 << 1 << 6 << 0 << 3 << 40000;
    QTest::newRow("one vector and a tail") << 17 << 1 << 16 << 3 << 0 << 65535;
    QTest::newRow("rows, ends") << 33 << 5 << 0 << 164 << 999 << 32768;
    QTest::newRow("rows, inside") << 64 << 9 << 300 << 301 << 32767 << 32769;
}

void TestTiffData::extremesOfSixteenBitBlocks()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, lowAt);
    QFETCH(int, highAt);
    QFETCH(int, low);
    QFETCH(int, high);
    TiffData d;
    QVERIFY(d.preparePixels(TiffData::Img16, quint32(w), quint32(h)));
    auto *p = static_cast<quint16 *>(d.pixelStart());
    for (int i = 0; i < w * h; ++i)
        p[i] = quint16(qBound(low, 1000 + (7 * i) % 97, high));
    p[lowAt] = quint16(low);
    p[highAt] = quint16(high);
    QVERIFY(d.rangePending());
    d.finishPixels();
    QVERIFY(!d.rangePending());
    QCOMPARE(d.min, double(low));
    QCOMPARE(d.max, double(high));
}

void TestTiffData::makeImageGrey()
{
    // 5 x 2: rows of 8 bytes, the padding left 0. t = v / 100, byte = int(t * 256) capped at 255.
    QScopedPointer<TiffData> d(image16(5, 2, {0, 25, 50, 75, 100, 10, 1, 99, 60, 40}));
    d->makeImage();
    QVERIFY(d->image);
    QCOMPARE(d->image->size(), QSize(5, 2));
    QCOMPARE(d->image->format(), QImage::Format_Grayscale8);
    QCOMPARE(d->image->constBits(), d->displayBuffer);
    const int row0[] = {0, 64, 128, 192, 255};
    const int row1[] = {25, 2, 253, 153, 102};
    for (int x = 0; x < 5; ++x) {
        QCOMPARE(displayByte(*d, x, 0), row0[x]);
        QCOMPARE(displayByte(*d, x, 1), row1[x]);
    }
    for (int x = 5; x < 8; ++x)
        QCOMPARE(displayByte(*d, x, 1), 0);
    QCOMPARE(qGray(d->image->pixel(3, 0)), 192);

    // Rebuilding replaces the buffer.
    d->makeImage();
    QVERIFY(d->image && d->displayBuffer);
}

void TestTiffData::makeImageThroughBarHandles()
{
    ColorBar bar(nullptr);
    bar.lower = 0.25;
    bar.upper = 0.75;
    currentColorBar = &bar;
    QScopedPointer<TiffData> d(image16(5, 1, {0, 25, 50, 75, 100}));
    d->colorBar = nullptr; // the record's own bar takes no part in colouring
    d->makeImage();
    const int expected[] = {0, 0, 128, 255, 255};
    for (int x = 0; x < 5; ++x)
        QCOMPARE(displayByte(*d, x, 0), expected[x]);
}

void TestTiffData::makeImageLookupTableMatchesMapping()
{
    // Large enough for the table path; every byte must equal the per-pixel mapping.
    ColorBar bar(nullptr);
    bar.lower = 0.1;
    bar.upper = 0.63;
    currentColorBar = &bar;
    const int w = 301, h = 257;
    QVector<quint16> values(w * h);
    QRandomGenerator rng(7);
    for (quint16 &v : values)
        v = quint16(rng.bounded(1000, 40000));
    QScopedPointer<TiffData> d(image16(w, h, values));
    const ColorMapping m = bar.mapping();
    // The range of the pixels, then a range narrower than the pixels (values outside it).
    for (const auto &range : {qMakePair(d->min, d->max), qMakePair(20000.0, 20100.0)}) {
        d->min = range.first;
        d->max = range.second;
        d->makeImage();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                unsigned char b[3] = {0, 0, 0};
                m.colorOf((values[y * w + x] - d->min) / (d->max - d->min), b);
                if (displayByte(*d, x, y) != b[0])
                    QFAIL(qPrintable(
                        QStringLiteral("pixel %1,%2: %3 != %4").arg(x).arg(y).arg(displayByte(*d, x, y)).arg(b[0])));
            }
        }
    }
}

void TestTiffData::makeImageDegenerateRanges()
{
    // All pixels equal and positive: every fraction is 0/0, which maps to entry 0.
    QScopedPointer<TiffData> c(image16(3, 1, {7, 7, 7}));
    QCOMPARE(c->min, c->max);
    c->makeImage();
    for (int x = 0; x < 3; ++x)
        QCOMPARE(displayByte(*c, x, 0), 0);

    // All pixels 0: max keeps the smallest positive double, every fraction is 0.
    QScopedPointer<TiffData> z(image16(3, 1, {0, 0, 0}));
    QCOMPARE(z->min, 0.0);
    QCOMPARE(z->max, 2.2250738585072014e-308);
    z->makeImage();
    QCOMPARE(displayByte(*z, 2, 0), 0);

    // No display image for a zero width or height.
    QScopedPointer<TiffData> e(image16(0, 2, {}));
    e->makeImage();
    QVERIFY(!e->displayBuffer && !e->image);
    TiffData empty;
    empty.makeImage();
    QVERIFY(!empty.displayBuffer && !empty.image);
}

void TestTiffData::makeImageOffsetsAndBarFormat()
{
    // A hot bar as the global bar must not make the grey buffer take three bytes a pixel.
    ColorBar bar(nullptr);
    bar.format = 13;
    currentColorBar = &bar;
    QScopedPointer<TiffData> d(image16(4, 2, {100, 200, 300, 400, 500, 600, 700, 800}));
    d->xOffset = 1;
    d->yOffset = 1;
    d->makeImage();
    QVERIFY(d->image);
    QCOMPARE(d->image->format(), QImage::Format_Grayscale8);
    // Row 0 and column 0 show value 0, below min: entry 0. Shown (1, 1) is stored (0, 0).
    for (int x = 0; x < 4; ++x)
        QCOMPARE(displayByte(*d, x, 0), 0);
    QCOMPARE(displayByte(*d, 0, 1), 0);
    QCOMPARE(displayByte(*d, 1, 1), 0); // 100 is min
    QCOMPARE(displayByte(*d, 2, 1), 36); // (200 - 100) / 700 * 256 = 36.6
    QCOMPARE(displayByte(*d, 3, 1), 73); // 300: 73.1
}

void TestTiffData::paintColorBarLabels()
{
    ColorBar bar(nullptr);
    QScopedPointer<TiffData> d(gridImage(3, 2));
    paintColorBar(*d); // no bar set: nothing happens
    d->colorBar = &bar;
    paintColorBar(*d);
    QCOMPARE(bar.valueMin, 0.0);
    QCOMPARE(bar.valueMax, 12.0);
}

QTEST_MAIN(TestTiffData)
#include "tst_tiffdata.moc"
