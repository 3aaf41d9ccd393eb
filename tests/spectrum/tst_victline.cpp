#include "spectrum/Constants.h"
#include "spectrum/VictLine.h"

#include "support/CoreTestSupport.h"

#include <QtTest>

#include <cmath>

namespace {

Spectrum spectrumOf(const QVector<QPointF> &pts)
{
    Spectrum s;
    for (const QPointF &p : pts)
        s.append(p.x(), p.y());
    return s;
}

VictLine straight(double c0, double slope, double rangeStart, double rangeEnd)
{
    VictLine l;
    l.linear = 1;
    l.c0 = c0;
    l.slope = slope;
    l.rangeStart = rangeStart;
    l.rangeEnd = rangeEnd;
    return l;
}

double victoreen(double c0, double C, double D, double E)
{
    const double l = hc / E;
    return c0 + C * l * l * l + D * l * l * l * l;
}

double cubicAt(const VictLine &l, double x)
{
    return ((l.a3 * x + l.a2) * x + l.a1) * x + l.a0;
}

double cubicSlopeAt(const VictLine &l, double x)
{
    return (3 * l.a3 * x + 2 * l.a2) * x + l.a1;
}

} // namespace

class TestVictLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initCoreTestGlobals(); }

    void newLine();
    void straightFitExact();
    void straightFitOnShiftedSpectrum();
    void straightFitOnePointInRange();
    void straightFitEmptyRange();
    void upperEndExcluded();
    void unsortedInputStopsTheFit();
    void tooFewPointsKeepTheLine();
    void victoreenFitExact();
    void lineValueForms();

    void bezierJunctionOfPre();
    void bezierJunctionOfPost();
    void bezierStopConditions_data();
    void bezierStopConditions();
    void victoreenLinesGetNoJunction();
    void junctionAtRangeEnd();
    void cubicJunctionOfPre();
    void cubicJunctionOfPost_data();
    void cubicJunctionOfPost();
    void cubicJunctionFailure();
    void crossesWithin();
};

void TestVictLine::newLine()
{
    const VictLine l;
    QVERIFY(!l.fitOk);
    QCOMPARE(l.linear, 1);
    QCOMPARE(l.junctionMode, 2);
    QVERIFY(!l.junctionActive);
    QVERIFY(l.junctionAfterEnd);
    QVERIFY(l.points.isEmpty());
    QVERIFY(l.controlPoints.isEmpty());
    QVERIFY(!l.shifted);
    QCOMPARE(l.c0 + l.C + l.D + l.slope + l.a0 + l.a1 + l.a2 + l.a3, 0.0);
    QCOMPARE(l.rangeStart, 0.0);
    QCOMPARE(l.rangeEnd, 0.0);
}

void TestVictLine::straightFitExact()
{
    // y = 2x + 1 with one point far off outside the range.
    const Spectrum s = spectrumOf({{1, 3}, {2, 5}, {3, 7}, {4, 9}, {5, 100}});
    VictLine l;
    QVERIFY(l.fit(s, 1, 5, 1));
    QVERIFY(l.fitOk);
    QCOMPARE(l.linear, 1);
    QCOMPARE(l.rangeStart, 1.0);
    QCOMPARE(l.rangeEnd, 5.0);
    QVERIFY(nearlyEqual(l.slope, 2, 1e-12));
    QVERIFY(nearlyEqual(l.c0, 1, 1e-12));
    QCOMPARE(l.nPoints, 4);
    QVERIFY(l.rms < 1e-12);

    // A least-squares line through scattered points: slope 0.9, c0 1.6 (by hand:
    // x = 0..4, y = 1, 3, 4, 4, 5; Σx 10, Σy 17, Σxy 43, Σx² 30).
    const Spectrum t = spectrumOf({{0, 1}, {1, 3}, {2, 4}, {3, 4}, {4, 5}});
    QVERIFY(l.fit(t, 0, 10, 1));
    QVERIFY(nearlyEqual(l.slope, 0.9, 1e-12));
    QVERIFY(nearlyEqual(l.c0, 1.6, 1e-12));
    // Residuals −0.6, 0.5, 0.6, −0.3, −0.2: S = 1.1.
    QVERIFY(nearlyEqual(l.rms, std::sqrt(1.1 / 5), 1e-12));
}

