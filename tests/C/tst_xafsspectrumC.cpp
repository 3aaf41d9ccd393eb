// The spectrum of SorbentineC: the plain line record and its value, the junction cubics, the
// construction with one suggested edge energy and its window offsets, the edge search, the
// normalisation with its final check, and the writer.
//
// Expected values of the normalisation table come from tst_xafsspectrumC_reference.py beside
// this file, which follows the same steps in exact rational arithmetic (closed-form and Gaussian
// least squares, no LU, no running sums); the junction and writer values are worked out by hand
// in the comments.

#include "C/tst_xafsspectrum_support.h"
#include "spectrum/XafsSpectrum.h"
#include "support/CoreTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace xafstest;

class TestXafsSpectrumC : public QObject
{
    Q_OBJECT

private slots:
    void initialValues();
    void setCond_data();
    void setCond();
    void emptySpectrum();
    void lineValue_data();
    void lineValue();
    void junctions_data();
    void junctions();
    void fitBaseLinesJoinsOnce();
    void firstGuess_data();
    void firstGuess();
    void normalize_data();
    void normalize();
    void refinementRises_data();
    void refinementRises();
    void shortSpectra_data();
    void shortSpectra();
    void degenerateDivisions();
    void save_data();
    void save();
    void saveUnwritable();
};

void TestXafsSpectrumC::initialValues()
{
    const VictLine l;
    QVERIFY(!l.fitOk);
    QVERIFY(l.isVictoreen);
    QCOMPARE(l.c0, 0.0);
    QCOMPARE(l.C, 0.0);
    QCOMPARE(l.D, 0.0);
    QCOMPARE(l.slope, 0.0);
    QCOMPARE(l.rms, 1.0);
    QCOMPARE(l.nPoints, 0);
    QCOMPARE(l.rangeStart, 0.0);
    QCOMPARE(l.rangeEnd, 0.0);
    QVERIFY(!l.junctionActive);
    QVERIFY(l.junctionAfterEnd);
    QCOMPARE(l.a3, 0.0);
    QCOMPARE(l.a0, 0.0);

    const XafsSpectrum x;
    QCOMPARE(x.name, QStringLiteral("No Name"));
    QCOMPARE(x.plainFile, 1);
    QCOMPARE(x.suggestedEeV, -1.0);
    QVERIFY(!x.useSuggestion);
    QVERIFY(x.victoreen);
    QCOMPARE(x.preStart, -1000.0);
    QCOMPARE(x.preEnd, -10.0);
    QCOMPARE(x.postStart, 10.0);
    QCOMPARE(x.postEnd, 1000.0);
    QCOMPARE(x.eCorr, 0.0);
    QCOMPARE(x.edge, 0.0);
    QCOMPARE(x.dMut, 0.0);
    QVERIFY(x.points.isEmpty());
    QVERIFY(x.normalized.points.isEmpty());
}

void TestXafsSpectrumC::setCond_data()
{
    QTest::addColumn<double>("suggestedEeV");
    QTest::addColumn<bool>("use");
    QTest::addColumn<double>("preEnd");
    QTest::addColumn<double>("postStart");
    // lo −7 and hi +12 throughout: they count only with a suggestion in use.
    QTest::newRow("none (-1)") << -1.0 << false << -10.0 << 10.0;
    QTest::newRow("zero") << 0.0 << false << -10.0 << 10.0;
    QTest::newRow("negative entry") << -8979.0 << false << -10.0 << 10.0;
    QTest::newRow("not a number") << std::nan("") << false << -10.0 << 10.0;
    QTest::newRow("tiny positive") << 1e-300 << true << -7.0 << 12.0;
    QTest::newRow("8979") << 8979.0 << true << -7.0 << 12.0;
}

void TestXafsSpectrumC::setCond()
{
    QFETCH(double, suggestedEeV);
    QFETCH(bool, use);
    QFETCH(double, preEnd);
    QFETCH(double, postStart);
    XafsSpectrum x;
    x.victoreen = false;
    x.plainFile = 0;
    x.preStart = 1;
    x.postEnd = 2;
    x.eCorr = 3;
    x.edge = 4;
    x.dMut = 5;
    x.setCond(QStringLiteral("renamed"), suggestedEeV, -7.0, 12.0);
    QCOMPARE(x.name, QStringLiteral("renamed"));
    QVERIFY(x.suggestedEeV == suggestedEeV || (std::isnan(suggestedEeV) && std::isnan(x.suggestedEeV)));
    QCOMPARE(x.useSuggestion, use);
    QCOMPARE(x.preEnd, preEnd);
    QCOMPARE(x.postStart, postStart);
    QCOMPARE(x.preStart, -1000.0);
    QCOMPARE(x.postEnd, 1000.0);
    QVERIFY(x.victoreen);
    QCOMPARE(x.plainFile, 1);
    QCOMPARE(x.eCorr, 0.0);
    QCOMPARE(x.edge, 0.0);
    QCOMPARE(x.dMut, 0.0);
}

