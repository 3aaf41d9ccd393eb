/*
 * Checks a list of (energy, value) points with running extremes, linear lookup and a moving
 * average. append updates the extremes from the stored energies, whereas lookups work on effective
 * energies, the stored ones less the shift when it is switched on. Between points the lookup
 * interpolates, and outside them it extends the first or last segment. smooth fills a second list
 * that is matched to the points by index and is not refreshed by later appends, so it has to be
 * called again after the points change.
 */
#include "spectrum/Spectrum.h"

#include "support/CoreTestSupport.h"

#include <QtTest>

class TestSpectrum : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initCoreTestGlobals(); }

    void newSpectrum();
    void appendExtremes();
    void resetRangeAndMembers();
    void emptySpectrum();
    void onePoint();
    void valueAt_data();
    void valueAt();
    void equalEnergiesGiveMean();
    void shiftedLookup();
    void smooth_data();
    void smooth();
    void smoothedLookup();
    void staleSmoothedListStaysInRange();
    void copiesAreIndependent();
};

void TestSpectrum::newSpectrum()
{
    const Spectrum s;
    QVERIFY(s.use);
    QVERIFY(s.points.isEmpty());
    QVERIFY(s.smoothed.isEmpty());
    // The range starts inside out, so the first appended point replaces minimum and maximum alike.
    QCOMPARE(s.minX, 1e300);
    QCOMPARE(s.minY, 1e300);
    QCOMPARE(s.maxX, -1e300);
    QCOMPARE(s.maxY, -1e300);
    // Neither start value is a possible position in the list, so the indices may be used only
    // after a point has been appended. The hexadecimal checks below fix the same two values as bit
    // patterns.
    QCOMPARE(s.minYIndex, -1879048193);
    QCOMPARE(s.maxYIndex, 1879048193);
    QCOMPARE(quint32(s.minYIndex), 0x8FFFFFFFu);
    QCOMPARE(quint32(s.maxYIndex), 0x70000001u);
    QVERIFY(!s.shifted);
    QCOMPARE(s.shift, 0.0);
}

void TestSpectrum::appendExtremes()
{
    Spectrum s;
    const double ys[] = {5, 1, 1, 9, 9};
    // Deliberately unsorted: append keeps the order given and does not need rising energies to
    // find the smallest and largest x.
    const double xs[] = {3, 1, 7, 7, 2};
    for (int i = 0; i < 5; ++i)
        s.append(xs[i], ys[i]);
    QCOMPARE(s.points.size(), 5);
    QCOMPARE(s.points.at(3), QPointF(7, 9));
    // Strict comparisons: the earliest of equal extremes keeps its index.
    QCOMPARE(s.minYIndex, 1);
    QCOMPARE(s.maxYIndex, 3);
    QCOMPARE(s.minY, 1.0);
    QCOMPARE(s.maxY, 9.0);
    QCOMPARE(s.minX, 1.0);
    QCOMPARE(s.maxX, 7.0);

    // The extremes ignore the shift.
    Spectrum t;
    t.shifted = true;
    t.shift = 100;
    t.append(8000, 1);
    QCOMPARE(t.minX, 8000.0);
    QCOMPARE(t.maxX, 8000.0);
    QCOMPARE(t.minYIndex, 0);
    QCOMPARE(t.maxYIndex, 0);
}

void TestSpectrum::resetRangeAndMembers()
{
    Spectrum s;
    s.append(1, 2);
    s.append(3, 4);
    s.smooth(2);
    s.use = false;
    s.shifted = true;
    s.shift = 1.5;

    // Resets the extremes alone; points, smoothed values, use and shift survive. The points kept
    // are not scanned again, so the range then covers only what is appended later.
    s.resetRange();
    QCOMPARE(s.minX, 1e300);
    QCOMPARE(s.maxY, -1e300);
    QCOMPARE(s.minYIndex, -1879048193);
    QCOMPARE(s.maxYIndex, 1879048193);
    QCOMPARE(s.points.size(), 2);
    QCOMPARE(s.smoothed.size(), 2);
    QVERIFY(!s.use);
    QVERIFY(s.shifted);
    QCOMPARE(s.shift, 1.5);

    // Moves the range off its start values, so that resetMembers has something to undo. That call
    // also restores use and the shift, but still keeps both lists.
    s.append(0, 0);
    s.resetMembers();
    QVERIFY(s.use);
    QVERIFY(!s.shifted);
    QCOMPARE(s.shift, 0.0);
    QCOMPARE(s.minX, 1e300);
    QCOMPARE(s.maxYIndex, 1879048193);
    QCOMPARE(s.points.size(), 3);
    QCOMPARE(s.smoothed.size(), 2);
}

void TestSpectrum::emptySpectrum()
{
    // With no points a lookup gives 0 and indexes nothing, for the raw and the smoothed list
    // alike.
    Spectrum s;
    QCOMPARE(s.valueAt(8000), 0.0);
    s.smooth(2);
    QVERIFY(s.smoothed.isEmpty());
    QCOMPARE(s.smoothedValueAt(8000), 0.0);
}