void TestVictLine::straightFitOnShiftedSpectrum()
{
    // The fit works on effective energies: stored 101..104 less a shift of 100.
    Spectrum s = spectrumOf({{101, 3}, {102, 5}, {103, 7}, {104, 9}});
    s.shifted = true;
    s.shift = 100;
    VictLine l;
    QVERIFY(l.fit(s, 1, 4.5, 1));
    QVERIFY(nearlyEqual(l.slope, 2, 1e-12));
    QVERIFY(nearlyEqual(l.c0, 1, 1e-9));
    QCOMPARE(l.nPoints, 4);
}

void TestVictLine::straightFitOnePointInRange()
{
    const Spectrum s = spectrumOf({{1, 1}, {2, 5}, {3, 3}});
    VictLine l;
    QVERIFY(!l.fit(s, 1.5, 2.5, 1));
    QVERIFY(!l.fitOk);
    QCOMPARE(l.slope, 0.0);
    QCOMPARE(l.c0, 5.0);
    QCOMPARE(l.nPoints, 1);
    QCOMPARE(l.rms, 0.0);
}

void TestVictLine::straightFitEmptyRange()
{
    const Spectrum s = spectrumOf({{1, 1}, {2, 5}, {3, 3}});
    VictLine l;
    l.slope = 7;
    l.c0 = 7;
    QVERIFY(!l.fit(s, 10, 20, 1));
    QCOMPARE(l.slope, 0.0);
    QCOMPARE(l.c0, 0.0);
    QCOMPARE(l.nPoints, 0);
    QCOMPARE(l.rms, 1.0);
}

void TestVictLine::upperEndExcluded()
{
    // Straight: y = x below 4, an outlier at exactly b = 4.
    const Spectrum s = spectrumOf({{1, 1}, {2, 2}, {3, 3}, {4, 100}});
    VictLine l;
    QVERIFY(l.fit(s, 1, 4, 1));
    QVERIFY(nearlyEqual(l.slope, 1, 1e-12));
    QVERIFY(std::fabs(l.c0) < 1e-12);
    QCOMPARE(l.nPoints, 3); // the point at b is not in the straight residual
    QVERIFY(l.rms < 1e-12);

    // Victoreen: an exact curve below b = 9000 and a point 0.1 off at b. The fit ignores that
    // point; the residual counts it.
    QVector<QPointF> pts;
    for (double e : {5000.0, 6000.0, 7000.0, 8000.0})
        pts.append({e, victoreen(1, 0.5, 0.2, e)});
    pts.append({9000.0, victoreen(1, 0.5, 0.2, 9000) + 0.1});
    VictLine v;
    QVERIFY(v.fit(spectrumOf(pts), 5000, 9000, 0));
    QCOMPARE(v.linear, 0);
    QVERIFY(nearlyEqual(v.lineValue(6500), victoreen(1, 0.5, 0.2, 6500), 1e-9));
    QVERIFY(nearlyEqual(v.lineValue(9000), victoreen(1, 0.5, 0.2, 9000), 1e-8));
    QCOMPARE(v.nPoints, 5);
    QVERIFY(nearlyEqual(v.rms, 0.1 / std::sqrt(5.0), 1e-6));
}

void TestVictLine::unsortedInputStopsTheFit()
{
    // The fit stops at 10 (≥ b) and never sees 4; the residual, which does not stop, does.
    const Spectrum s = spectrumOf({{1, 1}, {2, 2}, {3, 3}, {10, 50}, {4, 100}});
    VictLine l;
    QVERIFY(l.fit(s, 0, 5, 1));
    QVERIFY(nearlyEqual(l.slope, 1, 1e-12));
    QVERIFY(std::fabs(l.c0) < 1e-12);
    QCOMPARE(l.nPoints, 4);
    QVERIFY(nearlyEqual(l.rms, 96.0 / 2, 1e-9)); // √(96² / 4)
}