void TestXafsSpectrumC::emptySpectrum()
{
    Spectrum s;
    s.shifted = true;
    s.shift = 2.5;
    const XafsSpectrum x(s, QStringLiteral("empty"), false, 1.5, 8979.0, -7.0, 12.0);
    QCOMPARE(x.name, QStringLiteral("empty"));
    QVERIFY(!x.victoreen);
    QCOMPARE(x.eCorr, 1.5);
    QVERIFY(x.useSuggestion);
    QCOMPARE(x.preEnd, -7.0);
    QVERIFY(x.shifted);
    QCOMPARE(x.shift, 2.5);
    QCOMPARE(x.edge, 0.0);
    QCOMPARE(x.dMut, 0.0);
    QVERIFY(x.smoothed.isEmpty());
    QVERIFY(!x.pre.fitOk);
    QVERIFY(x.pre.isVictoreen);
    QCOMPARE(x.pre.rangeEnd, 0.0);
    QCOMPARE(x.post.rms, 1.0);
    for (const Spectrum *c : {&x.normalized, &x.preBaseDoubleNormalized, &x.postBaseNormalized,
                              &x.postBaseDoubleNormalized, &x.i0Curve, &x.iCurve})
        QVERIFY(c->points.isEmpty());

    XafsSpectrum again = x;
    again.normalize(true);
    QCOMPARE(again.edge, 0.0);
    QVERIFY(again.smoothed.isEmpty());
}

void TestXafsSpectrumC::lineValue_data()
{
    QTest::addColumn<VictLine>("line");
    QTest::addColumn<double>("E");
    QTest::addColumn<double>("value");
    const VictLine s = straight(2, 0.5, 10, 20);
    QTest::newRow("straight") << s << 30.0 << 17.0; // 2 + 0.5·30
    VictLine v;
    v.c0 = 1;
    v.C = 2;
    v.D = 3;
    v.slope = 100; // not read by the Victoreen form
    // At E = hc, λ = 1: 1 + 2 + 3; at E = hc / 2, λ = 2: 1 + 2·8 + 3·16.
    QTest::newRow("victoreen, lambda 1") << v << 12398.424360387684 << 6.0;
    QTest::newRow("victoreen, lambda 2") << v << 12398.424360387684 / 2 << 65.0;
    VictLine above = s;
    above.junctionActive = true;
    above.junctionAfterEnd = true;
    above.a3 = 1;
    above.a2 = 0;
    above.a1 = 0;
    above.a0 = 1; // E³ + 1
    QTest::newRow("junction above, beyond the end") << above << 21.0 << 9262.0;
    QTest::newRow("junction above, at the end") << above << 20.0 << 12.0;
    QTest::newRow("junction above, below the start") << above << 5.0 << 4.5;
    VictLine below = above;
    below.junctionAfterEnd = false;
    QTest::newRow("junction below, below the start") << below << 5.0 << 126.0;
    QTest::newRow("junction below, at the start") << below << 10.0 << 7.0;
    QTest::newRow("junction below, beyond the end") << below << 21.0 << 12.5;
    VictLine off = above;
    off.junctionActive = false;
    QTest::newRow("junction off") << off << 21.0 << 12.5;
    VictLine vicJ = v;
    vicJ.rangeEnd = 100;
    vicJ.junctionActive = true;
    vicJ.a0 = -4; // a constant cubic
    QTest::newRow("victoreen with its junction") << vicJ << 12398.424360387684 << -4.0;
}

void TestXafsSpectrumC::lineValue()
{
    QFETCH(VictLine, line);
    QFETCH(double, E);
    QFETCH(double, value);
    QVERIFY2(close(line.lineValue(E), value, 1e-14), diff("value", line.lineValue(E), value));
}

