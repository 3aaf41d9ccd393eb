#include "widgets/Analyzed2DRes.h"
#include "widgets/MapGrid.h"
#include "app/Log.h"
#include "app/MemoryBudget.h"
#include "support/MapPixels.h"
#include "support/TestSupport.h"
#include "widgets/ColorBar.h"
#include "widgets/ColorTables.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

const double NaN = std::nan("");

AnalyzeCond region(int W, int H, int b, const QRectF &area)
{
    AnalyzeCond ac;
    ac.init(W, H, b, b, area, -1, -1);
    return ac;
}

// A map of one-pixel blocks over the whole image, filled row by row from values.
void fillPixels(Analyzed2DRes &map, int W, int H, const QVector<double> &values)
{
    map.resetToRegion(region(W, H, 0, QRectF(0, 0, W, H)));
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x)
            map.setData(x, y, 0, 0, values.at(y * W + x));
    }
}

double at(const Analyzed2DRes &map, const double *array, int x, int y)
{
    return map.valueAt(x, y, array && array == map.proc);
}

// The map a value per pixel makes of one value per bin, written in walk order: each bin's
// value in every pixel of the bin inside the image, a later bin over an earlier one, 0 where no
// bin reaches; covered marks the pixels some bin reaches.
QVector<double> pixelModel(AnalyzeCond ac, const QVector<double> &binValues, QVector<bool> *covered = nullptr)
{
    QVector<double> px(ac.W * ac.H, 0.0);
    if (covered)
        *covered = QVector<bool>(ac.W * ac.H, false);
    int k = 0;
    ac.begin();
    do {
        for (int y = ac.cy - ac.by; y <= ac.cy + ac.by; ++y) {
            for (int x = ac.cx - ac.bx; x <= ac.cx + ac.bx; ++x) {
                if (x < 0 || y < 0 || x >= ac.W || y >= ac.H)
                    continue;
                px[y * ac.W + x] = binValues.at(k);
                if (covered)
                    (*covered)[y * ac.W + x] = true;
            }
        }
        ++k;
    } while (ac.next());
    return px;
}

// The map reset to the region, each bin written once in walk order with the values
// 1.5 k − 2 of bin k, the third bin without a result; gives the values written.
QVector<double> fillBins(Analyzed2DRes &map, AnalyzeCond walk)
{
    map.resetToRegion(walk);
    QVector<double> binValues;
    walk.begin();
    do {
        const double v = binValues.size() == 2 ? NaN : 1.5 * binValues.size() - 2;
        binValues << v;
        map.setData(walk.cx, walk.cy, walk.bx, walk.by, v);
    } while (walk.next());
    return binValues;
}