void TestVictLine::tooFewPointsKeepTheLine()
{
    VictLine l;
    l.c0 = 1;
    l.C = 2;
    l.D = 3;
    l.slope = 4;
    l.rms = 5;
    l.nPoints = 6;
    l.fitOk = true;
    QVERIFY(!l.fit(spectrumOf({{1, 1}, {2, 2}, {3, 3}}), 0, 10, 0)); // 3 points: no Victoreen fit
    QVERIFY(!l.fitOk);
    QCOMPARE(l.linear, 0);
    QCOMPARE(l.c0, 1.0);
    QCOMPARE(l.C, 2.0);
    QCOMPARE(l.D, 3.0);
    QCOMPARE(l.rms, 5.0);
    QCOMPARE(l.nPoints, 6);
    QVERIFY(!l.fit(spectrumOf({{1, 1}, {2, 2}}), 0, 10, 1)); // 2 points: no straight fit
    QCOMPARE(l.c0, 1.0);
    QCOMPARE(l.slope, 4.0);
    QCOMPARE(l.rms, 5.0);
    QCOMPARE(l.nPoints, 6);
    QCOMPARE(l.rangeEnd, 10.0);
}

void TestVictLine::victoreenFitExact()
{
    // A Victoreen curve over 2 keV, sampled every 10 eV: the fit recovers it.
    QVector<QPointF> pts;
    for (double e = 7000; e < 9000; e += 10)
        pts.append({e, victoreen(0.3, 0.12, 0.04, e)});
    VictLine l;
    l.slope = 0.25;
    QVERIFY(l.fit(spectrumOf(pts), 7000, 9000, 0));
    for (double e : {7000.0, 7777.0, 8500.0, 8990.0})
        QVERIFY2(nearlyEqual(l.lineValue(e), victoreen(0.3, 0.12, 0.04, e), 1e-9), qPrintable(QString::number(e)));
    QVERIFY(nearlyEqual(l.C, 0.12, 1e-4));
    QVERIFY(nearlyEqual(l.D, 0.04, 1e-4));
    QCOMPARE(l.slope, 0.25); // the Victoreen fit leaves the slope alone
    QCOMPARE(l.nPoints, 200);
    QVERIFY(l.rms < 1e-9);

    // Too few selected points make the system singular; all-zero sums give an exact zero pivot.
    VictLine empty;
    QVERIFY(!empty.fit(spectrumOf(pts), 100, 200, 0));
    QCOMPARE(empty.nPoints, 0);
    QCOMPARE(empty.rms, 1.0);
}

void TestVictLine::lineValueForms()
{
    VictLine l;
    l.c0 = 0.5;
    l.slope = 0.001;
    QCOMPARE(l.lineValue(1000), 1.5);
    l.linear = 0;
    l.C = 2;
    l.D = 3;
    // λ = hc / E = 2 Å: c0 + 8C + 16D.
    QVERIFY(nearlyEqual(l.lineValue(hc / 2), 0.5 + 16 + 48, 1e-14));
}