void TestXafsSpectrumC::junctions_data()
{
    QTest::addColumn<VictLine>("pre");
    QTest::addColumn<VictLine>("post");
    QTest::addColumn<bool>("preJunction");
    QTest::addColumn<bool>("postJunction");
    QTest::addColumn<Coef>("coef");
    QTest::addColumn<QByteArray>("message");

    // pre(x) = x fitted to x0 = 10, post(x) = 8 + 0.5·x fitted to x1 = 30: gap at 10 is 3, the
    // lines cross at c = 10 − 3/(0.5 − 1) = 16 < x1, so t = 0.3, far value 23 − 0.9 = 22.1 and far
    // slope 0.5·0.7 + 0.3 = 0.65. With u = x − 10: p = 10 + u + αu² + βu³, p(20) = 22.1,
    // p'(20) = 0.65 give β = 0.0011, α = −0.04175, so a3 = 0.0011, a2 = −0.033 − 0.04175,
    // a1 = 0.33 + 0.835 + 1, a0 = −1.1 − 4.175.
    QTest::newRow("pre steeper, crossing before x1") << straight(0, 1, 0, 10) << straight(8, 0.5, 20, 30) << true
                                                     << false << Coef {0.0011, -0.07475, 2.165, -5.275} << QByteArray();
    // The same lines with x1 = 14 < c: far value (post(14) − post(10) + pre(14) + pre(10))/2 =
    // (15 − 13 + 14 + 10)/2 = 13 at slope 0.5: β = 0, α = −1/16, p = −x²/16 + 2.25·x − 6.25.
    QTest::newRow("pre steeper, crossing beyond x1") << straight(0, 1, 0, 10) << straight(8, 0.5, 12, 14) << true
                                                     << false << Coef {0, -0.0625, 2.25, -6.25} << QByteArray();
    // post(x) = 2·x from x0 = 30, pre(x) = 20 + 0.5·x from x1 = 10: c = 30 − (60 − 35)/1.5 =
    // 13.33 > x1, so the far node is 2·10 − 30 = −10 with pre(−10) = 15. With u = x + 10:
    // p = 15 + 0.5·u + αu² + βu³, p(40) = 60, p'(40) = 2 give β = 5/32000, α = 0.009375.
    QTest::newRow("post steeper, crossing beyond x1")
        << straight(20, 0.5, 10, 20) << straight(0, 2, 30, 40) << false << true
        << Coef {0.00015625, 0.0140625, 0.734375, 21.09375} << QByteArray();
    // pre from x1 = 25 < c: far value (pre(25) + post(25) + post(30) − pre(30))/2 = 53.75 at
    // slope 0.5; p = 0.15·x² − 7·x + 135 has p'(25) = 0.5, p'(30) = 2, p(30) = 60, p(25) = 53.75.
    QTest::newRow("post steeper, crossing before x1") << straight(20, 0.5, 25, 29) << straight(0, 2, 30, 40) << false
                                                      << true << Coef {0, 0.15, -7, 135} << QByteArray();
    QTest::newRow("equal slopes") << straight(0, 1, 0, 10) << straight(5, 1, 20, 30) << false << false << Coef()
                                  << QByteArray();
    VictLine vicPre = straight(0, 1, 0, 10);
    vicPre.isVictoreen = true;
    vicPre.junctionActive = true; // left from before: switched off
    QTest::newRow("victoreen pre line, steeper")
        << vicPre << straight(8, 0.5, 20, 30) << false << false << Coef() << QByteArray();
    VictLine vicPost = straight(0, 2, 30, 40);
    vicPost.isVictoreen = true;
    QTest::newRow("victoreen post line, steeper")
        << straight(20, 0.5, 10, 20) << vicPost << false << false << Coef() << QByteArray();
    // x0 = x1 = 10 with c = 10 + 5/0.5 = 20 beyond x1: the far node is x0 itself, two rows repeat.
    QTest::newRow("singular system") << straight(0, 1, 0, 10) << straight(10, 0.5, 5, 10) << false << false << Coef()
                                     << QByteArray("make  LU (2) false in VictLine genCorrectedInPost");
}

void TestXafsSpectrumC::junctions()
{
    QFETCH(VictLine, pre);
    QFETCH(VictLine, post);
    QFETCH(bool, preJunction);
    QFETCH(bool, postJunction);
    QFETCH(Coef, coef);
    QFETCH(QByteArray, message);
    if (!message.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, message.constData());
    pre.cubicCorrectionInPost(post);
    post.cubicCorrectionInPre(pre);
    QCOMPARE(pre.junctionActive, preJunction);
    QCOMPARE(post.junctionActive, postJunction);
    const VictLine &joined = preJunction ? pre : post;
    if (!preJunction && !postJunction)
        return;
    QCOMPARE(joined.junctionAfterEnd, preJunction);
    const double got[] = {joined.a3, joined.a2, joined.a1, joined.a0};
    for (int k = 0; k < 4; ++k)
        QVERIFY2(std::fabs(got[k] - coef[k]) <= 1e-9 * std::max(1.0, std::fabs(coef[k])),
                 diff("coefficient", got[k], coef[k]));
    // The cubic on the junction's side only, and it leaves the line with its value and slope.
    const double edgeE = preJunction ? joined.rangeEnd : joined.rangeStart;
    const double out = preJunction ? edgeE + 3 : edgeE - 3;
    QVERIFY(close(joined.lineValue(out), cubicAt(coef, out), 1e-9));
    QCOMPARE(joined.lineValue(edgeE), joined.c0 + joined.slope * edgeE);
    QVERIFY(close(cubicAt(coef, edgeE), joined.c0 + joined.slope * edgeE, 1e-9));
}

