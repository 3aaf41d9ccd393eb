// The spectrum of SorbentineD: the fixed fit windows, the edge search with a hint, the base lines
// with the pre-edge junction's reflected far node, the refinement at the neighbouring points and
// the normalisation without a final check.
//
// Expected values of the normalisation table come from tests/C/tst_xafsspectrumC_reference.py
// (run with the argument D), which follows the same steps in exact rational arithmetic; the
// junction values are worked out by hand in the comments.

#include "C/tst_xafsspectrum_support.h"
#include "spectrum/XafsSpectrum.h"

#include <QtTest>

#include <cmath>

using namespace xafstest;

class TestXafsSpectrumD : public QObject
{
    Q_OBJECT

private slots:
    void initialValues();
    void emptySpectrum();
    void fixedWindows_data();
    void fixedWindows();
    void firstGuess_data();
    void firstGuess();
    void junctions_data();
    void junctions();
    void normalize_data();
    void normalize();
    void refinementAtNeighbours();
    void refinementRises_data();
    void refinementRises();
    void shortSpectra();
};

void TestXafsSpectrumD::initialValues()
{
    const XafsSpectrum x;
    QCOMPARE(x.name, QStringLiteral("No Name"));
    QCOMPARE(x.plainFile, 1);
    QCOMPARE(x.suggestedEeV, -1.0);
    QVERIFY(x.victoreen);
    QCOMPARE(x.preStart, -1000.0);
    QCOMPARE(x.preEnd, -10.0);
    QCOMPARE(x.postStart, 100.0);
    QCOMPARE(x.postEnd, 1000.0);
    QCOMPARE(x.eCorr, 0.0);
    QCOMPARE(x.edge, 0.0);
    QCOMPARE(x.dMut, 0.0);
    QVERIFY(x.pre.isVictoreen);
    QCOMPARE(x.pre.rms, 1.0);
}

void TestXafsSpectrumD::emptySpectrum()
{
    const XafsSpectrum x(Spectrum(), QStringLiteral("empty"), false, 1.5, 8979.0);
    QCOMPARE(x.name, QStringLiteral("empty"));
    QCOMPARE(x.plainFile, 1);
    QCOMPARE(x.suggestedEeV, 8979.0);
    QVERIFY(!x.victoreen);
    QCOMPARE(x.eCorr, 1.5);
    QCOMPARE(x.preStart, -1000.0);
    QCOMPARE(x.postStart, 100.0);
    QCOMPARE(x.edge, 0.0);
    QCOMPARE(x.dMut, 0.0);
    QVERIFY(x.smoothed.isEmpty());
    QVERIFY(!x.pre.fitOk);
    QCOMPARE(x.pre.rangeEnd, 0.0);
    for (const Spectrum *c :
         {&x.normalized, &x.preBaseDoubleNormalized, &x.postBaseNormalized, &x.postBaseDoubleNormalized})
        QVERIFY(c->points.isEmpty());
}

void TestXafsSpectrumD::fixedWindows_data()
{
    QTest::addColumn<double>("suggestedEeV");
    QTest::newRow("no hint") << -1.0;
    QTest::newRow("hint 0") << 0.0;
    QTest::newRow("hint 8979") << 8979.0;
}

void TestXafsSpectrumD::fixedWindows()
{
    // One step of 60 at index 80 (8980 eV) on the grid 8900 .. 9200: the first guess is where
    // its five equal rises begin, 8977 eV, with or without the hint 8979 (window 8969 .. 9079).
    QFETCH(double, suggestedEeV);
    const XafsSpectrum x(steps({{80, 60}}), QStringLiteral("w"), false, 0, suggestedEeV);
    QCOMPARE(x.preStart, -1000.0);
    QCOMPARE(x.preEnd, -10.0);
    QCOMPARE(x.postStart, 100.0);
    QCOMPARE(x.postEnd, 1000.0);
    QCOMPARE(x.pre.rangeStart, 8977.0 - 1000);
    QCOMPARE(x.pre.rangeEnd, 8977.0 - 10);
    QCOMPARE(x.post.rangeStart, 8977.0 + 100);
    QCOMPARE(x.post.rangeEnd, 8977.0 + 1000);
    // The pre line sees the points 8900 .. 8966, the post line 9077 .. 9200.
    QCOMPARE(x.pre.nPoints, 67);
    QCOMPARE(x.post.nPoints, 124);
}