// Worked by hand: P = x with range end 10, Q = 15 with range end 30. The extensions meet at 15,
// so m = 5 / 20 / 2 = 0.125, o = 0.25, h = 15 − 0.125·5/2 = 14.6875.
void TestVictLine::bezierJunctionOfPre()
{
    VictLine P = straight(0, 1, 0, 10);
    const VictLine Q = straight(15, 0, 20, 30);
    P.genCorrectedInPost(Q);
    QVERIFY(P.junctionActive);
    QVERIFY(P.junctionAfterEnd);
    QCOMPARE(P.controlPoints.size(), 4);
    QCOMPARE(P.controlPoints[0], QPointF(10, 10));
    QCOMPARE(P.controlPoints[1], QPointF(10.25, 10.25));
    QCOMPARE(P.controlPoints[2], QPointF(29.75, 14.6875));
    QCOMPARE(P.controlPoints[3], QPointF(30, 14.6875));
    QCOMPARE(P.points.size(), 100);
    QCOMPARE(P.points.first(), QPointF(10, 10));
    // Sample 50 at t ≈ 0.5: (K0 + 3K1 + 3K2 + K3) / 8 = (20, 12.4375).
    QVERIFY(nearlyEqual(P.points[50].x(), 20, 1e-12));
    QVERIFY(nearlyEqual(P.points[50].y(), 12.4375, 1e-12));
    // The last sample is the curve at t = 0.99, not the end point.
    const double u = 0.01, t = 0.99;
    const double lastX = u * u * u * 10 + 3 * u * u * t * 10.25 + 3 * u * t * t * 29.75 + t * t * t * 30;
    QVERIFY(nearlyEqual(P.points.last().x(), lastX, 1e-12));
    QVERIFY(P.points.last().x() < 30);
    QCOMPARE(P.minX, 10.0);
    QCOMPARE(P.minYIndex, 0);

    QCOMPARE(P.lineValue(5), 5.0); // inside the range: the plain line
    QCOMPARE(P.lineValue(10), 10.0); // at the range end: still the plain line
    QVERIFY(nearlyEqual(P.lineValue(20), 12.4375, 1e-9));
    // Beyond the last sample: the straight line through the last two samples.
    const QPointF a = P.points[98], b = P.points[99];
    const double beyond = (b.y() - a.y()) / (b.x() - a.x()) * (40 - a.x()) + a.y();
    QVERIFY(nearlyEqual(P.lineValue(40), beyond, 1e-12));

    // Building again replaces the samples instead of adding to them.
    P.genCorrectedInPost(Q);
    QCOMPARE(P.points.size(), 100);
}

// Worked by hand: P = 10 from 0, Q = x + 20 from 20. gap at 0 is 10, l = (−10 + 0 − 20) / −20 / 2
// = 0.75, start value 10 + 0.75·30/2 = 21.25, o = −1.5.
void TestVictLine::bezierJunctionOfPost()
{
    const VictLine P = straight(10, 0, 0, 5);
    VictLine Q = straight(20, 1, 20, 60);
    Q.genCorrectedInPre(P);
    QVERIFY(Q.junctionActive);
    QVERIFY(!Q.junctionAfterEnd);
    QCOMPARE(Q.controlPoints[0], QPointF(0, 21.25));
    QCOMPARE(Q.controlPoints[1], QPointF(1.5, 21.25));
    QCOMPARE(Q.controlPoints[2], QPointF(18.5, 38.5));
    QCOMPARE(Q.controlPoints[3], QPointF(20, 40));
    QCOMPARE(Q.points.size(), 100);
    QVERIFY(nearlyEqual(Q.points[50].x(), 10, 1e-12));
    QVERIFY(nearlyEqual(Q.points[50].y(), 30.0625, 1e-12));
    QVERIFY(nearlyEqual(Q.lineValue(10), 30.0625, 1e-9));
    QCOMPARE(Q.lineValue(20), 40.0); // at the range start: the plain line
    QCOMPARE(Q.lineValue(30), 50.0);
    QVERIFY(Q.lineValue(19.9) < 40);
}

void TestVictLine::bezierStopConditions_data()
{
    QTest::addColumn<double>("postC0");
    QTest::addColumn<double>("postSlope");
    QTest::addColumn<bool>("preJunction");
    QTest::addColumn<bool>("postJunction");
    // P = x with range [0, 10]; Q with range [20, 30]. With Q flat at c0, m = (c0 − 10) / 40.
    QTest::newRow("m exactly 1") << 50.0 << 0.0 << true << false;
    QTest::newRow("m just above 1") << 50.001 << 0.0 << false << false;
    QTest::newRow("equal slopes") << 15.0 << 1.0 << false << false;
    QTest::newRow("post steeper") << 15.0 << 2.0 << false << true;
    QTest::newRow("nan slope") << 15.0 << std::nan("") << true << true;
}

