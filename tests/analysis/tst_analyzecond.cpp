/*
 * Checks how a rectangular region is divided into bins and visited row by row. init() turns half
 * sizes, a region and steps into bounds, increments and a first centre; begin() starts the walk
 * and next() advances it until it returns false. The first bin is therefore handled before next()
 * is asked, which is why the loops are do-while. Some tests compare the centres and row flags
 * gathered by walk(), others the pixels written by fillBlock(). The bounding tests first limit
 * sizes and regions to the image, then walk the result.
 */
#include "analysis/AnalyzeCond.h"
#include "support/CoreTestSupport.h"

#include <QtTest>

#include <algorithm>
#include <cmath>

class TestAnalyzeCond : public QObject
{
    Q_OBJECT

    struct Walk
    {
        QVector<QPoint> centres;
        QVector<bool> newRows;
    };

    // Takes the walker by value, so the caller's position stays put while begin() restarts the
    // copy. The size cap turns a walk that would not end into a wrong count instead of a hung
    // test.
    static Walk walk(AnalyzeCond ac)
    {
        Walk w;
        ac.begin();
        do {
            w.centres << QPoint(ac.cx, ac.cy);
            w.newRows << ac.newRow;
        } while (ac.next() && w.centres.size() < 100000);
        return w;
    }

private slots:
    void initTestCase() { initCoreTestGlobals(); }

    void defaultsAndReset()
    {
        AnalyzeCond ac;
        QCOMPARE(ac.W, 0);
        QCOMPARE(ac.dx, 1);
        QCOMPARE(ac.dy, 1);
        QVERIFY(ac.newRow);
        // Half sizes of 1 make both steps 3 and next() moves the centre, so reset() has changed
        // values to undo.
        ac.init(100, 80, 1, 1, QRectF(10, 20, 30, 10), -1, -1);
        ac.next();
        ac.reset();
        QCOMPARE(ac.W, 0);
        QCOMPARE(ac.x1, 0);
        QCOMPARE(ac.cx, 0);
        QCOMPARE(ac.dx, 1);
        QVERIFY(ac.newRow);
    }

    void initTruncatesSums()
    {
        AnalyzeCond ac;
        ac.init(100, 80, 1, 1, QRectF(10.5, 20.7, 30.2, 9.9), -1, -1);
        QCOMPARE(ac.dx, 3);
        QCOMPARE(ac.dy, 3);
        QCOMPARE(ac.x0, 10);
        QCOMPARE(ac.x1, 40);
        QCOMPARE(ac.y0, 20);
        // The far edge is the truncated sum, not a sum of truncated parts: 20.7 + 9.9 = 30.6 gives
        // 30, where 20 + 9 would give 29.
        QCOMPARE(ac.y1, 30);
        QCOMPARE(ac.cx, 11);
        QCOMPARE(ac.cy, 21);

        const Walk w = walk(ac);
        // Centres 11, 14, ... 38 make 10 bins per row, and 21, 24, 27 make 3 rows. The far edges
        // are exclusive: a bin starting at x = 40 or y = 30 is not visited.
        QCOMPARE(w.centres.size(), 30);
        QCOMPARE(w.centres.first(), QPoint(11, 21));
        QCOMPARE(w.centres.at(9), QPoint(38, 21));
        QCOMPARE(w.centres.at(10), QPoint(11, 24));
        QCOMPARE(w.centres.last(), QPoint(38, 27));
        for (int i = 0; i < w.centres.size(); ++i)
            QCOMPARE(w.newRows.at(i), w.centres.at(i).x() == 11);
    }

    void reversedArea()
    {
        AnalyzeCond ac;
        // A negative width puts the far edge at 50 - 10 = 40; the bounds come out in ascending
        // order all the same.
        ac.init(100, 100, 0, 0, QRectF(50, 60, -10, -5), -1, -1);
        QCOMPARE(ac.x0, 40);
        QCOMPARE(ac.x1, 50);
        QCOMPARE(ac.y0, 55);
        QCOMPARE(ac.y1, 60);
    }

    void bins_data()
    {
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<int>("bx");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("perRow");
        QTest::addColumn<int>("rows");
        QTest::newRow("every pixel") << QRectF(2, 3, 5, 4) << 0 << -1 << 5 << 4;
        // Even with no extent the starting bin is visited, since the end is tested only when
        // moving on.
        QTest::newRow("empty region: one bin") << QRectF() << 0 << -1 << 1 << 1;
        QTest::newRow("zero width, some height") << QRectF(4, 0, 0, 3) << 0 << -1 << 1 << 3;
        // Bins of 2 * 2 + 1 = 5 pixels start at 0, 5 and 10; the last counts although it reaches
        // past 13.
        QTest::newRow("13 wide, bx 2") << QRectF(0, 0, 13, 5) << 2 << -1 << 3 << 1;
        // A step of 0 would stay on the first bin for ever; it is one bin width.
        QTest::newRow("step 0 is one bin width") << QRectF(0, 0, 13, 5) << 2 << 0 << 3 << 1;
        QTest::newRow("explicit step 2") << QRectF(0, 0, 6, 2) << 0 << 2 << 3 << 1;
    }
    void bins()
    {
        QFETCH(QRectF, area);
        QFETCH(int, bx);
        QFETCH(int, step);
        QFETCH(int, perRow);
        QFETCH(int, rows);
        AnalyzeCond ac;
        ac.init(13, 13, bx, bx, area, step, step);
        // Checked before the walk, because a zero step would keep it on the same bin.
        QVERIFY(ac.dx >= 1 && ac.dy >= 1);
        const Walk w = walk(ac);
        QCOMPARE(w.centres.size(), perRow * rows);
        QCOMPARE(int(std::count(w.newRows.begin(), w.newRows.end(), true)), rows);
    }