void TestXafsSpectrumD::firstGuess_data()
{
    QTest::addColumn<Steps>("at");
    QTest::addColumn<double>("suggestedEeV");
    QTest::addColumn<double>("guess");
    // A step of height h at index j (energy 8900 + j) raises the running mean by h/5 on the rises
    // i = j − 3 .. j + 1; of equal rises the first wins. With the hint 8979 the window holds the
    // rises from 8969→8970 (i = 69) to 9078→9079 (i = 178).
    const double S = 8979;
    QTest::newRow("no hint, larger step wins") << Steps {{60, 120}, {150, 60}} << -1.0 << 8957.0;
    QTest::newRow("hint 0 searches everything") << Steps {{60, 120}, {150, 60}} << 0.0 << 8957.0;
    QTest::newRow("hint, smaller step 70 eV up") << Steps {{60, 120}, {150, 60}} << S << 9047.0;
    QTest::newRow("lower bound: rise 8969 to 8970 is the first") << Steps {{71, 60}} << S << 8969.0;
    QTest::newRow("upper bound: rise 9078 to 9079 is the last") << Steps {{181, 60}} << S << 9078.0;
    QTest::newRow("upper bound: rise 9079 to 9080 is out") << Steps {{182, 60}} << S << 8900.0;
    QTest::newRow("window only falls: first point of the spectrum") << Steps {{20, 120}, {100, -60}} << S << 8900.0;
    QTest::newRow("equal steps: the first wins") << Steps {{100, 60}, {140, 60}} << S << 8997.0;
    QTest::newRow("hint above the spectrum") << Steps {{150, 60}} << 9500.0 << 8900.0;
    QTest::newRow("hint below the first midpoint") << Steps {{150, 60}} << 8700.0 << 8900.0;
}

void TestXafsSpectrumD::firstGuess()
{
    QFETCH(Steps, at);
    QFETCH(double, suggestedEeV);
    QFETCH(double, guess);
    const XafsSpectrum x(steps(at), QStringLiteral("steps"), false, 0, suggestedEeV);
    QCOMPARE(x.pre.rangeEnd, guess - 10);
    QCOMPARE(x.post.rangeStart, guess + 100);
}

void TestXafsSpectrumD::junctions_data()
{
    QTest::addColumn<VictLine>("pre");
    QTest::addColumn<VictLine>("post");
    QTest::addColumn<bool>("preJunction");
    QTest::addColumn<bool>("postJunction");
    QTest::addColumn<Coef>("coef");
    QTest::addColumn<double>("far");
    QTest::addColumn<QByteArray>("message");

    // pre(x) = x fitted to x0 = 10, post(x) = 8 + 0.5·x fitted to x1 = 30: the lines cross at
    // c = 10 − 3/(0.5 − 1) = 16 < x1, so the far node is 2·30 − 10 = 50 with post(50) = 33 at
    // slope 0.5. With u = x − 10: p = 10 + u + αu² + βu³, p(40) = 33, p'(40) = 0.5 give
    // β = 7/32000, α = −0.019375, so a2 = −30β + α, a1 = 300β − 20α + 1, a0 = −1000β + 100α.
    QTest::newRow("pre steeper, crossing before x1")
        << straight(0, 1, 0, 10) << straight(8, 0.5, 20, 30) << true << false
        << Coef {0.00021875, -0.0259375, 1.453125, -2.15625} << 50.0 << QByteArray();
    // x1 = 14 < c: far node x1 with (post(14) − post(10) + pre(14) + pre(10))/2 = 13, as in C:
    // p = −x²/16 + 2.25·x − 6.25.
    QTest::newRow("pre steeper, crossing beyond x1") << straight(0, 1, 0, 10) << straight(8, 0.5, 12, 14) << true
                                                     << false << Coef {0, -0.0625, 2.25, -6.25} << 14.0 << QByteArray();
    // The post line's junction is the shared one: far node 2·10 − 30 = −10, see the C test.
    QTest::newRow("post steeper, crossing beyond x1")
        << straight(20, 0.5, 10, 20) << straight(0, 2, 30, 40) << false << true
        << Coef {0.00015625, 0.0140625, 0.734375, 21.09375} << -10.0 << QByteArray();
    QTest::newRow("equal slopes") << straight(0, 1, 0, 10) << straight(5, 1, 20, 30) << false << false << Coef() << 0.0
                                  << QByteArray();
    VictLine vicPre = straight(0, 1, 0, 10);
    vicPre.isVictoreen = true;
    vicPre.junctionActive = true;
    vicPre.junctionAfterEnd = false; // kept when the junction is switched off
    QTest::newRow("victoreen pre line, steeper")
        << vicPre << straight(8, 0.5, 20, 30) << false << false << Coef() << 0.0 << QByteArray();
    QTest::newRow("singular system") << straight(0, 1, 0, 10) << straight(10, 0.5, 5, 10) << false << false << Coef()
                                     << 0.0 << QByteArray("make  LU (2) false in VictLine genCorrectedInPost");
}