void TestXafsSpectrumC::fitBaseLinesJoinsOnce()
{
    // A step at 9000 eV on a line rising 0.01 per eV below and falling 0.01 per eV above: the
    // pre line, the steeper, gets the junction; refitting with Victoreen lines takes it away.
    Spectrum s;
    for (int i = 0; i < 100; ++i) {
        const double e = 8950 + i;
        s.append(e, e < 9000 ? 0.01 * (e - 8950) : 2 - 0.01 * (e - 9000));
    }
    XafsSpectrum x(s, QStringLiteral("lines"), false, 0, -1.0, 0, 0);
    QVERIFY(x.fitBaseLines(9000, false));
    QCOMPARE(x.pre.rangeStart, 8950.0);
    QCOMPARE(x.pre.rangeEnd, 8990.0);
    QCOMPARE(x.post.rangeStart, 9010.0);
    QCOMPARE(x.post.rangeEnd, 9049.0);
    QVERIFY(!x.pre.isVictoreen);
    QVERIFY(x.pre.junctionActive);
    QVERIFY(!x.post.junctionActive);
    QVERIFY(close(x.pre.slope, 0.01, 1e-9));
    QVERIFY(close(x.post.slope, -0.01, 1e-9));
    QVERIFY(x.fitBaseLines(9000, true));
    QVERIFY(x.pre.isVictoreen);
    QVERIFY(x.post.isVictoreen);
    QVERIFY(!x.pre.junctionActive);
    QVERIFY(!x.post.junctionActive);
    // Too few points for either fit: false, and the ranges still follow the guess.
    XafsSpectrum shortOne(steps({}), QStringLiteral("s"), false, 0, -1.0, 0, 0);
    shortOne.points.resize(2);
    QVERIFY(!shortOne.fitBaseLines(8950, false));
    QCOMPARE(shortOne.pre.rangeEnd, 8940.0);
    QCOMPARE(shortOne.post.rangeStart, 8960.0);
}

void TestXafsSpectrumC::firstGuess_data()
{
    QTest::addColumn<Steps>("at");
    QTest::addColumn<double>("suggestedEeV");
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::addColumn<double>("guess");
    QTest::addColumn<double>("preEnd");
    QTest::addColumn<double>("postStart");

    // Points every 1 eV from 8900 eV (index 0). A step of height h at index j raises the
    // two-point running mean by h/5 on the five rises i = j − 3 .. j + 1 (from point i to i + 1);
    // of equal rises the first wins. With the suggestion 8979 and offsets −10, +10 the window
    // holds the rises from 8969→8970 (i = 69) to 8988→8989 (i = 88).
    const double S = 8979;
    QTest::newRow("no suggestion, larger step wins")
        << Steps {{60, 120}, {80, 60}} << -1.0 << -7.0 << 12.0 << 8957.0 << -10.0 << 10.0;
    QTest::newRow("suggestion, smaller step in the window")
        << Steps {{60, 120}, {80, 60}} << S << -10.0 << 10.0 << 8977.0 << -10.0 << 10.0;
    QTest::newRow("lower bound: rise 8969 to 8970 is the first")
        << Steps {{71, 60}} << S << -10.0 << 10.0 << 8969.0 << -10.0 << 10.0;
    QTest::newRow("upper bound: rise 8988 to 8989 is the last")
        << Steps {{91, 60}} << S << -10.0 << 10.0 << 8988.0 << -10.0 << 10.0;
    QTest::newRow("upper bound: rise 8989 to 8990 is out")
        << Steps {{92, 60}} << S << -10.0 << 10.0 << 8900.0 << -10.0 << 10.0;
    QTest::newRow("window only falls: first point of the spectrum")
        << Steps {{20, 120}, {80, -60}} << S << -10.0 << 10.0 << 8900.0 << -10.0 << 10.0;
    QTest::newRow("equal steps: the first wins")
        << Steps {{75, 60}, {85, 60}} << S << -10.0 << 10.0 << 8972.0 << -10.0 << 10.0;
    QTest::newRow("suggestion above the spectrum")
        << Steps {{150, 60}} << 9500.0 << -10.0 << 10.0 << 8900.0 << -10.0 << 10.0;
    QTest::newRow("suggestion below the first midpoint")
        << Steps {{150, 60}} << 8000.0 << -10.0 << 10.0 << 8900.0 << -10.0 << 10.0;
    // Offsets −5, +3: the window 8974 .. 8982 holds the rises i = 74 .. 81; the step at 84
    // rises from i = 81 on.
    QTest::newRow("offsets -5, +3 with a suggestion")
        << Steps {{60, 120}, {84, 60}} << S << -5.0 << 3.0 << 8981.0 << -5.0 << 3.0;
    QTest::newRow("offsets -5, +3 without a suggestion")
        << Steps {{60, 120}, {84, 60}} << 0.0 << -5.0 << 3.0 << 8957.0 << -10.0 << 10.0;
}

