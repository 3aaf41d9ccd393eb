#include "analysis/MapData.h"
#include "analysis/MapGrid.h"
#include "app/Log.h"
#include "app/MemoryBudget.h"
#include "support/CoreTestSupport.h"
#include "support/MapPixels.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {
// The process's resident memory (VmRSS), in bytes; 0 where it cannot be read.
qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

const double NaN = std::nan("");

double at(const MapData &map, const double *array, int x, int y)
{
    return map.valueAt(x, y, array && array == map.proc);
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

QStringList *debugLines = nullptr;

void keepDebugLine(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtDebugMsg && debugLines)
        debugLines->append(text);
}

} // namespace

// The values of a result map, without a picture: writes by block, readers by pixel and by bin,
// extremes, the exports and the deglitch filters.
class TestMapData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initCoreTestGlobals(); }

    void freshMap()
    {
        MapData map(QStringLiteral("LCF Ref 1"));
        QCOMPARE(map.name, QStringLiteral("LCF Ref 1"));
        QCOMPARE(map.dataMin, 1e300);
        QCOMPARE(map.dataMax, -1e300);
        QCOMPARE(map.procMin, 0.0);
        QCOMPARE(map.procMax, 1.0);
        QCOMPARE(map.deglitchF, 2.0);
        QCOMPARE(map.deglitchR, 0.9);
        QVERIFY(!map.data && !map.proc);
        QVERIFY(!map.tiffDataForSave(false, 0, 1, false));
        QVERIFY(std::isnan(map.valueAt(0, 0)));
        map.setNo(7);
        QCOMPARE(map.no(), 7);
    }

    void setDataWritesTheBlockInsideTheImage()
    {
        MapData map(QStringLiteral("m"));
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
        MapData map(QStringLiteral("m"));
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
        MapData map(QStringLiteral("m"));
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
        MapData map(QStringLiteral("m"));
        fillPixels(map, 2, 1, {value, 1.0});
        std::unique_ptr<quint16[]> out(map.tiffDataForSave(true, 0, 10, false));
        QVERIFY(out);
        QCOMPARE(map.valuesWritten, 2);
        QCOMPARE(int(out[0]), expected);
    }

    void exportUsesTheDataRangeWithoutFixedScale()
    {
        MapData map(QStringLiteral("m"));
        fillPixels(map, 3, 1, {2.0, 4.0, 3.0});
        std::unique_ptr<quint16[]> out(map.tiffDataForSave(false, 0, 10, false));
        QCOMPARE(int(out[0]), 0);
        QCOMPARE(int(out[1]), 65535);
        QCOMPARE(int(out[2]), 32767);
    }

    void constantMapExportsZeros()
    {
        MapData map(QStringLiteral("m"));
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
        MapData map(QStringLiteral("m"));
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
        MapData map(QStringLiteral("m"));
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
        MapData map(QStringLiteral("m"));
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
            text += (walk.newRow ? QStringLiteral("\n") : QStringLiteral(" "))
                + QString::number(std::isnan(v) ? 0.0 : v, 'g', 6);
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
        MapData map(QStringLiteral("m"));
        map.resetToRegion(ac);
        map.setData(1, 1, 1, 1, 1.0);
        map.setData(4, 4, 1, 1, 4.0);
        map.deglitch2(100); // a processed copy to spread as well: the same values
        map.setData(10, 10, 1, 1, 9.0);
        QCOMPARE(map.bytesHeld(), qint64(2 * 4 * sizeof(double)));
        const QVector<double> processed = mapPixels(map, true);
        map.setData(3, 0, 0, 0, 7.0);
        QCOMPARE(map.bytesHeld(), qint64(2 * 36 * sizeof(double)));
        QVERIFY(map.cellLayout().perPixel);
        QVector<double> expected = pixelModel(ac, {1.0, 0.0, 0.0, 4.0});
        QCOMPARE(mapPixels(map, true), processed);
        QCOMPARE(processed, expected);
        expected[3] = 7.0;
        QCOMPARE(mapPixels(map), expected);
        QCOMPARE(map.dataMax, 9.0);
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
        MapData map(QStringLiteral("m"));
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
        MapData map(QStringLiteral("m"));
        map.resetToRegion(region(6, 3, 1, QRectF(0, 0, 6, 3)));
        map.setData(1, 1, 1, 1, 0.1234567);
        map.setData(4, 1, 1, 1, -25000000.0);
        const QString path = dir.filePath(QStringLiteral("map.txt"));
        map.saveAsText(QFileInfo(path), false, true);
        QCOMPARE(readAll(path), QByteArray("1 1 0.123457\n4 1 -2.5e+07\n"));
    }

    void textExportToAFolderThatIsNotThere()
    {
        MapData map(QStringLiteral("m"));
        fillPixels(map, 1, 1, {1});
        QTest::ignoreMessage(QtDebugMsg, "Can't open /nonexistent-dir/nowhere/map.txt: No such file or directory");
        map.saveAsText(QFileInfo(QStringLiteral("/nonexistent-dir/nowhere/map.txt")), true, true);
    }

    void deglitchOneBlock()
    {
        MapData map(QStringLiteral("m"));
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
        MapData map(QStringLiteral("m"));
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

    // Bins of one pixel every second pixel of a 5 × 3 image: centres x 0, 2, 4 on the rows 0 and
    // 2. Each filter writes a debug line with the row at the first bin of each row, pass by pass;
    // the neighbours are the bins ± dx, ± dy away, and the pixels between the bins read 0.
    void filtersOverSpacedBins_data()
    {
        QTest::addColumn<bool>("second"); // deglitch2(10) instead of deglitch
        QTest::addColumn<QStringList>("lines");
        // deglitch: only (2, 0) and (2, 2) have both row neighbours, no bin both column ones;
        // e = 0 but at (2, 2), |2·50 − 1 − 1| = 98; T = 2 · 98 / 6 ≈ 32.7, so (2, 2) takes the
        // mean of its neighbours inside, (0, 2), (4, 2) and (2, 0), all 1.
        QTest::newRow("deglitch") << false
                                  << QStringList{QStringLiteral("deglitch 0"), QStringLiteral("deglitch 2"),
                                                 QStringLiteral("deglitch 2 0"), QStringLiteral("deglitch 2 2")};
        // deglitch2(10): M = 1 (the five 1s); (2, 2) is 49 off and takes the mean of the five
        // neighbours inside, all 1.
        QTest::newRow("deglitch2") << true
                                   << QStringList{QStringLiteral("deglitch2 0"), QStringLiteral("deglitch2 2"),
                                                  QStringLiteral("deglitch 2 0"), QStringLiteral("deglitch 2 2")};
    }
    void filtersOverSpacedBins()
    {
        QFETCH(bool, second);
        QFETCH(QStringList, lines);
        AnalyzeCond ac;
        ac.init(5, 3, 0, 0, QRectF(0, 0, 5, 3), 2, 2);
        MapData map(QStringLiteral("m"));
        map.resetToRegion(ac);
        QVERIFY(!map.cellLayout().perPixel);
        const int xs[6] = {0, 2, 4, 0, 2, 4}, ys[6] = {0, 0, 0, 2, 2, 2};
        for (int k = 0; k < 6; ++k)
            map.setData(xs[k], ys[k], 0, 0, k == 4 ? 50.0 : 1.0);
        QStringList seen;
        debugLines = &seen;
        const QtMessageHandler previous = qInstallMessageHandler(keepDebugLine);
        if (second)
            map.deglitch2(10);
        else
            map.deglitch();
        qInstallMessageHandler(previous);
        debugLines = nullptr;
        QCOMPARE(seen, lines);
        for (int k = 0; k < 6; ++k)
            QCOMPARE(map.valueAt(xs[k], ys[k], true), 1.0);
        QCOMPARE(map.valueAt(1, 0, true), 0.0);
        QCOMPARE(map.valueAt(2, 1, true), 0.0);
        QCOMPARE(map.procMin, 1.0);
        QCOMPARE(map.procMax, 1.0);
        QCOMPARE(map.valueAt(2, 2), 50.0); // data itself is untouched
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
        MapData map(QStringLiteral("m"));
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

    // A reset gives every map fresh zeros in memory the system hands out as values are
    // written: the maps a run resets and never fills (its unused rows) take no memory, also
    // right after maps of the same size were filled and let go.
    void resetMapsTakeNoMemoryTillWritten()
    {
        constexpr int side = 256, maps = 40;
        constexpr qint64 bytesEach = qint64(side) * side * qint64(sizeof(double));
        AnalyzeCond ac;
        ac.init(side, side, 0, 0, QRectF(0, 0, side, side), 1, 1);
        std::vector<std::unique_ptr<MapData>> all;
        for (int k = 0; k < maps; ++k)
            all.push_back(std::make_unique<MapData>(QStringLiteral("m%1").arg(k)));
        qint64 filled = 0, reset = 0;
        // Two runs, so that the second one's reset follows arrays let go by the first.
        for (int run = 0; run < 2; ++run) {
            for (auto &m : all) {
                m->resetToRegion(ac);
                QVERIFY(m->data);
                std::fill(m->data, m->data + m->cellLayout().count(), 1.5);
            }
            filled = residentBytes();
            for (auto &m : all)
                m->resetToRegion(ac);
            reset = residentBytes();
        }
        for (auto &m : all) {
            const double *v = m->data;
            QVERIFY(v);
            QVERIFY(std::all_of(v, v + m->cellLayout().count(), [](double x) { return x == 0.0; }));
            QCOMPARE(m->valueAt(side - 1, side - 1), 0.0);
        }
#ifdef Q_OS_LINUX
        // The reading of every value above made no page resident: zero pages are shared.
        QVERIFY2(filled - reset > maps * bytesEach * 3 / 4,
                 qPrintable(QStringLiteral("%1 MB resident when filled, %2 MB after the reset")
                                .arg(filled >> 20).arg(reset >> 20)));
#else
        Q_UNUSED(filled);
        Q_UNUSED(reset);
#endif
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
        MapData map(QStringLiteral("LCF Ref 1"));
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
};

QTEST_GUILESS_MAIN(TestMapData)
#include "tst_mapdata.moc"
