#include "widgets/Analyzed2DRes.h"
#include "app/Log.h"
#include "app/MemoryBudget.h"
#include "support/MapPixels.h"
#include "support/TestSupport.h"
#include "widgets/ColorBar.h"
#include "widgets/ColorTables.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

const double NaN = std::nan("");

} // namespace

class TestAnalyzed2DRes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTestGlobals(); }
    void init() { currentColorBar = nullptr; }

    void freshMap()
    {
        Analyzed2DRes map(QStringLiteral("LCF Ref 1"));
        QCOMPARE(map.name, QStringLiteral("LCF Ref 1"));
        QCOMPARE(map.imageFormat, 24);
        QCOMPARE(map.scaleMin, 1e300);
        QCOMPARE(map.scaleMax, -1e300);
        QVERIFY(!map.fixedScale);
        QVERIFY(!map.data && !map.pixels && !map.img());
        QVERIFY(!map.imgValid);
        map.genImg();
        QVERIFY(!map.imgValid);
        map.setNo(7);
        QCOMPARE(map.no(), 7);
    }

    // A map of classes is painted in its discrete table whatever the colour bar: label i in
    // entry i, −1, NaN and labels past the table in the left-out colour, pixels beside the bins
    // black; the picture genImg fixed keeps its colours when labels change, a copy paints alike,
    // and an empty table paints through the colour bar again.
    void classesInADiscreteTable()
    {
        buildColorTables();
        AnalyzeCond ac;
        ac.init(6, 1, 0, 0, QRectF(0, 0, 5, 1), -1, -1); // pixel 5 is no bin
        Analyzed2DRes map(QStringLiteral("clusters"));
        map.resetToRegion(ac);
        const double labels[] = {0, 1, 2, -1, NaN};
        for (int x = 0; x < 5; ++x)
            map.setData(x, 0, 0, 0, labels[x]);
        const QVector<QColor> table = {QColor(230, 25, 75), QColor(60, 180, 75)}; // no entry for 2
        map.setClassColours(table);
        map.genImg();
        QCOMPARE(map.imageFormat, int(HotFormat));
        const QColor leftOut = Analyzed2DRes::leftOutColour();
        const QColor expected[] = {table[0], table[1], leftOut, leftOut, leftOut, QColor(0, 0, 0)};
        const QImage whole = map.picture();
        const QImage view = map.renderView(QRectF(0, 0, 6, 1), QSize(6, 1));
        for (int x = 0; x < 6; ++x) {
            QCOMPARE(QColor(whole.pixel(x, 0)), expected[x]);
            QCOMPARE(QColor(view.pixel(x, 0)), expected[x]);
        }
        map.setData(2, 0, 0, 0, 1.0);
        QCOMPARE(QColor(map.picture().pixel(0, 0)), table[0]);
        QCOMPARE(QColor(map.picture().pixel(2, 0)), leftOut); // fixed at genImg
        Analyzed2DRes copy(QStringLiteral("copy"));
        copy.copyFrom(&map);
        QCOMPARE(copy.picture(), map.picture());
        QCOMPARE(copy.classColours(), table);
        map.genImg();
        QCOMPARE(QColor(map.picture().pixel(2, 0)), table[1]);

        map.setClassColours({});
        map.imageFormat = GrayFormat;
        map.genImg();
        QCOMPARE(map.picture().format(), QImage::Format_Grayscale8);
        // 0 of the extremes −1 .. 2 of every label written: a third of the grey table.
        QCOMPARE(int(map.picture().constScanLine(0)[0]), 85);
    }

    // A block that is none of the region's bins turns the map into one value per pixel; the
    // colours of the image genImg made are spread with the values.
    void writesBesideTheBins()
    {
        AnalyzeCond ac;
        ac.init(6, 6, 1, 1, QRectF(0, 0, 6, 6), -1, -1);
        Analyzed2DRes map(QStringLiteral("m"));
        map.resetToRegion(ac);
        map.setData(1, 1, 1, 1, 1.0);
        map.setData(4, 4, 1, 1, 4.0);
        map.genImg();
        map.setData(10, 10, 1, 1, 9.0);
        QCOMPARE(map.bytesHeld(), qint64(4 * sizeof(double)));
        map.setData(3, 0, 0, 0, 7.0);
        QCOMPARE(map.bytesHeld(), qint64(36 * sizeof(double) + 36)); // with the kept image
        QVector<double> expected = pixelModel(ac, {1.0, 0.0, 0.0, 4.0});
        expected[3] = 7.0;
        QCOMPARE(mapPixels(map), expected);
        QCOMPARE(map.dataMax, 9.0);
        // The image is still the one genImg made: 7 came later.
        QCOMPARE(int(map.img()->constScanLine(0)[3]), 0);
        QCOMPARE(int(map.img()->constScanLine(4)[4]), 255);
    }

    // genImg fixes the picture; values written afterwards show only after the next genImg, and
    // every way of drawing it (whole, a part, a view) shows the same pixels.
    // The map's own fixed scale is the picture's, not the 16-bit export's: the caller passes
    // the export's range.
    void exportTakesTheCallersScale()
    {
        Analyzed2DRes map(QStringLiteral("m"));
        fillPixels(map, 2, 1, {5.0, 1.0});
        map.fixedScale = true;
        map.scaleMin = 100;
        map.scaleMax = 200;
        std::unique_ptr<quint16[]> out(map.tiffDataForSave(true, 0, 10, false));
        QVERIFY(out);
        QCOMPARE(int(out[0]), 32767);
        QCOMPARE(int(out[1]), 6553);
        out.reset(map.tiffDataForSave(false, 0, 10, false));
        QCOMPARE(int(out[0]), 65535);
        QCOMPARE(int(out[1]), 0);
    }

    void imageIsFixedByGenImg()
    {
        Analyzed2DRes map(QStringLiteral("m"));
        AnalyzeCond ac;
        ac.init(4, 2, 0, 0, QRectF(0, 0, 4, 2), -1, -1);
        map.resetToRegion(ac);
        for (int x = 0; x < 4; ++x) {
            map.setData(x, 0, 0, 0, x);
            map.setData(x, 1, 0, 0, 3 - x);
        }
        map.genImg();
        const QImage before = map.picture();
        map.setData(0, 0, 0, 0, 3.0);
        QCOMPARE(map.picture(), before);
        QCOMPARE(int(before.constScanLine(0)[1]), 85); // 1 of 0 .. 3
        QCOMPARE(map.renderPart(QRect(1, 0, 3, 2)), before.copy(QRect(1, 0, 3, 2)));
        // A view of columns 1 .. 3 of row 1 over 6 x 2 pixels: each image pixel twice.
        const QImage view = map.renderView(QRectF(1, 1, 3, 1), QSize(6, 2));
        for (int i = 0; i < 6; ++i)
            QCOMPARE(qGray(view.pixel(i, 1)), int(before.constScanLine(1)[1 + i / 2]));
        // Past the image's edge nothing is drawn.
        QCOMPARE(qAlpha(map.renderView(QRectF(3, 0, 2, 2), QSize(2, 2)).pixel(1, 0)), 0);
        map.genImg();
        QCOMPARE(int(map.picture().constScanLine(0)[0]), 255);
    }

    // Every way of drawing a map (its whole image, a part, a stretched view) colours each pixel
    // by the colour bar's rule from that pixel's value and the active range, whatever the map
    // keeps per bin; and the picture genImg fixed stays so when values come later, also when a
    // write beside the bins turns the map into a value per pixel.
    void picturesFollowTheColourRule_data()
    {
        QTest::addColumn<int>("W");
        QTest::addColumn<int>("H");
        QTest::addColumn<int>("half");
        QTest::addColumn<int>("step");
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("fixed"); // the fixed scale -3 .. 9 instead of the data range
        QTest::newRow("one-pixel bins, grey") << 5 << 4 << 0 << -1 << QRectF(0, 0, 5, 4) << int(GrayFormat) << false;
        QTest::newRow("adjacent bins, hot") << 7 << 5 << 1 << -1 << QRectF(0, 0, 7, 5) << int(HotFormat) << false;
        QTest::newRow("gaps between bins, grey") << 9 << 6 << 1 << 4 << QRectF(0, 0, 9, 6) << int(GrayFormat) << true;
        QTest::newRow("overlapping bins, hot") << 6 << 5 << 1 << 1 << QRectF(0, 0, 6, 5) << int(HotFormat) << true;
        QTest::newRow("region past the image, grey")
            << 5 << 4 << 1 << -1 << QRectF(-3, -3, 10, 9) << int(GrayFormat) << false;
        QTest::newRow("offset region, hot") << 8 << 6 << 1 << -1 << QRectF(2, 1, 5, 4) << int(HotFormat) << false;
        // Large enough to be drawn in bands of rows side by side.
        QTest::newRow("large map, hot") << 512 << 400 << 0 << -1 << QRectF(0, 0, 512, 400) << int(HotFormat) << false;
        QTest::newRow("large map, overlapping bins, grey")
            << 300 << 230 << 1 << 1 << QRectF(0, 0, 300, 230) << int(GrayFormat) << true;
    }
    void picturesFollowTheColourRule()
    {
        QFETCH(int, W);
        QFETCH(int, H);
        QFETCH(int, half);
        QFETCH(int, step);
        QFETCH(QRectF, area);
        QFETCH(int, format);
        QFETCH(bool, fixed);
        ColorBar bar;
        bar.format = format;
        bar.lower = 0.2;
        bar.upper = 0.9;
        currentColorBar = &bar;
        AnalyzeCond ac;
        ac.init(W, H, half, half, area, step, step);
        Analyzed2DRes map(QStringLiteral("m"));
        map.imageFormat = format;
        const QVector<double> binValues = fillBins(map, ac);
        if (fixed) {
            map.fixedScale = true;
            map.scaleMin = -3;
            map.scaleMax = 9;
        }
        const double lo = fixed ? -3.0 : map.dataMin, hi = fixed ? 9.0 : map.dataMax;
        map.genImg();

        // Each pixel: the fraction (v − lo) / (hi − lo) of its value (0 for no result), through
        // the bar's handles and table.
        ColorMapping rule;
        rule.format = format;
        rule.lower = 0.2;
        rule.upper = 0.9;
        const QVector<double> model = pixelModel(ac, binValues);
        QImage expected(W, H, QImage::Format(format));
        for (int y = 0; y < H; ++y) {
            uchar *out = expected.scanLine(y);
            for (int x = 0; x < W; ++x) {
                const double v = model.at(y * W + x);
                out = rule.colorOf(std::isnan(v) ? 0.0 : (v - lo) / (hi - lo), out);
            }
        }
        auto viewOf = [&](const QImage &whole, const QRectF &view, const QSize &size) {
            QImage out(size, QImage::Format_ARGB32);
            out.fill(Qt::transparent);
            for (int j = 0; j < size.height(); ++j) {
                for (int i = 0; i < size.width(); ++i) {
                    const int x = int(std::floor(view.x() + (i + 0.5) * view.width() / size.width()));
                    const int y = int(std::floor(view.y() + (j + 0.5) * view.height() / size.height()));
                    if (x >= 0 && y >= 0 && x < W && y < H)
                        out.setPixel(i, j, whole.pixelColor(x, y).rgb());
                }
            }
            return out;
        };
        const QRect part(1, 1, W - 2, H - 1);
        const QRectF view(-1.5, 0.5, W, H - 1.0); // past the left edge, 2.5 screen pixels an image pixel
        const QSize viewSize(int(2.5 * W), int(2.5 * (H - 1)));
        auto checkPictures = [&]() {
            QCOMPARE(map.picture(), expected);
            QCOMPARE(map.renderPart(part), expected.copy(part));
            QCOMPARE(map.renderView(view, viewSize), viewOf(expected, view, viewSize));
        };
        checkPictures();
        QVERIFY(map.img());
        QCOMPARE(*map.img(), expected);

        // Later values, one on a bin and one beside the bins, leave the fixed picture as it was.
        map.setData(ac.x0 + ac.bx, ac.y0 + ac.by, ac.bx, ac.by, 100.0);
        map.setData(W - 1, H - 1, 0, 0, -50.0);
        checkPictures();
        currentColorBar = nullptr;
    }

    void falseColourImage()
    {
        Analyzed2DRes map(QStringLiteral("m"));
        fillPixels(map, 5, 1, {0.0, 5.0, 10.0, NaN, 2.5});
        map.genImg();
        QVERIFY(map.imgValid);
        QImage *img = map.img();
        QVERIFY(img);
        QCOMPARE(img->size(), QSize(5, 1));
        QCOMPARE(img->format(), QImage::Format_Grayscale8);
        const uchar *row = img->constScanLine(0);
        QCOMPARE(int(row[0]), 0);
        QCOMPARE(int(row[1]), 128);
        QCOMPARE(int(row[2]), 255);
        QCOMPARE(int(row[3]), 0); // no result: the table's first entry
        QCOMPARE(int(row[4]), 64);

        map.setFixedScale(true); // scale 1e300 .. -1e300 until set
        map.setScale(0.0, 20.0);
        QCOMPARE(int(map.img()->constScanLine(0)[2]), 128);
    }

    void constantMapImage()
    {
        Analyzed2DRes map(QStringLiteral("m"));
        fillPixels(map, 2, 1, {4.0, 4.0});
        map.genImg();
        QVERIFY(map.imgValid);
        QCOMPARE(int(map.img()->constScanLine(0)[0]), 0);
    }

    void showProcWithoutArrayKeepsNoImage()
    {
        Analyzed2DRes map(QStringLiteral("m"));
        fillPixels(map, 2, 1, {1, 2});
        map.genImg();
        map.clear();
        map.selectProcImg(true);
        QVERIFY(!map.imgValid);
        QVERIFY(!map.img());
    }

    void clearKeepsNameAndSettings()
    {
        Analyzed2DRes map(QStringLiteral("keep"));
        map.setNo(3);
        map.setScale(1, 2);
        map.setDeglitchConds(3, 0.4);
        fillPixels(map, 2, 1, {1, 2});
        map.clear();
        QCOMPARE(map.name, QStringLiteral("keep"));
        QCOMPARE(map.no(), 3);
        QCOMPARE(map.scaleMax, 2.0);
        QCOMPARE(map.deglitchR, 0.4);
        QCOMPARE(map.cond.W, 0);
        QCOMPARE(map.dataMin, 1e300);
        QVERIFY(!map.data && !map.proc);
    }

    void copyFromAnInvalidImageHasNoArrays()
    {
        Analyzed2DRes src(QStringLiteral("src"));
        fillPixels(src, 2, 2, {1, 2, 3, 4});
        Analyzed2DRes copy(QStringLiteral("copy"));
        fillPixels(copy, 1, 1, {9});
        copy.copyFrom(&src);
        QCOMPARE(copy.name, QStringLiteral("src"));
        QCOMPARE(copy.cond.W, 2);
        QVERIFY(!copy.data && !copy.proc && !copy.pixels && !copy.img());
        copy.copyFrom(nullptr);
        QCOMPARE(copy.name, QStringLiteral("src"));
    }

    void copyFromIsDeep()
    {
        Analyzed2DRes src(QStringLiteral("src"));
        fillPixels(src, 2, 2, {1, 2, 3, 4});
        src.genImg();
        Analyzed2DRes copy(QStringLiteral("copy"));
        copy.minX = 42;
        copy.copyFrom(&src);
        QVERIFY(copy.imgValid && copy.data && copy.proc && copy.img());
        QCOMPARE(copy.minX, 42); // the extreme positions are not copied
        QCOMPARE(copy.dataMax, 4.0);
        src.data[3] = 100;
        QVERIFY(src.img());
        src.pixels[0] = 77;
        QCOMPARE(mapPixel(copy, 3), 4.0);
        QCOMPARE(int(copy.img()->constScanLine(0)[0]), 0);
        QCOMPARE(int(copy.img()->constScanLine(1)[1]), 255);
    }

    // Before any filter the processed copy is all 0: shown and exported as such, and made only
    // when asked for.
    void processedCopyBeforeAnyFilter()
    {
        Analyzed2DRes map(QStringLiteral("m"));
        fillPixels(map, 3, 2, {1, 2, 3, 4, 5, 6});
        QVERIFY(!map.proc);
        map.genImg();
        QVERIFY(!map.proc);
        map.selectProcImg(true); // range 0 .. 1: every value 0 gives the first colour
        QVERIFY(map.proc);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(mapPixel(map, i, true), 0.0);
        QCOMPARE(int(map.img()->constScanLine(1)[2]), 0);
        std::unique_ptr<quint16[]> out(map.tiffDataForSave(true, -1, 1, false));
        QVERIFY(out);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(int(out[i]), 32767); // (0 + 1) / 2 · 65535, truncated
    }

    // 1024 x 512 one-pixel blocks: 8 bytes a value, 4 MB a map; the images cost nothing until
    // drawn. Bins of 5 x 5 hold a value each: 205 x 102 of them (centres 2, 7, … 1022 and 2, 7,
    // … 507).
    void mapsFitInMemory()
    {
        const AnalyzeCond ac = region(1024, 512, 0, QRectF(0, 0, 1024, 512));
        Analyzed2DRes a(QStringLiteral("a")), b(QStringLiteral("b"));
        QCOMPARE(a.bytesFor(ac), qint64(1024 * 512 * 8));
        QCOMPARE(a.bytesFor(region(1024, 512, 2, QRectF(0, 0, 1024, 512))), qint64(205 * 102 * 8));
        QSignalSpy failed(failureLog(), &FailureLog::failed);
        MemoryBudget::setAvailableForTest(7 * 1024 * 1024);
        QVERIFY(!::mapsFitInMemory({&a, &b}, ac, QStringLiteral("the maps")));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(),
                 QStringLiteral("Not enough memory for the maps: 8 MB needed, 7 MB available"));
        // What the maps hold already goes before they are made anew.
        MemoryBudget::setAvailableForTest(-1);
        a.resetToRegion(ac);
        a.genImg();
        QCOMPARE(a.bytesHeld(), qint64(1024 * 512 * 8));
        MemoryBudget::setAvailableForTest(5 * 1024 * 1024);
        QVERIFY(::mapsFitInMemory({&a, &b}, ac, QStringLiteral("the maps")));
        MemoryBudget::setAvailableForTest(3 * 1024 * 1024);
        QVERIFY(!::mapsFitInMemory({&a, &b}, ac, QStringLiteral("the maps")));
        QCOMPARE(failed.at(1).at(0).toString(),
                 QStringLiteral("Not enough memory for the maps: 8 MB needed, 7 MB available"));
        MemoryBudget::setAvailableForTest(-1);
    }

    void updateColorBarShowsTheActiveRange()
    {
        ColorBar bar;
        currentColorBar = &bar;
        Analyzed2DRes map(QStringLiteral("m"));
        fillPixels(map, 2, 1, {1.5, 2.5});
        map.updateColorBar();
        QCOMPARE(bar.valueMin, 1.5);
        QCOMPARE(bar.valueMax, 2.5);
        map.setScale(-1, 3);
        QCOMPARE(bar.valueMax, 2.5); // not fixed: still the data range
        map.setFixedScale(true);
        QCOMPARE(bar.valueMin, -1.0);
        QCOMPARE(bar.valueMax, 3.0);
        currentColorBar = nullptr;
    }
};

QTEST_MAIN(TestAnalyzed2DRes)
#include "tst_analyzed2dres.moc"