void TestSpectrum::onePoint()
{
    Spectrum s;
    s.append(8000, 0.7);
    s.smooth(2);
    // One point defines no line, so its value holds for every energy, far outside as well as at
    // the point itself. The shift switched on below makes no difference either.
    for (double e : {-1e9, 0.0, 7999.0, 8000.0, 9000.0}) {
        QCOMPARE(s.valueAt(e), 0.7);
        QCOMPARE(s.smoothedValueAt(e), 0.7);
    }
    s.shifted = true;
    s.shift = 50;
    QCOMPARE(s.valueAt(8000), 0.7);
    QCOMPARE(s.valueAt(-3), 0.7);
}

void TestSpectrum::valueAt_data()
{
    QTest::addColumn<QVector<QPointF>>("pts");
    QTest::addColumn<double>("e");
    QTest::addColumn<double>("expected");

    // Two points: every energy lies on their line, y = 2x − 1.
    const QVector<QPointF> two = {{1, 1}, {3, 5}};
    QTest::newRow("two inside") << two << 2.0 << 3.0;
    QTest::newRow("two below") << two << -1.0 << -3.0;
    QTest::newRow("two above") << two << 10.0 << 19.0;
    QTest::newRow("two at first") << two << 1.0 << 1.0;
    QTest::newRow("two at last") << two << 3.0 << 5.0;

    // Uneven grid: 0 → 0, 1 → 10, 3 → 30, 4 → 0, 10 → 60.
    const QVector<QPointF> grid = {{0, 0}, {1, 10}, {3, 30}, {4, 0}, {10, 60}};
    // The first segment rises by 10 per unit, so two units below it the value is -20.
    QTest::newRow("extrapolate below") << grid << -2.0 << -20.0;
    QTest::newRow("first point") << grid << 0.0 << 0.0;
    QTest::newRow("inner point") << grid << 3.0 << 30.0;
    QTest::newRow("between 1 and 3") << grid << 2.5 << 25.0;
    // A quarter of the way down from 30 to 0: 30 - 30·0.25 = 22.5.
    QTest::newRow("between 3 and 4") << grid << 3.25 << 22.5;
    QTest::newRow("between 4 and 10") << grid << 7.0 << 30.0;
    QTest::newRow("last point") << grid << 10.0 << 60.0;
    // The last segment rises by 60/6 = 10 per unit, so three units beyond it the value is 60 + 30.
    QTest::newRow("extrapolate above") << grid << 13.0 << 90.0;
}

void TestSpectrum::valueAt()
{
    QFETCH(QVector<QPointF>, pts);
    QFETCH(double, e);
    QFETCH(double, expected);
    Spectrum s;
    for (const QPointF &p : pts)
        s.append(p.x(), p.y());
    QVERIFY2(nearlyEqual(s.valueAt(e), expected), qPrintable(QString::number(s.valueAt(e), 'g', 17)));
    // The same values as smoothed values give the same lookup.
    s.smoothed.clear();
    for (const QPointF &p : pts)
        s.smoothed.append(p.y());
    QVERIFY(nearlyEqual(s.smoothedValueAt(e), expected));
}

void TestSpectrum::equalEnergiesGiveMean()
{
    // The slope between equal energies would divide by zero. The mean, (1 + 3)/2 = 2, is given
    // instead, whatever energy is asked for.
    Spectrum s;
    s.append(5, 1);
    s.append(5, 3);
    QCOMPARE(s.valueAt(5), 2.0);
    QCOMPARE(s.valueAt(-100), 2.0);
    QCOMPARE(s.valueAt(100), 2.0);
}

void TestSpectrum::shiftedLookup()
{
    Spectrum s;
    s.append(7990, 1);
    s.append(8000, 4);
    s.append(8010, 2);
    s.shifted = true;
    // The effective energies become 7988, 7998 and 8008.
    s.shift = 2;
    QCOMPARE(s.valueAt(7998), 4.0); // the point stored at 8000
    // Halfway between 4 at 7998 and 2 at 8008.
    QCOMPARE(s.valueAt(8003), 3.0);
    // The slope is 3/10 per unit, so five units below 7988 the value is 1 - 1.5.
    QCOMPARE(s.valueAt(7983), -0.5); // extrapolated below the effective 7988
    QCOMPARE(s.effectiveX(1), 7998.0);
    QCOMPARE(s.points.at(1).x(), 8000.0); // the stored energies are never changed

    s.shifted = false;
    QCOMPARE(s.valueAt(8000), 4.0);
    QCOMPARE(s.effectiveX(1), 8000.0);
}