void TestXafsSpectrumD::junctions()
{
    QFETCH(VictLine, pre);
    QFETCH(VictLine, post);
    QFETCH(bool, preJunction);
    QFETCH(bool, postJunction);
    QFETCH(Coef, coef);
    QFETCH(double, far);
    QFETCH(QByteArray, message);
    const bool sideBefore = pre.junctionAfterEnd;
    if (!message.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, message.constData());
    pre.cubicCorrectionInPost(post);
    post.cubicCorrectionInPre(pre);
    QCOMPARE(pre.junctionActive, preJunction);
    QCOMPARE(post.junctionActive, postJunction);
    if (!preJunction && !postJunction) {
        QCOMPARE(pre.junctionAfterEnd, sideBefore);
        return;
    }
    const VictLine &joined = preJunction ? pre : post;
    const VictLine &other = preJunction ? post : pre;
    QCOMPARE(joined.junctionAfterEnd, preJunction);
    const double got[] = {joined.a3, joined.a2, joined.a1, joined.a0};
    for (int k = 0; k < 4; ++k)
        QVERIFY2(std::fabs(got[k] - coef[k]) <= 1e-9 * std::max(1.0, std::fabs(coef[k])),
                 diff("coefficient", got[k], coef[k]));
    // At the far node the cubic has the other line's slope; beyond it the line stays the cubic.
    const double h = 1e-3;
    const double slopeAtFar = (cubicAt(coef, far + h) - cubicAt(coef, far - h)) / (2 * h);
    QVERIFY2(close(slopeAtFar, other.slope, 1e-6), diff("slope at the far node", slopeAtFar, other.slope));
    const double beyond = preJunction ? far + 20 : far - 20;
    QVERIFY(close(joined.lineValue(beyond), cubicAt(coef, beyond), 1e-9));
}