void TestXafsSpectrumC::firstGuess()
{
    QFETCH(Steps, at);
    QFETCH(double, suggestedEeV);
    QFETCH(double, lo);
    QFETCH(double, hi);
    QFETCH(double, guess);
    QFETCH(double, preEnd);
    QFETCH(double, postStart);
    const XafsSpectrum x(steps(at), QStringLiteral("steps"), false, 0, suggestedEeV, lo, hi);
    QCOMPARE(x.preEnd, preEnd);
    QCOMPARE(x.postStart, postStart);
    // The fits run from the first point to the guess + preEnd and from the guess + postStart to
    // the last point.
    QCOMPARE(x.pre.rangeStart, 8900.0);
    QCOMPARE(x.pre.rangeEnd, guess + preEnd);
    QCOMPARE(x.post.rangeStart, guess + postStart);
    QCOMPARE(x.post.rangeEnd, 9200.0);
}

void TestXafsSpectrumC::normalize_data()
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
    // Generated by tst_xafsspectrumC_reference.py.
    row("straight, no suggestion, pre steeper", {false, 8950.0, 100, 1.0, {0.1, 0.002, 1.0, 9000.0, 2.0, -0.003, 0.0}},
        {false, -1.0, -10.0, 10.0, 0.0}, {8999.0, 9000.0, 1.0029990125725041, 1.0029990125725041, false},
        {true, 0.0996630080795725, 0.0020000376018014837, 0.0, 0.0, 9.780772031690244e-07, 39, true},
        {true, 28.093918502264295, -0.0009993269360712466, 0.0, 0.0, 1.826358280475936e-05, 40, false},
        {{8995.0, 18.089101426922557}, {9003.0, 18.101102575019805}},
        {{8995.0, 19.104972712303432}, {9003.0, 19.096978096814862}},
        {{0, -0.14650404438310205, 3.9636503661540124e-07},
         {49, 0.26896522356044117, 0.2707643041360642},
         {50, 0.5015188735423289, 0.5015188735423289},
         {99, 0.9999909693275183, 0.9999903946096783}});
    row("straight, no suggestion, post steeper", {false, 8950.0, 100, 1.0, {0.1, -0.003, 1.0, 9000.0, 2.0, 0.004, 0.0}},
        {false, -1.0, -10.0, 10.0, 0.0}, {9000.0, 9000.0, 1.0033201212644989, 1.0033201212644989, false},
        {true, 0.09919828733888111, -0.0029999105476788673, 0.0, 0.0, 2.4286117408346728e-06, 40, false},
        {true, -34.90252143655962, 0.0010002790471915705, 0.0, 0.0, 7.255095304341196e-06, 39, true},
        {{8985.0, -26.85499798355574}, {8995.0, -26.884997089032527}},
        {{8985.0, -25.89417987673674}, {8995.0, -25.89751105158106}},
        {{0, 0.08306261964368322, 1.2113127915811257e-06},
         {49, 0.2702652299863983, 0.26785703918249393},
         {50, 0.4983420856154778, 0.4983420856154778},
         {99, 0.9999963506394165, 0.9999969385540187}});
    row("victoreen, no suggestion", {true, 8900.0, 150, 1.0, {0.2, 0.05, -0.01, 1.0, 8990.0, 2.0}},
        {true, -1.0, -10.0, 10.0, 0.0}, {8990.0, 8990.0, 0.9999727902238296, 0.9999727902238296, false},
        {true, 0.21899028412646376, 0.0, 0.021608933232371796, 0.005338009869566697, 5.04580716785944e-06, 81, false},
        {true, 0.9825765252637938, 0.0, 0.3859160415192082, -0.19347574041903357, 5.656400098304549e-06, 50, false},
        {{8950.0, 0.296095431054389}, {9050.0, 0.2933574971435775}},
        {{8950.0, 1.295994064937961}, {9050.0, 1.293334003816242}},
        {{0, 0.0002512194985879783, -8.442346910359032e-07},
         {89, 0.26894568133027463, 0.26894484841362304},
         {90, 0.5000092456512758, 0.5000092456512758},
         {149, 1.0000039769059987, 1.0000039768874114}});
    row("suggestion inside, lo -7 hi +12", {false, 8950.0, 100, 1.0, {0.1, 0.002, 1.0, 9000.0, 2.0, -0.003, 0.0}},
        {false, 8998.0, -7.0, 12.0, 0.0}, {8999.0, 9000.0, 1.0016569941086073, 1.0016569941086073, false},
        {true, 0.09419042190575817, 0.0020006481645005914, 0.0, 0.0, 1.8922132458504986e-05, 42, true},
        {true, 28.099096196387944, -0.0009998999797916335, 0.0, 0.0, 2.505440584824182e-06, 38, false},
        {{8995.0, 18.089783776208765}, {9010.0, 18.111502510382834}},
        {{8995.0, 19.104995878162203}, {9010.0, 19.089997378465327}},
        {{0, -0.14808900054276602, 7.3963607099575704e-06},
         {50, 0.500830742256037, 0.500830742256037},
         {99, 0.9999987228627568, 0.9999986368606405}});
    row("two edges, no suggestion", {false, 8950.0, 100, 1.0, {0.1, 0.0, 0.3, 8975.0, 1.5, 0.0, 0.0, 1.0, 9020.0, 1.5}},
        {false, -1.0, -10.0, 10.0, 0.0}, {9020.0, 9020.0, 0.8405348927672464, 0.8405348927672464, false},
        {true, -65.43200686911034, 0.007317167646168789, 0.0, 0.0, 0.06936070010249897, 60, true},
        {true, 1.399698477441234, 3.3345149289328875e-08, 0.0, 0.0, 3.1876338765736547e-07, 19, false},
        {{9000.0, 0.422501946408765}}, {{9000.0, 1.3999985837848379}},
        {{0, -0.546630517916353, 0.03227478147975217}, {99, 0.9999997410016467, 0.9999997141736029}});
    row("two edges, suggestion at the smaller",
        {false, 8950.0, 100, 1.0, {0.1, 0.0, 0.3, 8975.0, 1.5, 0.0, 0.0, 1.0, 9020.0, 1.5}},
        {false, 8976.0, -10.0, 10.0, 0.0}, {8974.0, 8976.0, 0.0, 0.7838423758780994, true},
        {true, 0.09998891754838433, 1.237729724115774e-09, 0.0, 0.0, 7.202341404459246e-09, 14, false},
        {true, -203.7388850830192, 0.022690477660045724, 0.0, 0.0, 0.23118044576294178, 65, true},
        {{9000.0, 0.10000005711590138}}, {{9000.0, 0.47541385739231273}},
        {{0, 1.2381677379861726, -2.555406852174516e-08}, {99, 0.761116177822372, 0.8740980856020782}});
    row("jump below both rms", {false, 8950.0, 100, 1.0, {0.1, 0.0, 0.02, 9000.0, 2.0, 0.0, 0.2}},
        {false, 9000.0, -10.0, 10.0, 0.0}, {9003.0, 9000.0, 0.0, 0.020845896608082323, true},
        {true, -1.2733216106697751, 0.00015365736835712572, 0.0, 0.0, 0.14050111208150456, 43, true},
        {true, 1.60956488400926, -0.0001643626018437538, 0.0, 0.0, 0.13946370246543258, 36, false},
        {{9000.0, 0.10945557080739335}}, {{9000.0, 0.13030146741547566}},
        {{0, -0.8478263723484375, -0.05222488495250301}, {99, -8.460650985869442, -13.058377764997973}});
    row("jump below the pre-edge rms only",
        {false, 8950.0, 100, 1.0, {0.1, 0.0, 0.3, 9000.0, 2.0, 0.0, 0.5, 0.0, 0.0, 1.0, 0.0}},
        {false, 9000.0, -10.0, 10.0, 0.0}, {8992.0, 9000.0, 0.2593255162604946, 0.2593255162604946, false},
        {true, -5.9465026685237286, 0.0006763324586976673, 0.0, 0.0, 0.34951136494823726, 32, true},
        {true, -0.05709002897663757, 5.059911531154704e-05, 0.0, 0.0, 0.0023443724209683205, 47, false},
        {{9000.0, 0.13897649256679123}}, {{9000.0, 0.39830200882728584}},
        {{0, -0.14054358139059112, -0.023081476688694348}, {99, 0.9969869317573565, 0.9968507763438624}});
    row("shifted with suggestion", {false, 8950.0, 100, 1.0, {0.1, 0.002, 1.0, 9000.0, 2.0, -0.003, 0.0}},
        {false, 8997.0, -10.0, 10.0, 3.5}, {8995.5, 8992.5, 1.0131968520012715, 1.0131968520012715, false},
        {true, 0.10666313968587769, 0.0020000376018014837, 0.0, 0.0, 9.780772031690244e-07, 39, true},
        {true, 28.090420857988047, -0.0009993269360712466, 0.0, 0.0, 1.826358280475936e-05, 40, false},
        {{8990.0, 18.08649503711545}, {9000.0, 18.101746419281834}},
        {{8990.0, 19.106471702707537}, {9000.0, 19.096478433346824}},
        {{0, -0.13496446633767356, 3.9636503661540124e-07},
         {50, 0.5065360925317539, 0.5015188735423289},
         {99, 0.9999910602213536, 0.9999903946096783}});
}