void TestSpectrum::smooth_data()
{
    QTest::addColumn<QVector<double>>("ys");
    QTest::addColumn<int>("k");
    QTest::addColumn<QVector<double>>("expected");
    const QVector<double> six = {1, 2, 3, 4, 5, 6};
    // The window is k neighbours on each side, cut off at the ends and divided by the values
    // really in it: the first result is (1 + 2 + 3)/3 = 2, the second (1 + 2 + 3 + 4)/4 = 2.5.
    QTest::newRow("k 2") << six << 2 << QVector<double>{2, 2.5, 3, 4, 4.5, 5};
    QTest::newRow("k 1") << six << 1 << QVector<double>{1.5, 2, 3, 4, 5, 5.5};
    QTest::newRow("k 0") << six << 0 << six;
    // Every window covers the whole list, so each result is 21/6 = 3.5.
    QTest::newRow("k wider than list") << six << 10 << QVector<double>(6, 3.5);
    QTest::newRow("one point") << QVector<double>{7} << 2 << QVector<double>{7};
    // An even ramp keeps its inner values under any symmetric window; these do not. The third is
    // (4 + 0 + 8 + 0 + 4)/5 = 3.2, the last (4 + 20 + 0)/3 = 8.
    QTest::newRow("uneven values") << QVector<double>{4, 0, 8, 0, 4, 20, 0} << 2
                                   << QVector<double>{4, 3, 3.2, 6.4, 6.4, 6, 8};
}

void TestSpectrum::smooth()
{
    QFETCH(QVector<double>, ys);
    QFETCH(int, k);
    QFETCH(QVector<double>, expected);
    Spectrum s;
    for (int i = 0; i < ys.size(); ++i)
        s.append(100 + i * 3, ys[i]);
    s.shifted = true; // smoothing looks at the values only
    s.shift = 7;
    // Longer than any expected result, so smooth has to replace the old list, not add to it or
    // overwrite only its start.
    s.smoothed = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    s.smooth(k);
    QCOMPARE(s.smoothed.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY2(nearlyEqual(s.smoothed[i], expected[i], 1e-12), qPrintable(QString::number(i)));
}

void TestSpectrum::smoothedLookup()
{
    Spectrum s;
    for (int i = 0; i < 6; ++i)
        s.append(10 + i, i + 1);
    s.smooth(2); // 2, 2.5, 3, 4, 4.5, 5
    QCOMPARE(s.smoothedValueAt(12), 3.0);
    QCOMPARE(s.smoothedValueAt(12.5), 3.5);
    // Extends the first smoothed segment, which rises by 0.5 per unit: 2 - 0.5.
    QCOMPARE(s.smoothedValueAt(9), 1.5);
    QCOMPARE(s.smoothedValueAt(16), 5.5);
    s.shifted = true;
    s.shift = 10;
    // Shifted by 10, the energy 2.5 corresponds to the stored 12.5.
    QCOMPARE(s.smoothedValueAt(2.5), 3.5);
}

// The points changed after the last smoothing: the lookup keeps to the points that have a
// smoothed value and never reads past either list.
void TestSpectrum::staleSmoothedListStaysInRange()
{
    Spectrum s;
    for (int i = 0; i < 4; ++i)
        s.append(i, 10 * i + 5);
    s.smooth(0); // 5, 15, 25, 35
    for (int i = 4; i < 40; ++i)
        s.append(i, 10 * i + 5);
    QCOMPARE(s.smoothed.size(), 4);
    QCOMPARE(s.smoothedValueAt(2), 25.0);
    QCOMPARE(s.smoothedValueAt(35), 355.0); // extrapolated from the first four
    QCOMPARE(s.smoothedValueAt(-1), -5.0);

    // Fewer points than smoothed values.
    s.smooth(0);
    s.points.resize(3);
    QCOMPARE(s.smoothedValueAt(10), 105.0);
    // One usable pair is left, so the lookup turns into the constant 5, as for a spectrum of one
    // point.
    s.points.resize(1);
    QCOMPARE(s.smoothedValueAt(10), 5.0);
    s.points.clear();
    QCOMPARE(s.smoothedValueAt(10), 0.0);

    // No smoothed value at all.
    Spectrum t;
    t.append(1, 1);
    t.append(2, 2);
    QCOMPARE(t.smoothedValueAt(1.5), 0.0);
}

void TestSpectrum::copiesAreIndependent()
{
    Spectrum a;
    a.append(1, 1);
    a.append(2, 4);
    a.smooth(2);
    Spectrum b = a;
    // Writes to the copy's lists, its range and its flag in turn; none of it may show in a,
    // although Qt containers share their data until one side writes.
    b.points[0] = QPointF(1, 100);
    b.smoothed[0] = -1;
    b.append(3, 9);
    b.shifted = true;
    QCOMPARE(a.points.size(), 2);
    QCOMPARE(a.points.at(0).y(), 1.0);
    // Both windows cover the two points, so each smoothed value of a is (1 + 4)/2.
    QCOMPARE(a.smoothed.at(0), 2.5);
    QCOMPARE(a.maxY, 4.0);
    QVERIFY(!a.shifted);

    Spectrum c;
    c = a;
    QCOMPARE(c.points, a.points);
    QCOMPARE(c.smoothed, a.smoothed);
    QCOMPARE(c.maxYIndex, 1);
}

QTEST_GUILESS_MAIN(TestSpectrum)
#include "tst_spectrum.moc"