void TestXafsSpectrumD::normalize_data()
{
    QTest::addColumn<Gen>("gen");
    QTest::addColumn<Cond>("cond");
    QTest::addColumn<Result>("result");
    QTest::addColumn<LineExp>("pre");
    QTest::addColumn<LineExp>("post");
    QTest::addColumn<QVector<Probe>>("preProbes");
    QTest::addColumn<QVector<Probe>>("postProbes");
    QTest::addColumn<QVector<CurvePoint>>("curve");
    const auto row
        = [](const char *name, const Gen &g, const Cond &c, const Result &r, const LineExp &pre, const LineExp &post,
             const QVector<Probe> &pp, const QVector<Probe> &qp,
             const QVector<CurvePoint> &cp) { QTest::newRow(name) << g << c << r << pre << post << pp << qp << cp; };
    // Generated by tests/C/tst_xafsspectrumC_reference.py D.
    row("straight, no hint, pre steeper", {false, 8800.0, 400, 1.0, {0.1, 0.002, 1.0, 9000.0, 2.0, -0.003, 0.0}},
        {false, -1.0, -10.0, 10.0, 0.0}, {8999.0, 9000.0, 1.0002666326865959, 1.0002666326865959, false},
        {true, 0.09998515705618315, 0.002000001674872203, 0.0, 0.0, 4.867869791394214e-07, 189, true},
        {true, 28.099999999999987, -0.0009999999999999983, 0.0, 0.0, 1.431413615397973e-15, 101, false},
        {{8995.0, 18.089920737876973}, {9050.0, 18.19188386160669}}, {{8995.0, 19.105}, {9050.0, 19.05}},
        {{0, -0.5995735014199072, 6.504276597250593e-08},
         {199, 0.26694370240415993, 0.26910200588925126},
         {200, 0.5001332808062784, 0.5001332808062784},
         {399, 0.999999999999998, 0.9999999999999959}});
    row("straight, no hint, post steeper", {false, 8800.0, 400, 1.0, {0.1, -0.003, 1.0, 9000.0, 2.0, 0.004, 0.0}},
        {false, -1.0, -10.0, 10.0, 0.0}, {9000.0, 9000.0, 1.0271218639970305, 1.0271218639970305, false},
        {true, 0.09996330485497938, -0.0029999958594904095, 0.0, 0.0, 1.2167850968246387e-06, 190, false},
        {true, -34.90000000000005, 0.0010000000000000054, 0.0, 0.0, 1.414889357079125e-15, 100, true},
        {{8985.0, -26.854999492666348}, {9050.0, -27.049999223533224}},
        {{8985.0, -25.879242363199975}, {9050.0, -25.843148955961677}},
        {{0, 0.5774998289711191, 5.960479453053311e-07},
         {199, 0.26416113117300705, 0.2616735587958599},
         {200, 0.48679659939567915, 0.48679659939567915},
         {399, 0.9999999999999984, 0.9999999999999991}});
    row("victoreen, hint", {true, 8800.0, 400, 1.0, {0.2, 0.05, -0.01, 1.0, 9000.0, 2.0}},
        {true, 8995.0, -10.0, 10.0, 0.0}, {9000.0, 9000.0, 0.9999985391206881, 0.9999985391206881, false},
        {true, 0.201467762560021, 0.0, 0.047847097410888266, -0.008844335466567209, 3.4279975631057734e-06, 191, false},
        {true, 1.1999999999998507, 0.0, 0.050000000000241074, -0.010000000000133633, 7.050947806051875e-17, 100, false},
        {{8950.0, 0.2960958346288691}, {9150.0, 0.2906916333713958}},
        {{8950.0, 1.2960954415207222}, {9150.0, 1.2906841675214815}},
        {{0, -1.4608814444604656e-06, -3.9034491532168874e-07},
         {199, 0.268940353380082, 0.26894037253277153},
         {200, 0.4999992695592773, 0.4999992695592773},
         {399, 1.0, 1.0}});
    row("hint window reaches 100 eV up", {false, 8800.0, 400, 1.0, {0.1, 0.0, 0.3, 8975.0, 1.5, 0.0, 0.0}},
        {false, 8890.0, -10.0, 10.0, 0.0}, {8974.0, 8975.0, 0.29999999877478706, 0.29999999877478706, false},
        {true, 0.09999991039352002, 1.0120590439666775e-11, 0.0, 0.0, 2.676022386654309e-09, 164, true},
        {true, 0.4, 0.0, 0.0, 0.0, 0.0, 126, false}, {{9000.0, 0.10000000147234077}}, {{9000.0, 0.4}},
        {{0, -4.08404329036201e-09, 1.8176137015268898e-09}, {399, 1.0, 1.0}});
    row("edge far from hint stands", {false, 8800.0, 400, 1.0, {0.1, 0.002, 1.0, 9000.0, 2.0, -0.003, 0.0}},
        {false, 8850.0, -10.0, 10.0, 0.0}, {8842.0, 8999.0, 0.4368543356459676, 0.4368543356459676, false},
        {true, 0.10000000000011824, 0.0019999999999999866, 0.0, 0.0, 1.0141915000529944e-15, 32, false},
        {true, -12.681517192869208, 0.003468871155518966, 0.0, 0.0, 0.3055351365502789, 258, true},
        {{9000.0, 18.099999999999998}}, {{9000.0, 18.538323206801486}},
        {{0, 0.6191358788141658, 4.61024944453667e-15}, {399, 0.25002789255758956, 0.5515798564963974}});
    row("negative jump stands", {false, 8800.0, 400, 1.0, {-2.0, 0.0, -1.0, 9000.0, 2.0, 0.0, 0.0}},
        {false, -1.0, -10.0, 10.0, 0.0}, {8800.0, 8800.0, -1.5529768707140412, -1.5529768707140412, false},
        {false, 0.0, 0.0, 0.0, 0.0, 1.0, 0, true},
        {true, 37.6487116715547, -0.004454799897403691, 0.0, 0.0, 0.26571413923317433, 300, false},
        {{9000.0, -0.22993597434042798}}, {{9000.0, -2.4444874050785175}},
        {{0, 1.2874946709263853, 1.2874946709263853}, {399, 0.7868657345104791, 0.8679898597362989}});
    row("jump below both rms stands", {false, 8800.0, 400, 1.0, {0.1, 0.0, 0.02, 9000.0, 2.0, 0.0, 0.2}},
        {false, 9000.0, -10.0, 10.0, 0.0}, {9001.0, 8994.0, 0.023140000124388466, 0.023140000124388466, false},
        {true, 0.04132669248759364, 6.7235120808855686e-06, 0.0, 0.0, 0.14113627616024957, 191, true},
        {true, 0.5009799231541315, -4.181034479864753e-05, 0.0, 0.0, 0.1408531702307294, 99, false},
        {{9000.0, 0.1018358001589336}}, {{9000.0, 0.12468681996630382}},
        {{0, -0.42821472551339135, -0.015161861481388499}, {399, -1.2648496297973424, -2.62128204263532}});
    row("shifted, no hint", {false, 8800.0, 400, 1.0, {0.1, 0.002, 1.0, 9000.0, 2.0, -0.003, 0.0}},
        {false, -1.0, -10.0, 10.0, 3.5}, {8995.5, 8996.5, 1.0002666326865959, 1.0002666326865959, false},
        {true, 0.10698516291823586, 0.002000001674872203, 0.0, 0.0, 4.867869791394214e-07, 189, true},
        {true, 28.096499999999985, -0.0009999999999999983, 0.0, 0.0, 1.431413615397973e-15, 101, false},
        {{8990.0, 18.086955495182345}, {9100.0, 18.278743469582032}}, {{8990.0, 19.1065}, {9100.0, 18.9965}},
        {{0, -0.5995735014199072, 6.504276597250593e-08},
         {200, 0.5001332808062784, 0.5001332808062784},
         {399, 0.999999999999998, 0.9999999999999959}});
}