void TestVictLine::bezierStopConditions()
{
    QFETCH(double, postC0);
    QFETCH(double, postSlope);
    QFETCH(bool, preJunction);
    QFETCH(bool, postJunction);
    VictLine P = straight(0, 1, 0, 10);
    VictLine Q = straight(postC0, postSlope, 20, 30);
    P.junctionActive = true; // left from an earlier build: switched off first
    Q.junctionActive = true;
    P.genCorrectedInPost(Q);
    Q.genCorrectedInPre(P);
    QCOMPARE(P.junctionActive, preJunction);
    QCOMPARE(Q.junctionActive, postJunction);
}

void TestVictLine::victoreenLinesGetNoJunction()
{
    // A Victoreen pre line never gets a junction.
    VictLine P = straight(0, 1, 0, 10);
    P.linear = 0;
    const VictLine Q = straight(15, 0, 20, 30);
    P.genCorrectedInPost(Q);
    QVERIFY(!P.junctionActive);

    // A Victoreen post line gets none either, but serves as the other line of the pre line's.
    VictLine pre = straight(0, 0.001, 8000, 8900);
    VictLine post;
    post.linear = 0;
    post.c0 = 0.5;
    post.C = 0.1;
    post.D = 0.05;
    post.slope = -0.001;
    post.rangeStart = 9000;
    post.rangeEnd = 9200;
    post.genCorrectedInPre(pre);
    QVERIFY(!post.junctionActive);
    pre.genCorrectedInPost(post);
    QVERIFY(pre.junctionActive);
    const double h = pre.controlPoints[3].y();
    const double gap = victoreen(0.5, 0.1, 0.05, 8900) - 8.9;
    const double m = (gap / 0.002) / 300 / 2;
    QVERIFY(nearlyEqual(h, victoreen(0.5, 0.1, 0.05, 9200) - m * gap / 2, 1e-12));
}

void TestVictLine::junctionAtRangeEnd()
{
    VictLine P = straight(0, 1, 0, 10);
    P.genCorrectedInPost(straight(15, 0, 20, 30));
    // Move the range end into the sampled stretch, where the curve lies below the line.
    P.rangeEnd = 15;
    QCOMPARE(P.lineValue(15), 15.0); // at the range end: the plain line
    const double above = std::nextafter(15.0, 16.0);
    QCOMPARE(P.lineValue(above), P.valueAt(above)); // just above: the junction
    QVERIFY(P.lineValue(above) < 14.5);
    P.junctionAfterEnd = false; // the other side: below rangeStart, strictly
    QCOMPARE(P.lineValue(20), 20.0);
    QCOMPARE(P.lineValue(0), 0.0);
    QCOMPARE(P.lineValue(-1), P.valueAt(-1));
}

// x0 = 10, x1 = 30, g0 = 5, the extensions meet at 15: t = 0.25, target 15 − 5·0.25 = 13.75,
// target slope 0·0.75 + 1·0.25 = 0.25.
void TestVictLine::cubicJunctionOfPre()
{
    VictLine P = straight(0, 1, 0, 10);
    P.junctionMode = 1;
    const VictLine Q = straight(15, 0, 20, 30);
    P.genCorrectedInPost(Q);
    QVERIFY(P.junctionActive);
    QVERIFY(P.junctionAfterEnd);
    QVERIFY(P.points.isEmpty());
    QVERIFY(nearlyEqual(cubicAt(P, 10), 10, 1e-9));
    QVERIFY(nearlyEqual(cubicAt(P, 30), 13.75, 1e-9));
    QVERIFY(nearlyEqual(cubicSlopeAt(P, 10), 1, 1e-9));
    QVERIFY(nearlyEqual(cubicSlopeAt(P, 30), 0.25, 1e-9));
    QVERIFY(nearlyEqual(P.lineValue(20), cubicAt(P, 20), 1e-12));
    QCOMPARE(P.lineValue(10), 10.0);

    // Meeting point beyond x1 (Q = 50: meets at 50 > 30): mean target, Q's slope.
    VictLine R = straight(0, 1, 0, 10);
    R.junctionMode = 0;
    R.genCorrectedInPost(straight(50, 0, 20, 30));
    QVERIFY(R.junctionActive);
    QVERIFY(nearlyEqual(cubicAt(R, 30), (50 - 50 + 30 + 10) / 2.0, 1e-9));
    QVERIFY(std::fabs(cubicSlopeAt(R, 30)) < 1e-9);
}