void TestXafsSpectrumC::normalize()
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
    const XafsSpectrum x(s, QStringLiteral("n"), cond.victoreen, 0.25, cond.hint, cond.lo, cond.hi);
    // The Victoreen normal equations are close to singular: the program's LU in doubles and the
    // exact solution agree on the line values, not on the single coefficients.
    const double tol = cond.victoreen ? 1e-6 : 1e-8;
    QCOMPARE(x.points.size(), gen.count);
    QCOMPARE(x.eCorr, 0.25);
    QCOMPARE(x.pre.rangeEnd, result.guess + x.preEnd);
    QCOMPARE(x.post.rangeStart, result.guess + x.postStart);
    QVERIFY2(close(x.edge, result.edge, 1e-12), diff("edge", x.edge, result.edge));
    QVERIFY2(close(x.dMut, result.dMut, tol), diff("dMut", x.dMut, result.dMut));
    QCOMPARE(x.dMut == 0 && x.edge == cond.hint, result.reset);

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
            QCOMPARE(l.C, 0.0);
            QCOMPARE(l.D, 0.0);
        } else {
            QCOMPARE(l.slope, 0.0);
        }
        for (const Probe &p : *probes[k])
            QVERIFY2(close(l.lineValue(p.e), p.v, tol), diff(k ? "post" : "pre", l.lineValue(p.e), p.v));
    }

    QCOMPARE(x.normalized.points.size(), gen.count);
    QCOMPARE(x.preBaseDoubleNormalized.points.size(), gen.count);
    QCOMPARE(x.postBaseNormalized.points.size(), gen.count);
    QCOMPARE(x.postBaseDoubleNormalized.points.size(), gen.count);
    for (const CurvePoint &c : curve) {
        const double E = x.effectiveX(c.i);
        QCOMPARE(x.normalized.points[c.i].x(), E);
        QCOMPARE(x.preBaseDoubleNormalized.points[c.i].x(), E);
        QVERIFY2(close(x.normalized.points[c.i].y(), c.norm, tol * 100),
                 diff("norm", x.normalized.points[c.i].y(), c.norm));
        QVERIFY2(close(x.preBaseDoubleNormalized.points[c.i].y(), c.dnorm, tol * 100),
                 diff("dnorm", x.preBaseDoubleNormalized.points[c.i].y(), c.dnorm));
        // The other two curves are the same quotients less one and with the other line.
        const double y = x.points[c.i].y();
        const double pv = x.pre.lineValue(E), qv = x.post.lineValue(E);
        QVERIFY(close(x.postBaseNormalized.points[c.i].y(), x.normalized.points[c.i].y() - 1, 1e-12));
        QVERIFY(close(x.postBaseDoubleNormalized.points[c.i].y(), (y - qv) / (qv - pv), 1e-12));
    }
    // The extremes of the curves follow their points.
    double maxNorm = -1e300;
    for (const QPointF &p : x.normalized.points)
        maxNorm = std::max(maxNorm, p.y());
    QCOMPARE(x.normalized.maxY, maxNorm);
}