bool sameDouble(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// int((v − lo) / (hi − lo) · 65535) of v clamped to [lo, hi]; 0 for NaN or a range of no width.
int sixteenBit(double v, double lo, double hi)
{
    if (std::isnan(v) || hi == lo)
        return 0;
    v = qBound(lo, v, hi);
    return int((v - lo) / (hi - lo) * 65535);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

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
        QCOMPARE(map.dataMin, 1e300);
        QCOMPARE(map.dataMax, -1e300);
        QCOMPARE(map.procMin, 0.0);
        QCOMPARE(map.procMax, 1.0);
        QCOMPARE(map.imageFormat, 24);
        QCOMPARE(map.deglitchF, 2.0);
        QCOMPARE(map.deglitchR, 0.9);
        QVERIFY(!map.data && !map.proc && !map.pixels && !map.img());
        QVERIFY(!map.imgValid);
        QVERIFY(!map.tiffDataForSave(false, 0, 1, false));
        map.genImg();
        QVERIFY(!map.imgValid);
        map.setNo(7);
        QCOMPARE(map.no(), 7);
    }

    void setDataWritesTheBlockInsideTheImage()
    {
        Analyzed2DRes map(QStringLiteral("m"));
        map.resetToRegion(region(4, 3, 1, QRectF(0, 0, 4, 3)));
        map.setData(1, 1, 1, 1, 5.0);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x)
                QCOMPARE(at(map, map.data, x, y), x <= 2 ? 5.0 : 0.0);
        }
        QCOMPARE(map.dataMin, 5.0);
        QCOMPARE(map.dataMax, 5.0);
        QCOMPARE(QPoint(map.minX, map.minY), QPoint(1, 1));
        QCOMPARE(QPoint(map.maxX, map.maxY), QPoint(1, 1));

        map.resetToRegion(region(4, 3, 1, QRectF(0, 0, 4, 3)));
        map.setData(0, 0, -2, 2, 7.0); // half sizes count by their magnitude
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x)
                QCOMPARE(at(map, map.data, x, y), (x <= 2 && y <= 2) ? 7.0 : 0.0);
        }
    }

    void nanStaysOutOfTheExtremes()
    {
        Analyzed2DRes map(QStringLiteral("m"));
        map.resetToRegion(region(3, 1, 0, QRectF(0, 0, 3, 1)));
        map.setData(0, 0, 0, 0, NaN);
        QCOMPARE(map.dataMin, 1e300);
        QCOMPARE(map.dataMax, -1e300);
        map.setData(1, 0, 0, 0, 2.0);
        map.setData(2, 0, 0, 0, NaN);
        QCOMPARE(map.dataMin, 2.0);
        QCOMPARE(map.dataMax, 2.0);
        QCOMPARE(map.maxX, 1);
        QVERIFY(std::isnan(mapPixel(map, 2)));
    }

    void mapWithoutDataRecordsExtremesOnly()
    {
        Analyzed2DRes map(QStringLiteral("m"));
        map.setData(3, 4, 1, 1, -2.5);
        QCOMPARE(map.dataMin, -2.5);
        QCOMPARE(QPoint(map.minX, map.minY), QPoint(3, 4));
        QVERIFY(!map.data);
    }

    void export16_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("middle") << 5.0 << 32767;
        QTest::newRow("top") << 10.0 << 65535;
        QTest::newRow("above") << 12.0 << 65535;
        QTest::newRow("below") << -1.0 << 0;
        QTest::newRow("bottom") << 0.0 << 0;
        QTest::newRow("quarter") << 2.5 << 16383;
        QTest::newRow("no result") << NaN << 0;
    }
    void export16()
    {
        QFETCH(double, value);
        QFETCH(int, expected);
        Analyzed2DRes map(QStringLiteral("m"));
        fillPixels(map, 2, 1, {value, 1.0});
        // The map's own scale is not the export's: the caller passes its own.
        map.fixedScale = true;
        map.scaleMin = 100;
        map.scaleMax = 200;
        std::unique_ptr<quint16[]> out(map.tiffDataForSave(true, 0, 10, false));
        QVERIFY(out);
        QCOMPARE(map.valuesWritten, 2);
        QCOMPARE(int(out[0]), expected);
    }

    void exportUsesTheDataRangeWithoutFixedScale()
    {
        Analyzed2DRes map(QStringLiteral("m"));
        fillPixels(map, 3, 1, {2.0, 4.0, 3.0});
        std::unique_ptr<quint16[]> out(map.tiffDataForSave(false, 0, 10, false));
        QCOMPARE(int(out[0]), 0);
        QCOMPARE(int(out[1]), 65535);
        QCOMPARE(int(out[2]), 32767);
    }

    void constantMapExportsZeros()
    {
        Analyzed2DRes map(QStringLiteral("m"));
        fillPixels(map, 2, 2, {3.0, 3.0, 3.0, 3.0});
        std::unique_ptr<quint16[]> out(map.tiffDataForSave(false, 0, 0, false));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(int(out[i]), 0);
        out.reset(map.tiffDataForSave(true, 3, 3, true));
        QCOMPARE(map.valuesWritten, 4);
        QCOMPARE(int(out[3]), 0);
    }

    void exportAsAnalyzedWritesOneValuePerBlock()
    {
        Analyzed2DRes map(QStringLiteral("m"));
        map.resetToRegion(region(6, 6, 1, QRectF(0, 0, 6, 6)));
        map.setData(1, 1, 1, 1, 0.0);
        map.setData(4, 1, 1, 1, 10.0);
        map.setData(1, 4, 1, 1, 5.0);
        map.setData(4, 4, 1, 1, 2.5);
        std::unique_ptr<quint16[]> out(map.tiffDataForSave(false, 0, 0, true));
        QCOMPARE(map.valuesWritten, 4);
        QCOMPARE(int(out[0]), 0);
        QCOMPARE(int(out[1]), 65535);
        QCOMPARE(int(out[2]), 32767);
        QCOMPARE(int(out[3]), 16383);
    }

    void exportOfARegionWiderThanTheImage()
    {
        // Four one-pixel blocks on a two-pixel image: the caller reads four values.
        Analyzed2DRes map(QStringLiteral("m"));
        map.resetToRegion(region(2, 1, 0, QRectF(0, 0, 4, 1)));
        map.setData(0, 0, 0, 0, 1.0);
        map.setData(1, 0, 0, 0, 2.0);
        std::unique_ptr<quint16[]> out(map.tiffDataForSave(true, 0, 2, true));
        QCOMPARE(map.valuesWritten, 4);
        QCOMPARE(int(out[0]), 32767);
        QCOMPARE(int(out[1]), 65535);
        QCOMPARE(int(out[2]), 0);
        QCOMPARE(int(out[3]), 0);
    }

    // Each bin's value written once, in walk order: what every reader sees by pixel, what the
    // exports write and what the map holds are those of a map of one value per pixel.
    void binsReadAsPixels_data()
    {
        QTest::addColumn<int>("W");
        QTest::addColumn<int>("H");
        QTest::addColumn<int>("half");
        QTest::addColumn<int>("step");
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<qint64>("cells"); // values held
        QTest::newRow("one-pixel bins") << 6 << 4 << 0 << -1 << QRectF(0, 0, 6, 4) << qint64(24);
        // Centres 1, 4 both ways: the last column stays uncovered, the last bins pass the bottom.
        QTest::newRow("adjacent 3x3 bins") << 7 << 5 << 1 << -1 << QRectF(0, 0, 7, 5) << qint64(4);
        // Centres 1, 5 both ways.
        QTest::newRow("gaps between bins") << 9 << 6 << 1 << 4 << QRectF(0, 0, 9, 6) << qint64(4);
        QTest::newRow("overlapping bins") << 6 << 5 << 1 << 1 << QRectF(0, 0, 6, 5) << qint64(30);
        // Centres −2, 1, 4 both ways: bins with their centre off the image.
        QTest::newRow("region past the image") << 5 << 4 << 1 << -1 << QRectF(-3, -3, 10, 9) << qint64(9);
        // Columns 2 .. 6, rows 1 .. 4: centres 3, 6 on row 2.
        QTest::newRow("offset region") << 8 << 6 << 1 << -1 << QRectF(2, 1, 5, 4) << qint64(2);
    }
    void binsReadAsPixels()
    {
        QFETCH(int, W);
        QFETCH(int, H);
        QFETCH(int, half);
        QFETCH(int, step);
        QFETCH(QRectF, area);
        QFETCH(qint64, cells);
        AnalyzeCond ac;
        ac.init(W, H, half, half, area, step, step);
        Analyzed2DRes map(QStringLiteral("m"));
        const QVector<double> binValues = fillBins(map, ac);
        AnalyzeCond walk = ac;
        QVector<bool> covered;
        const QVector<double> model = pixelModel(ac, binValues, &covered);
        QCOMPARE(map.bytesHeld(), cells * qint64(sizeof(double)));
        for (int i = 0; i < W * H; ++i)
            QVERIFY2(sameDouble(mapPixel(map, i), model.at(i)), qPrintable(QString::number(i)));
        QVERIFY(std::isnan(map.valueAt(-1, 0)) && std::isnan(map.valueAt(0, H)));

        // 16-bit, per pixel and per bin (the value at the bin's centre, NaN off the image).
        const double lo = map.dataMin, hi = map.dataMax;
        std::unique_ptr<quint16[]> perPixel(map.tiffDataForSave(false, 0, 0, false));
        for (int i = 0; i < W * H; ++i)
            QCOMPARE(int(perPixel[i]), sixteenBit(model.at(i), lo, hi));
        std::unique_ptr<quint16[]> perBin(map.tiffDataForSave(false, 0, 0, true));
        QString text;
        QVector<double> centres;
        walk.begin();
        do {
            const bool inside = walk.cx >= 0 && walk.cy >= 0 && walk.cx < W && walk.cy < H;
            const double v = inside ? model.at(walk.cy * W + walk.cx) : NaN;
            centres << v;
            text += (walk.newRow ? QStringLiteral("\n") : QStringLiteral(" ")) + QString::number(std::isnan(v) ? 0.0 : v, 'g', 6);
        } while (walk.next());
        for (int k = 0; k < centres.size(); ++k)
            QCOMPARE(int(perBin[k]), sixteenBit(centres.at(k), lo, hi));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("map.txt"));
        QVERIFY(map.saveAsText(QFileInfo(path), false, false));
        QCOMPARE(QString::fromLatin1(readAll(path)), text + QStringLiteral("\n"));

        const QVector<float> floats = pixelValues(map, false);
        for (int i = 0; i < W * H; ++i)
            QVERIFY(covered.at(i) ? sameDouble(floats.at(i), float(model.at(i))) : std::isnan(floats.at(i)));
        const MapGrid grid = blockGrid(map, false);
        for (int k = 0; k < grid.values.size(); ++k)
            QVERIFY2(sameDouble(grid.values.at(k), centres.at(k)), qPrintable(QString::number(k)));
    }

    // A block that is none of the region's bins (other half sizes, a centre between bins) turns
    // the map into one value per pixel with everything written before kept; one that covers no
    // pixel of the image changes nothing.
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
        QTest::newRow("region past the image, grey") << 5 << 4 << 1 << -1 << QRectF(-3, -3, 10, 9) << int(GrayFormat) << false;
        QTest::newRow("offset region, hot") << 8 << 6 << 1 << -1 << QRectF(2, 1, 5, 4) << int(HotFormat) << false;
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

    void textExport_data()
    {
        QTest::addColumn<bool>("comma");
        QTest::addColumn<bool>("xyz");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("matrix, comma") << true << false << QByteArray("\n1,2\n3,4\n");
        QTest::newRow("matrix, space") << false << false << QByteArray("\n1 2\n3 4\n");
        QTest::newRow("xyz, comma") << true << true << QByteArray("0,0,1\n1,0,2\n0,1,3\n1,1,4\n");
        QTest::newRow("xyz, space") << false << true << QByteArray("0 0 1\n1 0 2\n0 1 3\n1 1 4\n");
    }
    void textExport()
    {
        QFETCH(bool, comma);
        QFETCH(bool, xyz);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        Analyzed2DRes map(QStringLiteral("m"));
        fillPixels(map, 2, 2, {1, 2, 3, 4});
        const QString path = dir.filePath(QStringLiteral("map.txt"));
        map.saveAsText(QFileInfo(path), comma, xyz);
        QCOMPARE(readAll(path), expected);
        // The main window's call adds its dialog's per-bin choice, which the text does not follow.
        for (const bool asAnalyzed : {false, true}) {
            QVERIFY(QFile::remove(path));
            map.saveAsText(QFileInfo(path), asAnalyzed, comma, xyz);
            QCOMPARE(readAll(path), expected);
        }
    }

    void textExportOfBlocksAndDigits()
    {
        QTemporaryDir dir;
        Analyzed2DRes map(QStringLiteral("m"));
        map.resetToRegion(region(6, 3, 1, QRectF(0, 0, 6, 3)));
        map.setData(1, 1, 1, 1, 0.1234567);
        map.setData(4, 1, 1, 1, -25000000.0);
        const QString path = dir.filePath(QStringLiteral("map.txt"));
        map.saveAsText(QFileInfo(path), false, true);
        QCOMPARE(readAll(path), QByteArray("1 1 0.123457\n4 1 -2.5e+07\n"));
    }

    void textExportToAFolderThatIsNotThere()
    {
        Analyzed2DRes map(QStringLiteral("m"));
        fillPixels(map, 1, 1, {1});
        QTest::ignoreMessage(QtDebugMsg, "Can't open /nonexistent-dir/nowhere/map.txt: No such file or directory");
        map.saveAsText(QFileInfo(QStringLiteral("/nonexistent-dir/nowhere/map.txt")), true, true);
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

    void deglitchOneBlock()
    {
        Analyzed2DRes map(QStringLiteral("m"));
        fillPixels(map, 1, 1, {4.0});
        map.deglitch();
        QCOMPARE(mapPixel(map, 0, true), 4.0);
        QCOMPARE(map.procMin, 4.0);
        QCOMPARE(map.procMax, 4.0);
    }

    void deglitch_data()
    {
        QTest::addColumn<QVector<double>>("data");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QVector<double>>("expected");
        // e = 18 at the spike, 0 elsewhere; T = 2 × 18 / 9 = 4: the spike takes its neighbours' mean.
        QTest::newRow("spike") << QVector<double>{1, 1, 1, 1, 10, 1, 1, 1, 1} << 0.9
                               << QVector<double>{1, 1, 1, 1, 1, 1, 1, 1, 1};
        // e = 9 at (1,1), (1,2) and (2,1); T = 2 × 27 / 9 = 6. With ratio 0.9 all three are
        // replaced by the means of their neighbours' data.
        QTest::newRow("all bands") << QVector<double>{1, 1, 1, 1, 5.5, 1, 1, 1, 10} << 0.9
                                   << QVector<double>{1, 1, 1, 1, 1, 5.5, 1, 5.5, 10};
        // Ratio 0.3: bands below 3.7 and above 7.3; the middle value 5.5 stays.
        QTest::newRow("outer bands only") << QVector<double>{1, 1, 1, 1, 5.5, 1, 1, 1, 10} << 0.3
                                          << QVector<double>{1, 1, 1, 1, 5.5, 5.5, 1, 5.5, 10};
        // A bin without a result must not disable the filter for the whole map.
        QTest::newRow("with a NaN bin") << QVector<double>{NaN, 1, 1, 1, 10, 1, 1, 1, 1} << 0.9
                                        << QVector<double>{NaN, 1, 1, 1, 1, 1, 1, 1, 1};
    }
    void deglitch()
    {
        QFETCH(QVector<double>, data);
        QFETCH(double, ratio);
        QFETCH(QVector<double>, expected);
        Analyzed2DRes map(QStringLiteral("m"));
        fillPixels(map, 3, 3, data);
        map.setDeglitchConds(2.0, ratio);
        map.deglitch();
        for (int i = 0; i < 9; ++i) {
            if (std::isnan(expected[i]))
                QVERIFY(std::isnan(mapPixel(map, i, true)));
            else
                QVERIFY2(nearlyEqual(mapPixel(map, i, true), expected[i]), qPrintable(QString::number(i)));
        }
        for (int i = 0; i < 9; ++i) {
            if (!std::isnan(data[i]))
                QCOMPARE(mapPixel(map, i), data[i]); // data itself is untouched
        }
    }

    void deglitch2_data()
    {
        QTest::addColumn<QVector<double>>("data");
        QTest::addColumn<double>("limit");
        QTest::addColumn<QVector<double>>("expected");
        QTest::newRow("outlier") << QVector<double>{1, 1, 1, 1, 100, 1, 1, 1, 1} << 10.0
                                 << QVector<double>{1, 1, 1, 1, 1, 1, 1, 1, 1};
        // No value below the limit: M = 0, and no neighbour qualifies either.
        QTest::newRow("limit below all") << QVector<double>{5, 6, 7, 8} << 1.0 << QVector<double>{0, 0, 0, 0};
    }
    void deglitch2()
    {
        QFETCH(QVector<double>, data);
        QFETCH(double, limit);
        QFETCH(QVector<double>, expected);
        const int W = data.size() == 9 ? 3 : 2;
        Analyzed2DRes map(QStringLiteral("m"));
        fillPixels(map, W, data.size() / W, data);
        map.deglitch2(limit);
        for (int i = 0; i < data.size(); ++i)
            QCOMPARE(mapPixel(map, i, true), expected[i]);
        map.copyProc2Data();
        for (int i = 0; i < data.size(); ++i)
            QCOMPARE(mapPixel(map, i), expected[i]);
        QCOMPARE(map.dataMin, map.procMin);
        QCOMPARE(map.dataMax, map.procMax);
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
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Not enough memory for the maps: 8 MB needed, 7 MB available"));
        // What the maps hold already goes before they are made anew.
        MemoryBudget::setAvailableForTest(-1);
        a.resetToRegion(ac);
        a.genImg();
        QCOMPARE(a.bytesHeld(), qint64(1024 * 512 * 8));
        MemoryBudget::setAvailableForTest(5 * 1024 * 1024);
        QVERIFY(::mapsFitInMemory({&a, &b}, ac, QStringLiteral("the maps")));
        MemoryBudget::setAvailableForTest(3 * 1024 * 1024);
        QVERIFY(!::mapsFitInMemory({&a, &b}, ac, QStringLiteral("the maps")));
        QCOMPARE(failed.at(1).at(0).toString(), QStringLiteral("Not enough memory for the maps: 8 MB needed, 7 MB available"));
        MemoryBudget::setAvailableForTest(-1);
    }

    void exportRefusedWithoutMemory_data()
    {
        QTest::addColumn<bool>("asAnalyzed");
        QTest::newRow("per pixel") << false;
        QTest::newRow("per block") << true;
    }
    void exportRefusedWithoutMemory()
    {
        QFETCH(bool, asAnalyzed);
        Analyzed2DRes map(QStringLiteral("LCF Ref 1"));
        fillPixels(map, 1024, 1024, QVector<double>(1024 * 1024, 1.0));
        QSignalSpy failed(failureLog(), &FailureLog::failed);
        MemoryBudget::setAvailableForTest(1024 * 1024);
        std::unique_ptr<quint16[]> out(map.tiffDataForSave(false, 0, 1, asAnalyzed));
        MemoryBudget::setAvailableForTest(-1);
        QVERIFY(!out);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(),
                 QStringLiteral("Not enough memory for LCF Ref 1: 2 MB needed, 1 MB available"));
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