void TestVictLine::cubicJunctionOfPost_data()
{
    QTest::addColumn<double>("postC0");
    QTest::addColumn<double>("farX");
    QTest::addColumn<double>("farValue");
    // P = 10 from d = 0; Q = x + c0 from e = 20.
    // c0 = 20: Q(20) = 40, meets P at −10 < d: far node d, value (10 + 20 + 40 − 10) / 2.
    QTest::newRow("meets below d") << 20.0 << 0.0 << 30.0;
    // c0 = −5: Q(20) = 15, meets P at 15 > d: far node 2d − e = −20, value P(−20) = 10.
    QTest::newRow("meets above d") << -5.0 << -20.0 << 10.0;
}

void TestVictLine::cubicJunctionOfPost()
{
    QFETCH(double, postC0);
    QFETCH(double, farX);
    QFETCH(double, farValue);
    const VictLine P = straight(10, 0, 0, 5);
    VictLine Q = straight(postC0, 1, 20, 60);
    Q.junctionMode = 3;
    Q.genCorrectedInPre(P);
    QVERIFY(Q.junctionActive);
    QVERIFY(!Q.junctionAfterEnd);
    QVERIFY(nearlyEqual(cubicAt(Q, farX), farValue, 1e-9));
    QVERIFY(std::fabs(cubicSlopeAt(Q, farX)) < 1e-9); // the pre line's slope, 0
    QVERIFY(nearlyEqual(cubicAt(Q, 20), 20 + postC0, 1e-9));
    QVERIFY(nearlyEqual(cubicSlopeAt(Q, 20), 1, 1e-9));
    QVERIFY(nearlyEqual(Q.lineValue(19), cubicAt(Q, 19), 1e-12));
    QCOMPARE(Q.lineValue(20), 20 + postC0);
}

void TestVictLine::cubicJunctionFailure()
{
    // Both ends at the same energy: the system is singular.
    VictLine P = straight(0, 1, 0, 10);
    P.junctionMode = 1;
    P.a3 = 7;
    P.a0 = 8;
    P.junctionActive = true;
    QTest::ignoreMessage(QtDebugMsg, "make  LU (2) false in VictLine genCorrectedInPost");
    P.genCorrectedInPost(straight(15, 0, 20, 10));
    QVERIFY(!P.junctionActive);
    QCOMPARE(P.a3, 7.0);
    QCOMPARE(P.a0, 8.0);

    VictLine Q = straight(20, 1, 0, 60);
    Q.junctionMode = 1;
    QTest::ignoreMessage(QtDebugMsg, "make  LU (2) false in VictLine genCorrectedInPost");
    Q.genCorrectedInPre(straight(10, 0, 0, 5)); // d = e = 0
    QVERIFY(!Q.junctionActive);
}

void TestVictLine::crossesWithin()
{
    const VictLine T = straight(0, 1, 0, 0);
    const VictLine O = straight(10, -1, 0, 0); // meet at 5
    QVERIFY(T.crossesWithin(O, 0, 10));
    QVERIFY(T.crossesWithin(O, 5, 5));
    QVERIFY(!T.crossesWithin(O, 6, 10));
    QVERIFY(T.crossesWithin(straight(0, 1, 0, 0), 100, 200)); // the same line
    QVERIFY(!T.crossesWithin(straight(1, 1, 0, 0), -1e9, 1e9)); // parallel
    VictLine V = O;
    V.linear = 0;
    QVERIFY(!T.crossesWithin(V, 0, 10));
    QVERIFY(!V.crossesWithin(T, 0, 10));
}

QTEST_GUILESS_MAIN(TestVictLine)
#include "tst_victline.moc"