void TestXafsSpectrumC::refinementRises_data()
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

void TestXafsSpectrumC::refinementRises()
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

void TestXafsSpectrumC::shortSpectra_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("shift");
    QTest::addColumn<double>("suggestedEeV");
    QTest::addColumn<double>("edge");
    // One or two points: the guess and the refined edge are E_0; no line can be fitted, so the
    // lines stay at 0 and the jump is 0. With a suggestion the jump is below the lines' starting
    // noise 1, so the edge goes to the suggestion.
    QTest::newRow("one point") << 1 << 0.0 << -1.0 << 9000.0;
    QTest::newRow("two points, shifted") << 2 << 1.5 << -1.0 << 8998.5;
    QTest::newRow("one point, suggestion") << 1 << 0.0 << 9003.0 << 9003.0;
    QTest::newRow("two points, suggestion") << 2 << 0.0 << 9003.0 << 9003.0;
}

void TestXafsSpectrumC::shortSpectra()
{
    QFETCH(int, n);
    QFETCH(double, shift);
    QFETCH(double, suggestedEeV);
    QFETCH(double, edge);
    Spectrum s;
    for (int i = 0; i < n; ++i)
        s.append(9000 + i, 1 + i);
    s.shifted = shift != 0;
    s.shift = shift;
    const XafsSpectrum x(s, QStringLiteral("short"), false, 0, suggestedEeV, -10, 10);
    QCOMPARE(x.edge, edge);
    QCOMPARE(x.dMut, 0.0);
    QCOMPARE(x.pre.rangeEnd, 9000 - shift - 10);
    QVERIFY(!x.pre.fitOk);
    QCOMPARE(x.refineEdge(), 9000 - shift);
    QCOMPARE(x.smoothed.size(), n);
    QCOMPARE(XafsSpectrum().refineEdge(), 0.0);
}