void TestXafsSpectrumD::normalize()
{
    QFETCH(Gen, gen);
    QFETCH(Cond, cond);
    QFETCH(Result, result);
    QFETCH(LineExp, pre);
    QFETCH(LineExp, post);
    QFETCH(QVector<Probe>, preProbes);
    QFETCH(QVector<Probe>, postProbes);
    QFETCH(QVector<CurvePoint>, curve);
    Spectrum s = make(gen);
    if (cond.shift != 0) {
        s.shifted = true;
        s.shift = cond.shift;
    }
    const XafsSpectrum x(s, QStringLiteral("n"), cond.victoreen, 0.25, cond.hint);
    const double tol = cond.victoreen ? 1e-6 : 1e-8;
    QCOMPARE(x.eCorr, 0.25);
    QCOMPARE(x.pre.rangeStart, result.guess - 1000);
    QCOMPARE(x.pre.rangeEnd, result.guess - 10);
    QCOMPARE(x.post.rangeStart, result.guess + 100);
    QCOMPARE(x.post.rangeEnd, result.guess + 1000);
    QVERIFY2(close(x.edge, result.edge, 1e-12), diff("edge", x.edge, result.edge));
    // Whatever the hint, the jump stands as found.
    QVERIFY2(close(x.dMut, result.dMut, tol), diff("dMut", x.dMut, result.dMut));

    const VictLine *lines[] = {&x.pre, &x.post};
    const LineExp *expected[] = {&pre, &post};
    const QVector<Probe> *probes[] = {&preProbes, &postProbes};
    for (int k = 0; k < 2; ++k) {
        const VictLine &l = *lines[k];
        const LineExp &e = *expected[k];
        QCOMPARE(l.isVictoreen, cond.victoreen);
        QCOMPARE(l.fitOk, e.fitOk);
        QCOMPARE(l.nPoints, e.nPoints);
        QCOMPARE(l.junctionActive, e.junction);
        QVERIFY2(std::fabs(l.rms - e.rms) <= 1e-9 + 1e-6 * e.rms, diff("rms", l.rms, e.rms));
        if (!cond.victoreen) {
            QVERIFY2(close(l.slope, e.slope, 1e-10), diff("slope", l.slope, e.slope));
            QVERIFY2(close(l.c0, e.c0, 1e-7), diff("c0", l.c0, e.c0));
        }
        for (const Probe &p : *probes[k])
            QVERIFY2(close(l.lineValue(p.e), p.v, tol), diff(k ? "post" : "pre", l.lineValue(p.e), p.v));
    }
    QCOMPARE(x.normalized.points.size(), gen.count);
    QCOMPARE(x.postBaseDoubleNormalized.points.size(), gen.count);
    for (const CurvePoint &c : curve) {
        QCOMPARE(x.normalized.points[c.i].x(), x.effectiveX(c.i));
        QVERIFY2(close(x.normalized.points[c.i].y(), c.norm, tol * 100),
                 diff("norm", x.normalized.points[c.i].y(), c.norm));
        QVERIFY2(close(x.preBaseDoubleNormalized.points[c.i].y(), c.dnorm, tol * 100),
                 diff("dnorm", x.preBaseDoubleNormalized.points[c.i].y(), c.dnorm));
        QVERIFY(close(x.postBaseNormalized.points[c.i].y(), x.normalized.points[c.i].y() - 1, 1e-12));
    }
}