    // Half sizes and regions as typed or given by a script, on a 13 x 7 image: magnitudes no
    // larger than the image, edges at most one bin (2 * half + 1) outside it.
    void boundedByTheImage_data()
    {
        QTest::addColumn<QString>("typedW");
        QTest::addColumn<QString>("typedH");
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<int>("bx");
        QTest::addColumn<int>("by");
        QTest::addColumn<QRectF>("bounded");
        const QRectF inside(10.5, 2.7, 2.2, 3.9);
        QTest::newRow("within: unchanged") << "2" << "-3" << inside << 2 << 3 << inside;
        QTest::newRow("largest int") << "2147483647" << "2147483647" << inside << 13 << 7 << inside;
        // The sign is dropped before the limit applies, so both int extremes end at the image
        // size.
        QTest::newRow("smallest int") << "-2147483648" << "-2147483648" << inside << 13 << 7 << inside;
        QTest::newRow("beyond int: no number") << "2147483648" << "x" << inside << 0 << 0 << inside;
        // The right edge stops at 13 + 1 = 14 for half size 0, the bottom at 7 + 3 = 10 for half
        // size 1.
        QTest::newRow("huge region") << "0" << "1" << QRectF(0, 0, 2147483647.0, 2147483647.0) << 0 << 1
                                     << QRectF(0, 0, 14, 10);
        // Both x edges lie far left and meet at -3, leaving width 0; y runs from -1 to the
        // untouched bottom edge 3, hence height 4.
        QTest::newRow("huge negative region") << "1" << "0" << QRectF(-2147483648.0, -2147483648.0, 1, 2147483648.0 + 3)
                                              << 1 << 0 << QRectF(-3, -1, 0, 4);
        QTest::newRow("one bin off the image stays") << "1" << "1" << QRectF(-3, -3, 19, 13) << 1 << 1
                                                     << QRectF(-3, -3, 19, 13);
    }
    void boundedByTheImage()
    {
        QFETCH(QString, typedW);
        QFETCH(QString, typedH);
        QFETCH(QRectF, area);
        QFETCH(int, bx);
        QFETCH(int, by);
        QFETCH(QRectF, bounded);
        const int W = 13, H = 7;
        QCOMPARE(boundedHalfSize(typedW, W), bx);
        QCOMPARE(boundedHalfSize(typedH, H), by);
        QCOMPARE(boundedArea(area, W, H, bx, by), bounded);
        // The walk over it ends after a few bins, with steps that move on.
        AnalyzeCond ac;
        ac.init(W, H, bx, by, bounded, -1, -1);
        QVERIFY(ac.dx >= 1 && ac.dy >= 1);
        // The finest case, one-pixel bins, spans at most 13 + 2 columns and 7 + 2 rows, 135 bins.
        QVERIFY(walk(ac).centres.size() <= 20 * 10);
    }

    void boundsWithoutImage()
    {
        // No image fixes a bound yet: the magnitude, within the int range.
        QCOMPARE(boundedHalfSize(qint64(-2147483648LL), -1), 2147483647);
        QCOMPARE(boundedHalfSize(qint64(-5), -1), 5);
        // NaN compares false with everything, so it needs a defined result: the lower limit, -(2 *
        // 0 + 1).
        QCOMPARE(boundedEdge(std::nan(""), 10, 0), -1.0);
    }

    void everyPixelOnce()
    {
        AnalyzeCond ac;
        ac.init(6, 5, 0, 0, QRectF(1, 1, 4, 3), -1, -1);
        QVector<double> map(30, 0.0);
        ac.begin();
        // Each visit writes the old value plus one, so a pixel visited twice would show 2 and a
        // skipped one 0.
        do
            ac.fillBlock(map.data(), map[ac.cy * 6 + ac.cx] + 1);
        while (ac.next());
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 6; ++x)
                QCOMPARE(map[y * 6 + x], (x >= 1 && x <= 4 && y >= 1 && y <= 3) ? 1.0 : 0.0);
        }
    }

    void fillBlockClipsAtTheImageEdge()
    {
        AnalyzeCond ac;
        ac.init(13, 5, 2, 2, QRectF(0, 0, 13, 5), -1, -1);
        QVector<double> map(13 * 5, 0.0);
        ac.begin();
        ac.next();
        ac.next();
        QCOMPARE(ac.cx, 12); // the last bin spans 10 to 14
        // Columns 13 and 14 do not exist; in this row-by-row map, writing them would spill into
        // columns 0 and 1 of the next row, which must stay 0.
        ac.fillBlock(map.data(), 7.0);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 13; ++x)
                QCOMPARE(map[y * 13 + x], x >= 10 ? 7.0 : 0.0);
        }
    }
};

QTEST_GUILESS_MAIN(TestAnalyzeCond)
#include "tst_analyzecond.moc"