void TestXafsSpectrumC::degenerateDivisions()
{
    // Two points: both lines stay 0, so the jump and post − pre are 0 everywhere. The values are
    // kept as the divisions give them: y/0 is +inf, 0/0 NaN; the extremes take the infinity and
    // skip the NaN, and the writer writes them as text.
    Spectrum s;
    s.append(9000, 1);
    s.append(9001, 0);
    const XafsSpectrum x(s, QStringLiteral("flat"), false, 0, -1.0, -10, 10);
    QCOMPARE(x.dMut, 0.0);
    QCOMPARE(x.normalized.points.size(), 2);
    QVERIFY(std::isinf(x.normalized.points[0].y()) && x.normalized.points[0].y() > 0);
    QVERIFY(std::isnan(x.normalized.points[1].y()));
    QVERIFY(std::isinf(x.preBaseDoubleNormalized.points[0].y()));
    QVERIFY(std::isnan(x.postBaseDoubleNormalized.points[1].y()));
    QVERIFY(std::isinf(x.normalized.maxY));
    QCOMPARE(x.normalized.maxYIndex, 0);
    QCOMPARE(x.normalized.minY, 1e300);
    QCOMPARE(x.normalized.minYIndex, Spectrum::noMinYIndex);
    // Lookups on the curves and a copy carry the values on without trouble.
    QVERIFY(!std::isfinite(x.doubleNormalizedPreBase(9000.5)));
    const XafsSpectrum copy = x;
    QVERIFY(std::isnan(copy.normalized.points[1].y()));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("flat.dat"));
    x.save(file, false);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.value(7), QByteArray("9000\tinf\t1\t0\t0"));
    QCOMPARE(lines.value(8), QByteArray("9001\tnan\t0\t0\t0"));
}

void TestXafsSpectrumC::save_data()
{
    QTest::addColumn<bool>("subtract");
    QTest::addColumn<bool>("normalized");
    QTest::addColumn<QByteArray>("body");
    // Points (10, 3) and (20, 4) shifted by 1: E = 9 and 19. pre = 1 + 0.5·E gives 5.5 and
    // 10.5; post = 2 + E with the junction cubic 7 below 15 gives 7 and 21. eCorr 2 moves the
    // first column only. One dnorm point: 0.25, then 0 where dnorm has none.
    QTest::newRow("with eCorr") << true << true << QByteArray("7\t0.25\t3\t5.5\t7\n17\t0\t4\t10.5\t21\n");
    QTest::newRow("without eCorr") << false << true << QByteArray("9\t0.25\t3\t5.5\t7\n19\t0\t4\t10.5\t21\n");
    QTest::newRow("never normalised") << false << false << QByteArray("9\t0\t3\t5.5\t7\n19\t0\t4\t10.5\t21\n");
}

void TestXafsSpectrumC::save()
{
    QFETCH(bool, subtract);
    QFETCH(bool, normalized);
    QFETCH(QByteArray, body);
    XafsSpectrum x;
    x.append(10, 3);
    x.append(20, 4);
    x.shifted = true;
    x.shift = 1;
    x.eCorr = 2;
    x.edge = 8979.5;
    x.dMut = 0.75;
    x.pre = straight(1, 0.5, 0, 10);
    x.post = straight(2, 1, 15, 30);
    x.post.C = 1.5e-7;
    x.post.junctionActive = true;
    x.post.junctionAfterEnd = false;
    x.post.a0 = 7;
    if (normalized)
        x.preBaseDoubleNormalized.append(9, 0.25);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("s.dat"));
    QFile old(file);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(4000, 'x')); // replaced whole
    old.close();
    x.save(file, subtract);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
    const QByteArray header = "###Sorbentine::XafsSpectrum\n"
                              "# midx    : 8979.5\n"
                              "# dMut    : 0.75\n"
                              "# pre   vic : 1 0.5 0 0\n"
                              "# poste vic : 2 1 1.5e-07 0\n"
                              "#\n"
                              "# x  double-normalized-pre-base y pre post\n";
    QCOMPARE(f.readAll(), header + body);
}

void TestXafsSpectrumC::saveUnwritable()
{
    XafsSpectrum x;
    for (int i = 0; i < 20; ++i)
        x.append(8000 + i, 1 + 0.01 * i);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("missing/s.dat"));
    {
        CapturedMessages messages;
        x.save(file, true);
        QCOMPARE(messages.startingWith(QStringLiteral("Can't write ") + file).size(), 1);
    }
    QVERIFY(!QFile::exists(file));

    // A write that fails part way keeps the old file.
    const QString old = dir.filePath(QStringLiteral("s-std.dat"));
    QVERIFY(writeTestFile(old, "GOOD"));
    CapturedMessages messages;
    {
        FileSizeLimit limit(16);
        x.save(old, false);
    }
    QCOMPARE(readTestFile(old), QByteArray("GOOD"));
    QCOMPARE(messages.startingWith(QStringLiteral("Can't write ") + old + QStringLiteral(": ")).size(), 1);
}

QTEST_GUILESS_MAIN(TestXafsSpectrumC)
#include "tst_xafsspectrumC.moc"
