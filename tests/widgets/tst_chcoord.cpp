/*
 * Checks the mapping between real coordinates and screen pixels, the near-edge tests and the
 * choice of tick steps. The mapping works on three windows: the screen, the inner window within it
 * and the real range spread over the inner one. setScreen overwrites the inner window, so
 * applyMargins or setInner has to come after it. The expected numbers in the rows are worked out
 * by hand from the window corners. niceTicks is static and needs none of this state, and the other
 * tests build a ChCoord of their own, so nothing carries over between rows.
 */
#include "support/TestSupport.h"
#include "widgets/ChCoord.h"

#include <QtTest>

#include <cmath>
#include <limits>

// Qt Test runs the private slots; a slot whose name ends in _data fills the table for the test of
// the same name, which then runs once for each row. The type given to addColumn has to be the type
// that QFETCH asks for, or the run aborts.
class TestChCoord : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTestGlobals(); }

    void constructorWindowsAndConstants()
    {
        ChCoord c;
        QCOMPARE(c.parent(), nullptr);
        QCOMPARE(c.realToScreenX(0.25), 0.25); // all three windows 0..1: the identity
        QCOMPARE(c.screenToRealY(0.75), 0.75);
        QCOMPARE(c.labelDivisorA, 20);
        QCOMPARE(c.labelDivisorB, 25);
        QCOMPARE(c.labelShrink, 0.85);
    }

    void applyMargins_data()
    {
        QTest::addColumn<QRectF>("screen"); // x0, y0 as topLeft; x1, y1 as width/height fields
        QTest::addColumn<double>("ix0");
        QTest::addColumn<double>("ix1");
        QTest::addColumn<double>("iy0");
        QTest::addColumn<double>("iy1");
        // Corners (x0, y0, x1, y1) carried in a QRectF as (x, y, w, h).
        QTest::newRow("plot 600x400, y up") << QRectF(0, 400, 600, 0) << 60.0 << 570.0 << 360.0 << 20.0;
        // The margin is 0.1 of the span at the first corner and 0.05 at the second, on both axes:
        // x becomes 0 + 20 and 200 - 10, y becomes 0 + 10 and 100 - 5.
        QTest::newRow("image 200x100, y down") << QRectF(0, 0, 200, 100) << 20.0 << 190.0 << 10.0 << 95.0;
        // The margins keep the sign of the span, so they still go inwards when x runs from right
        // to left: 600 - 60 = 540 and 0 + 30 = 30.
        QTest::newRow("x reversed") << QRectF(600, 0, 0, 400) << 540.0 << 30.0 << 40.0 << 380.0;
        // 0.1 * 333 = 33.3 and 0.05 * 333 = 16.65 are cut to whole pixels.
        QTest::newRow("odd width") << QRectF(0, 0, 333, 333) << 33.0 << 317.0 << 33.0 << 317.0;
    }
    void applyMargins()
    {
        QFETCH(QRectF, screen);
        ChCoord c;
        // width() and height() hand back the second corner as it was stored. right() and bottom()
        // would add the first corner to it and give a wrong window.
        c.setScreen(screen.x(), screen.y(), screen.width(), screen.height());
        QCOMPARE(c.ix0, screen.x()); // setScreen copies the screen into the inner window
        QCOMPARE(c.iy1, screen.height());
        c.applyMargins();
        QTEST(c.ix0, "ix0");
        QTEST(c.ix1, "ix1");
        QTEST(c.iy0, "iy0");
        QTEST(c.iy1, "iy1");
        QCOMPARE(c.sx0, screen.x()); // the screen window itself is untouched
        QCOMPARE(c.sy0, screen.y());
    }

    void mappingBothWays_data()
    {
        QTest::addColumn<bool>("margins");
        QTest::addColumn<QRectF>("screen"); // corners (x0, y0, x1, y1)
        QTest::addColumn<QRectF>("real");   // corners (x0, y0, x1, y1)
        QTest::addColumn<QPointF>("realPoint");
        QTest::addColumn<QPointF>("screenPoint");
        QTest::addColumn<QPointF>("unitLength"); // realToScreenDX(1), realToScreenDY(1)
        // Inner x 60..570 over 0..10: 51 pixels a unit; inner y 360..20 over 0..1: -340.
        QTest::newRow("plot") << true << QRectF(0, 400, 600, 0) << QRectF(0, 0, 10, 1) << QPointF(5, 0.25)
                              << QPointF(315, 275) << QPointF(51, -340);
        // Without margins the inner window equals the screen: 600 pixels over 300 units are 2 a
        // unit, so 160 lands at (160 - 10) * 2 = 300.
        QTest::newRow("image view") << false << QRectF(0, 0, 600, 400) << QRectF(10, 20, 310, 220)
                                    << QPointF(160, 120) << QPointF(300, 200) << QPointF(2, 2);
        // On y, 10 units cover the way from pixel 100 to pixel 0, which is -10 a unit; the value 5
        // lands at 100 - 50 = 50.
        QTest::newRow("profile, y up") << false << QRectF(0, 100, 200, 0) << QRectF(0, 0, 2, 10)
                                       << QPointF(1, 5) << QPointF(100, 50) << QPointF(100, -10);
        // Here the real range runs backwards instead of the pixels: x has -10 pixels a unit, so
        // 2.5 lands at (2.5 - 10) * -10 = 75.
        QTest::newRow("real reversed") << false << QRectF(0, 0, 100, 100) << QRectF(10, 0, 0, 50)
                                       << QPointF(2.5, 25) << QPointF(75, 50) << QPointF(-10, 2);
    }
    void mappingBothWays()
    {
        QFETCH(bool, margins);
        QFETCH(QRectF, screen);
        QFETCH(QRectF, real);
        QFETCH(QPointF, realPoint);
        QFETCH(QPointF, screenPoint);
        QFETCH(QPointF, unitLength);
        ChCoord c;
        c.setScreen(screen.x(), screen.y(), screen.width(), screen.height());
        // The margins have to be applied after setScreen, which would set the inner window back to
        // the whole screen.
        if (margins)
            c.applyMargins();
        c.setReal(real.x(), real.y(), real.width(), real.height());
        QVERIFY(nearlyEqual(c.realToScreenX(realPoint.x()), screenPoint.x()));
        QVERIFY(nearlyEqual(c.realToScreenY(realPoint.y()), screenPoint.y()));
        QVERIFY(nearlyEqual(c.screenToRealX(screenPoint.x()), realPoint.x()));
        QVERIFY(nearlyEqual(c.screenToRealY(screenPoint.y()), realPoint.y()));
        QVERIFY(nearlyEqual(c.realToScreenDX(1), unitLength.x()));
        QVERIFY(nearlyEqual(c.realToScreenDY(1), unitLength.y()));
        // Lengths convert without the window's origin but with their sign: in the plot row -340
        // pixels on y give +1 again.
        QVERIFY(nearlyEqual(c.screenToRealDX(unitLength.x()), 1));
        QVERIFY(nearlyEqual(c.screenToRealDY(unitLength.y()), 1));
    }

    void setRealAxesSeparately()
    {
        ChCoord c;
        c.setScreen(0, 0, 100, 100);
        c.setReal(0, 0, 1, 1);
        // Replacing one axis leaves the other alone: 15 is now the middle of 10..20, while y still
        // runs over 0..1.
        c.setRealX(10, 20);
        QCOMPARE(c.realToScreenX(15), 50.0);
        QCOMPARE(c.realToScreenY(0.5), 50.0);
        c.setRealY(-1, 1);
        // 0.5 lies 1.5 above the start of a range 2 wide, so it lands at 1.5 / 2 * 100 = 75.
        QCOMPARE(c.realToScreenY(0.5), 75.0);
        // The real range now starts at the inner corner, so 10 moves to pixel 50 while the screen
        // corner stays at 0.
        c.setInner(50, 50, 100, 100);
        QCOMPARE(c.realToScreenX(10), 50.0);
        QCOMPARE(c.sx0, 0.0);
    }

    void offsetsAndClamps()
    {
        ChCoord c;
        c.setScreen(0, 400, 600, 0);
        c.applyMargins();
        c.setReal(0, 0, 10, 1);
        // (315 - 60) / 51 = 5 on x, and (275 - 360) / -340 = 0.25 on y.
        QVERIFY(nearlyEqual(c.screenToRealOffsetX(315), 5));
        QVERIFY(nearlyEqual(c.screenToRealOffsetY(275), 0.25));
        c.setReal(5, 0, 15, 1);
        QVERIFY(nearlyEqual(c.screenToRealOffsetX(315), 5)); // distance from rx0, not the value
        QCOMPARE(c.screenToRealClampedX(0), 5.0);             // left of the inner window
        QCOMPARE(c.screenToRealClampedX(600), 15.0);
        // Pixel 400 lies below the inner window, which starts at 360, and gives the real value at
        // that end.
        QCOMPARE(c.screenToRealClampedY(400), 0.0);
        QCOMPARE(c.screenToRealClampedY(0), 1.0);
        c.setReal(15, 1, 5, 0); // reversed corners clamp the same way
        QCOMPARE(c.screenToRealClampedX(0), 15.0);
        QCOMPARE(c.screenToRealClampedX(600), 5.0);
    }

    void nearEdges_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<bool>("nearInner");  // inner x 60..570, c = 51
        QTest::addColumn<bool>("nearScreen"); // screen x 0..600, c = 60
        // The band c is a tenth of the window's width. 300 is 240 away from the nearer inner edge,
        // far more than 51.
        QTest::newRow("inside both") << 300.0 << false << false;
        QTest::newRow("inner left band") << 100.0 << true << false;
        // 111 - 60 is exactly 51, and a point at exactly that distance no longer counts as near.
        QTest::newRow("band edge exclusive") << 111.0 << false << false;
        QTest::newRow("screen left band") << 59.0 << true << true;
        // 545 is 25 from the inner edge at 570 and 55 from the screen edge at 600, within 51 and
        // 60.
        QTest::newRow("right bands") << 545.0 << true << true;
        // 700 is 130 past the inner edge and 100 past the screen edge, more than either band is
        // wide, and still counts as near.
        QTest::newRow("outside") << 700.0 << true << true;
    }
    void nearEdges()
    {
        QFETCH(double, x);
        ChCoord c;
        c.setScreen(0, 400, 600, 0);
        c.applyMargins();
        QTEST(c.nearInnerEdgeX(x), "nearInner");
        QTEST(c.nearScreenEdgeX(x), "nearScreen");
        // On y: inner 20..360, c = 34; screen 0..400, c = 40.
        QVERIFY(c.nearInnerEdgeY(50));
        QVERIFY(!c.nearInnerEdgeY(200));
        QVERIFY(c.nearScreenEdgeY(390));
        QVERIFY(!c.nearScreenEdgeY(350));
    }

    void tickStep_data()
    {
        QTest::addColumn<double>("innerWidth");
        QTest::addColumn<double>("realWidth");
        QTest::addColumn<double>("unit");
        QTest::addColumn<double>("expected");
        QTest::newRow("51 px a unit") << 510.0 << 10.0 << 1.0 << 1.0;
        // The unit is multiplied by 1, 2, 5, 10 and so on until the step covers more than 30
        // pixels: 1 gives 10, 2 gives 20, 5 gives 50.
        QTest::newRow("10 px a unit") << 100.0 << 10.0 << 1.0 << 5.0;
        QTest::newRow("exactly 30 px is not enough") << 30.0 << 100.0 << 1.0 << 200.0; // 100 -> 30 px
        QTest::newRow("unit 0.5") << 100.0 << 10.0 << 0.5 << 5.0;                       // 2.5 -> 25, 5 -> 50
        // On a reversed scale a step has a negative length in pixels, so none exceeds the 30
        // wanted and the search ends at its upper limit.
        QTest::newRow("reversed scale") << 510.0 << -10.0 << 1.0 << 1e8;
    }
    void tickStep()
    {
        QFETCH(double, innerWidth);
        QFETCH(double, realWidth);
        QFETCH(double, unit);
        ChCoord c;
        c.setScreen(0, 0, innerWidth, 100);
        c.setReal(0, 0, realWidth, 1);
        QTEST(c.tickStep(unit, 30), "expected");
    }

    void niceTicks_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("last");
        QTest::newRow("0..1") << 0.0 << 1.0 << 0.2 << 0.0 << 1.0;
        QTest::newRow("2..9, n = 7") << 2.0 << 9.0 << 1.0 << 2.0 << 9.0;
        QTest::newRow("0..10, p = 10") << 0.0 << 10.0 << 2.0 << 0.0 << 10.0;
        // first is the smallest multiple of the step inside the range and last the largest: 8950 /
        // 20 = 447.5 goes up to 448 * 20 = 8960, and 9100 is itself a multiple.
        QTest::newRow("energies") << 8950.0 << 9100.0 << 20.0 << 8960.0 << 9100.0;
        QTest::newRow("absorbance") << -0.03 << 0.27 << 0.05 << 0.0 << 0.25;
        QTest::newRow("n = 9") << 0.0 << 9.5 << 2.0 << 0.0 << 8.0;
        QTest::newRow("n = 4, negative") << -5.0 << -1.0 << 0.5 << -5.0 << -1.0;
        QTest::newRow("n = 3") << 0.3 << 3.7 << 0.5 << 0.5 << 3.5;
    }
    void niceTicks()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        double s = -1, f = -1, l = -1;
        QVERIFY(ChCoord::niceTicks(a, b, &s, &f, &l));
        QFETCH(double, step);
        QFETCH(double, first);
        QFETCH(double, last);
        QVERIFY2(nearlyEqual(s, step, 1e-12), qPrintable(QString::number(s, 'g', 17)));
        // first and last can be 0, where a purely relative tolerance would demand exact equality;
        // qMax keeps the tolerance at 1e-12 or more.
        QVERIFY2(qAbs(f - first) <= 1e-12 * qMax(1.0, qAbs(first)), qPrintable(QString::number(f, 'g', 17)));
        QVERIFY2(qAbs(l - last) <= 1e-12 * qMax(1.0, qAbs(last)), qPrintable(QString::number(l, 'g', 17)));
    }

    // Empty, reversed and non-finite ranges, and ranges too narrow for their magnitude, report
    // that there is no step; the customary loop from first to last then does not run at all.
    void niceTicksWithoutStep_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("empty") << 1.0 << 1.0;
        QTest::newRow("reversed") << 2.0 << 1.0;
        QTest::newRow("sentinels of an empty spectrum") << 1e300 << -1e300;
        QTest::newRow("NaN start") << nan << 1.0;
        QTest::newRow("NaN end") << 0.0 << nan;
        QTest::newRow("infinite end") << 0.0 << inf;
        // Both ends are finite, but their distance of 2e308 is beyond the largest double and
        // becomes infinite.
        QTest::newRow("overflowing width") << -1e308 << 1e308;
        // Step 5000 at 1e20, where neighbouring doubles are 16384 apart.
        QTest::newRow("below resolution") << 1e20 << 1e20 + 32768;
    }
    void niceTicksWithoutStep()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        // The start values would fail the checks below, so the test also proves that niceTicks
        // writes its outputs when it returns false.
        double step = -1, first = -1, last = -1;
        QVERIFY(!ChCoord::niceTicks(a, b, &step, &first, &last));
        QCOMPARE(step, 0.0);
        QVERIFY(first > last);
        int ticks = 0;
        for (double v = first; v <= last && ticks < 1000; v += step)
            ++ticks;
        QCOMPARE(ticks, 0);
    }
};

// The class with Q_OBJECT stands in a source file, so the code that moc generates for it has to be
// included after it, below.
QTEST_MAIN(TestChCoord)
#include "tst_chcoord.moc"