void TestXafsSpectrumD::refinementAtNeighbours()
{
    // Shifted by 3.5 eV, the refinement reads the smoothed values of the neighbouring points
    // themselves: the same edge as the unshifted spectrum, moved by the shift (SorbentineC's
    // lookup at the stored energies finds it 3.5 eV lower still, see the C test).
    const Gen g {false, 8800.0, 400, 1.0, {0.1, 0.002, 1.0, 9000.0, 2.0, -0.003, 0.0}};
    Spectrum s = make(g);
    const XafsSpectrum plain(s, QStringLiteral("p"), false, 0, -1.0);
    s.shifted = true;
    s.shift = 3.5;
    const XafsSpectrum moved(s, QStringLiteral("m"), false, 0, -1.0);
    QCOMPARE(plain.edge, 9000.0);
    QCOMPARE(moved.edge, 9000.0 - 3.5);
    // A spectrum whose points grew after its smoothing: only the points with smoothed
    // neighbours take part, and nothing is read past the smoothed values.
    XafsSpectrum grown = plain;
    grown.append(9200, 5);
    grown.append(9201, 50);
    QCOMPARE(grown.refineEdge(), plain.refineEdge());
}

void TestXafsSpectrumD::refinementRises_data()
{
    QTest::addColumn<QVector<double>>("smoothed");
    QTest::addColumn<double>("edge");
    // Points at 100, 101, ... eV; the lines are 0 and 2, so the midline is 1. A point counts
    // where its neighbours' smoothed values lie strictly below and above 1.
    QTest::newRow("equal rises: the first") << QVector<double> {0, 0, 2, 2, 2, 0, 0, 2, 2, 2} << 101.0;
    QTest::newRow("larger later rise") << QVector<double> {0, 0, 2, 2, 2, 0, 0, 3, 3, 3} << 106.0;
    QTest::newRow("touching the midline is no crossing") << QVector<double> {1, 1, 2, 2, 0, 1, 3, 3} << 105.0;
    QTest::newRow("no crossing: the first point") << QVector<double> {0, 0, 0, 0, 0} << 100.0;
}

void TestXafsSpectrumD::refinementRises()
{
    QFETCH(QVector<double>, smoothed);
    QFETCH(double, edge);
    XafsSpectrum x;
    for (int i = 0; i < smoothed.size(); ++i)
        x.append(100 + i, smoothed[i]);
    x.smoothed = smoothed;
    x.pre = straight(0, 0, 0, 0);
    x.post = straight(2, 0, 0, 0);
    QCOMPARE(x.refineEdge(), edge);
}

void TestXafsSpectrumD::shortSpectra()
{
    // One or two points: E_0 is the guess and the edge; the lines cannot be fitted, the jump is 0
    // and stays, hint or not.
    for (int n : {1, 2}) {
        Spectrum s;
        for (int i = 0; i < n; ++i)
            s.append(9000 + i, 1 + i);
        const XafsSpectrum x(s, QStringLiteral("short"), false, 0, 9003.0);
        QCOMPARE(x.edge, 9000.0);
        QCOMPARE(x.dMut, 0.0);
        QCOMPARE(x.pre.rangeEnd, 8990.0);
        QCOMPARE(x.refineEdge(), 9000.0);
    }
    QCOMPARE(XafsSpectrum().refineEdge(), 0.0);
}

QTEST_GUILESS_MAIN(TestXafsSpectrumD)
#include "tst_xafsspectrumD.moc"
