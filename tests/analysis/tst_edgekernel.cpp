// The edge and white-line features of one bin against values worked out independently (numpy:
// least-squares polynomials by lstsq, their extrema by their roots, the crossings, the steepest
// step and the trapezoidal area written out again), on a spectrum with a known edge and white
// line on uneven energies, shifted, with noise, with its white line past the window's end, flat;
// the masks; the values that are not finite; the weights against a least-squares solve.

#include "analysis/EdgeKernel.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

// Lets the enum travel in a QVariant, which addColumn<WhiteLineMethod> and QFETCH need; the macro
// has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(WhiteLineMethod)

namespace {
// As a wanted value it means "no answer": near() then accepts nothing but NaN.
const double nan_ = std::numeric_limits<double>::quiet_NaN();

// 7080 … 7100 by 2.5 (without 7100), 7100 … 7130 by 0.75 (without 7130), 7130 … 7160 by 3.
QVector<double> unevenEnergies()
{
    // Each energy is computed as start + step · i, not summed up, and the steps 2.5, 0.75 and 3
    // are exact in binary. So 7095 or 7139 is on the grid to the last bit, which the search by
    // value in notFinite() depends on. The three loops give 8, 40 and 11 energies, 59 in all.
    QVector<double> E;
    for (int i = 0; 7080 + 2.5 * i < 7100; ++i)
        E << 7080 + 2.5 * i;
    for (int i = 0; 7100 + 0.75 * i < 7130; ++i)
        E << 7100 + 0.75 * i;
    // The bound lies just above 7160 so that 7160 itself, the last energy, passes the "less than"
    // test.
    for (int i = 0; 7130 + 3.0 * i < 7160.1; ++i)
        E << 7130 + 3.0 * i;
    return E;
}

// An arctangent edge at 7110 + shift (width 2 eV) with a Gaussian white line of 0.6 at
// 7118 + shift (σ 3 eV); noise of ±0.01 from s ← (1103515245 s + 12345) mod 2³¹ when seed is not 0.
QVector<double> spectrum(const QVector<double> &E, double shift, quint64 seed)
{
    // The arctangent term rises from 0 to 1, so the edge jump is 1 and half of it is the level
    // 0.5. The 18 in the white line is 2 · 3², twice the squared width.
    QVector<double> mu;
    quint64 s = seed;
    for (double e : E) {
        double v = 0.5 + std::atan((e - 7110 - shift) / 2.0) / M_PI
            + 0.6 * std::exp(-(e - 7118 - shift) * (e - 7118 - shift) / 18.0);
        if (seed) {
            // s stays below 2³¹ and the factor is below 2³¹ too, so the product fits in 64 bits
            // and nothing is lost before the modulo. The generator steps once for each energy, so
            // the noise depends on the order and number of the energies.
            s = (1103515245ull * s + 12345) % (1ull << 31);
            v += 0.02 * (double(s) / double(1ull << 31) - 0.5);
        }
        mu << v;
    }
    return mu;
}

EdgeFeatureSettings windows(WhiteLineMethod m)
{
    // The same windows as EdgeFeatureSettings::around(7112). Both ends of the white-line window,
    // 7112 and 7142, are energies of the grid, so a maximum clamped to an end can be compared
    // exactly. The threshold is left at the default of the settings.
    EdgeFeatureSettings s;
    s.edgeFrom = 7092;
    s.edgeTo = 7132;
    s.lineFrom = 7112;
    s.lineTo = 7142;
    s.method = m;
    return s;
}

bool near(double got, double want, double tol)
{
    // NaN has to be asked for first, since any comparison with it is false. For the same reason a
    // NaN result fails below when a number is wanted.
    if (std::isnan(want))
        return std::isnan(got);
    return std::fabs(got - want) <= tol;
}
} // namespace

// Each private slot is a test; one with a partner ending in _data runs once for each row of that
// table, and QFETCH reads the row's columns by name and type.
class TestEdgeKernel : public QObject
{
    Q_OBJECT

private slots:
    void features_data()
    {
        QTest::addColumn<double>("shift");
        QTest::addColumn<int>("seed");
        QTest::addColumn<WhiteLineMethod>("method");
        // white-line energy and height, edge at half the jump, at half the white line, by the
        // derivative, by the area
        QTest::addColumn<QVector<double>>("want");
        // Half jump by hand: μ is 0.4741 at 7109.75 and 0.6043 at 7110.5, so a straight line meets
        // 0.5 at 7109.75 + 0.75 · 0.0259 / 0.1302 = 7109.899. Derivative: the slopes of three
        // neighbouring steps, 0.1534, 0.1737 and 0.1616, belong to midpoints 0.75 apart, and the
        // parabola through them peaks 0.0956 above the middle one, 7110.125, thus at 7110.2206.
        // The wanted 7112 is the window's start, not a maximum of the spectrum.
        QTest::newRow("shift 0 quadratic")
            << 0.0 << 0 << WhiteLineMethod::Quadratic << QVector<double> {7112,
                                                                          1.2205827393261586,
                                                                          7109.899178152179,
                                                                          7110.5368191587795,
                                                                          7110.2206038085142,
                                                                          7108.8453079131323};
        QTest::newRow("shift 0 cubic") << 0.0 << 0 << WhiteLineMethod::Cubic
                                       << QVector<double> {7118.8207568082107, 1.3319074115501255, 7109.899178152179,
                                                           7110.8812583423442, 7110.2206038085142, 7108.8453079131323};
        // The direct method takes the highest sample: 7118 is on the grid, and μ there is 0.5 +
        // atan(4)/π + 0.6 = 1.5220. Only the white line and the crossing at half its height depend
        // on the method; the other three edges repeat the values of the rows above.
        QTest::newRow("shift 0 direct") << 0.0 << 0 << WhiteLineMethod::Direct << QVector<double> {7118,
                                                                                                   1.5220208696226307,
                                                                                                   7109.899178152179,
                                                                                                   7111.5017588743813,
                                                                                                   7110.2206038085142,
                                                                                                   7108.8453079131323};
        QTest::newRow("shift 1.3 quadratic")
            << 1.3 << 0 << WhiteLineMethod::Quadratic
            << QVector<double> {7123.6615939901876, 1.1948115066225335, 7111.1978974786007,
                                7111.7640583456969, 7111.5434152208582, 7110.0591926829065};
        QTest::newRow("shift 1.3 cubic") << 1.3 << 0 << WhiteLineMethod::Cubic
                                         << QVector<double> {7120.1275241578151, 1.3527721838605975,
                                                             7111.1978974786007, 7112.2449903734414,
                                                             7111.5434152208582, 7110.0591926829065};
        QTest::newRow("shift 1.3 direct")
            << 1.3 << 0 << WhiteLineMethod::Direct << QVector<double> {7119.5,
                                                                       1.5225183636953648,
                                                                       7111.1978974786007,
                                                                       7112.7955878440298,
                                                                       7111.5434152208582,
                                                                       7110.0591926829065};
        // The white line now peaks near 7115.3, close to the window's start, and both polynomials
        // end up clamped at 7112, while the highest sample at 7115.75 is still inside.
        QTest::newRow("shift -2.7 quadratic")
            << -2.7 << 0 << WhiteLineMethod::Quadratic << QVector<double> {7112,
                                                                           1.5012622246862388,
                                                                           7107.1925876556061,
                                                                           7108.7320696346042,
                                                                           7107.4902392041131,
                                                                           7106.3264437068938};
        QTest::newRow("shift -2.7 cubic")
            << -2.7 << 0 << WhiteLineMethod::Cubic << QVector<double> {7112,
                                                                       1.4517272435944022,
                                                                       7107.1925876556061,
                                                                       7108.548004379365,
                                                                       7107.4902392041131,
                                                                       7106.3264437068938};
        QTest::newRow("shift -2.7 direct")
            << -2.7 << 0 << WhiteLineMethod::Direct
            << QVector<double> {
                   7115.75,           1.5193095876050329, 7107.1925876556061, 7108.7928673028327, 7107.4902392041131,
                   7106.3264437068938};
        QTest::newRow("noise quadratic") << 0.8 << 12345 << WhiteLineMethod::Quadratic
                                         << QVector<double> {7121.5417696515169, 1.18372851455899,
                                                             7110.6662964689322, 7111.1754270576048,
                                                             7110.8420687550624, 7109.5758306129073};
        QTest::newRow("noise cubic") << 0.8 << 12345 << WhiteLineMethod::Cubic
                                     << QVector<double> {7119.6915749807504, 1.3446528159009332, 7110.6662964689322,
                                                         7111.7099834594837, 7110.8420687550624, 7109.5758306129073};
        QTest::newRow("noise direct") << 0.8 << 12345 << WhiteLineMethod::Direct
                                      << QVector<double> {7118.75,
                                                          1.5163806143995373,
                                                          7110.6662964689322,
                                                          7112.3005704392262,
                                                          7110.8420687550624,
                                                          7109.5758306129073};
        // The edge lies at 7136, past the edge window's end at 7132, and μ has reached only about
        // 0.10 at 7130, so neither half level is crossed. The derivative still has an answer: the
        // steepest step is the last one in the window, 7129.25 to 7130, and with no step after it
        // the plain midpoint 7129.625 stands.
        QTest::newRow("line at end quadratic")
            << 26.0 << 0 << WhiteLineMethod::Quadratic
            << QVector<double> {7142, 1.2176211340771241, nan_, nan_, 7129.625, 7128.7492369418178};
        QTest::newRow("line at end cubic")
            << 26.0 << 0 << WhiteLineMethod::Cubic
            << QVector<double> {7142, 1.4023468429970776, nan_, nan_, 7129.625, 7128.7492369418178};
        QTest::newRow("line at end direct")
            << 26.0 << 0 << WhiteLineMethod::Direct
            << QVector<double> {7142, 1.378026059400518, nan_, nan_, 7129.625, 7128.7492369418178};
    }
    void features()
    {
        QFETCH(double, shift);
        QFETCH(int, seed);
        QFETCH(WhiteLineMethod, method);
        QFETCH(QVector<double>, want);
        const QVector<double> E = unevenEnergies();
        QCOMPARE(E.size(), 59);
        // The samples are handed over as a bare pointer, so μ must hold one value for each energy
        // the plan was made from, in the same order.
        const QVector<double> mu = spectrum(E, shift, quint64(seed));
        const EdgeFeaturePlan plan = planEdgeFeatures(E, windows(method));
        QVERIFY(plan.problem.isEmpty());
        EdgeFeatures f;
        edgeFeatures(plan, mu.constData(), 1.0, 0.01, f);
        // The order must be that of the "want" column; the index printed on failure counts in it.
        const double got[]
            = {f.whiteLineEnergy, f.whiteLineHeight, f.edgeHalfJump, f.edgeHalfWhiteLine, f.edgeDerivative, f.edgeArea};
        for (int i = 0; i < 6; ++i)
            QVERIFY2(
                near(got[i], want[i], 1e-8),
                qPrintable(QString("feature %1: %2, not %3").arg(i).arg(got[i], 0, 'g', 17).arg(want[i], 0, 'g', 17)));
        QCOMPARE(f.jump, 1.0);
        QCOMPARE(bool(f.status & EdgeStatus::Masked), false);
        QCOMPARE(bool(f.status & EdgeStatus::NotFinite), false);
        // Half the jump and half the white line are missing together in these rows, so the flag
        // can be checked against the first of them alone.
        QCOMPARE(bool(f.status & EdgeStatus::NoCrossing), std::isnan(want[2]));
        // The white line at a window end is flagged as clamped.
        const bool atEnd = want[0] == 7112 || want[0] == 7142;
        // Comparing atEnd's doubles with == is sound here because the clamped rows hold the window
        // ends as exact literals.
        QCOMPARE(bool(f.status & EdgeStatus::Clamped), atEnd);
    }

    void shiftMovesEdges()
    {
        // A shift of the whole spectrum moves the edge by as much, to the grid's accuracy.
        const QVector<double> E = unevenEnergies();
        // A plan depends on the energies and the settings, not on the spectrum, so one serves both
        // bins.
        const EdgeFeaturePlan plan = planEdgeFeatures(E, windows(WhiteLineMethod::Direct));
        EdgeFeatures a, b;
        const QVector<double> mu0 = spectrum(E, 0, 0), mu1 = spectrum(E, 1.3, 0);
        edgeFeatures(plan, mu0.constData(), 1, 0, a);
        edgeFeatures(plan, mu1.constData(), 1, 0, b);
        // By the table above the half-jump edge moves by 7111.1979 − 7109.8992 = 1.2987 and the
        // derivative edge by 1.3228. The second is rougher, since it rests on the slopes of single
        // steps, hence its wider limit.
        QVERIFY(std::fabs(b.edgeHalfJump - a.edgeHalfJump - 1.3) < 0.02);
        QVERIFY(std::fabs(b.edgeDerivative - a.edgeDerivative - 1.3) < 0.05);
    }

    void flatSpectrum()
    {
        const QVector<double> E = unevenEnergies();
        const QVector<double> mu(E.size(), 0.2);
        // A constant 0.2 stays below 0.5 and above half its own height, 0.1, so neither level is
        // crossed, whichever way the height is found. The energy of the white line is not checked,
        // as every energy is equally high.
        for (WhiteLineMethod m : {WhiteLineMethod::Quadratic, WhiteLineMethod::Cubic, WhiteLineMethod::Direct}) {
            const EdgeFeaturePlan plan = planEdgeFeatures(E, windows(m));
            EdgeFeatures f;
            edgeFeatures(plan, mu.constData(), 1, 0, f);
            QVERIFY(std::fabs(f.whiteLineHeight - 0.2) < 1e-12);
            QVERIFY(std::isnan(f.edgeHalfJump));
            QVERIFY(std::isnan(f.edgeHalfWhiteLine));
            QVERIFY(f.status & EdgeStatus::NoCrossing);
            // numpy: the first of the equal steps, and 7092.5 + 40 · 0.8
            QCOMPARE(f.edgeDerivative, 7093.75);
            // The samples inside the edge window run from 7092.5 to 7130, a span of 37.5 eV. A
            // step of height 1 with the same area as the constant 0.2 starts at 7092.5 + 37.5 · (1
            // − 0.2) = 7122.5.
            QVERIFY(std::fabs(f.edgeArea - 7122.5) < 1e-9);
        }
    }

    void masks_data()
    {
        // A bin is masked when its jump is not above threshold · rms; a threshold of 0 thus still
        // masks jumps that are zero or negative.
        QTest::addColumn<double>("jump");
        QTest::addColumn<double>("rms");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<bool>("masked");
        QTest::newRow("above") << 1.0 << 0.01 << 1.0 << false;
        // Equality counts as masked. 2.0 · 0.01 gives exactly the double 0.02, because doubling
        // changes only the exponent, so this row does test the boundary.
        QTest::newRow("at the threshold") << 0.02 << 0.01 << 2.0 << true;
        QTest::newRow("below") << 0.005 << 0.01 << 1.0 << true;
        QTest::newRow("zero threshold, positive") << 0.001 << 0.5 << 0.0 << false;
        QTest::newRow("zero threshold, zero jump") << 0.0 << 0.5 << 0.0 << true;
        QTest::newRow("zero threshold, negative") << -0.3 << 0.0 << 0.0 << true;
    }
    void masks()
    {
        QFETCH(double, jump);
        QFETCH(double, rms);
        QFETCH(double, threshold);
        QFETCH(bool, masked);
        const QVector<double> E = unevenEnergies();
        const QVector<double> mu = spectrum(E, 0, 0);
        EdgeFeatureSettings s = windows(WhiteLineMethod::Quadratic);
        s.threshold = threshold;
        EdgeFeatures f;
        edgeFeatures(planEdgeFeatures(E, s), mu.constData(), jump, rms, f);
        QCOMPARE(bool(f.status & EdgeStatus::Masked), masked);
        // The jump is reported even for a masked bin, so that it can be seen why the bin was
        // dropped.
        QCOMPARE(f.jump, jump);
        const double all[]
            = {f.whiteLineEnergy, f.whiteLineHeight, f.edgeHalfJump, f.edgeHalfWhiteLine, f.edgeDerivative, f.edgeArea};
        // Masking clears all six features, and an unmasked bin must have all six. That includes
        // the row with jump 0.001: half of it lies below every sample, so a level taken from this
        // argument would find no crossing; the samples count as already in units of the jump.
        for (double v : all)
            QCOMPARE(std::isnan(v), masked);
    }

    void notFinite_data()
    {
        QTest::addColumn<double>("energy"); // of the sample made not finite; 0: the jump
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("leftOut");
        // 7095 lies in the edge window only and 7139 in the white-line window only, yet both rows
        // want the area and the white line to be NaN: one bad sample in either window leaves out
        // the whole bin.
        QTest::newRow("NaN in the edge window") << 7095.0 << nan_ << true;
        QTest::newRow("infinity in the white-line window") << 7139.0 << std::numeric_limits<double>::infinity() << true;
        // 7080 is before both windows, so its value must not reach any feature.
        QTest::newRow("NaN outside both windows") << 7080.0 << nan_ << false;
        QTest::newRow("NaN jump") << 0.0 << nan_ << true;
    }
    void notFinite()
    {
        QFETCH(double, energy);
        QFETCH(double, value);
        QFETCH(bool, leftOut);
        const QVector<double> E = unevenEnergies();
        QVector<double> mu = spectrum(E, 0, 0);
        double jump = 1;
        if (energy == 0)
            jump = value;
        else
            mu[E.indexOf(energy)] = value;
        // indexOf compares doubles exactly and returns −1 for an energy that is not on the grid,
        // so a new row must use an energy from unevenEnergies().
        EdgeFeatures f;
        edgeFeatures(planEdgeFeatures(E, windows(WhiteLineMethod::Quadratic)), mu.constData(), jump, 0.01, f);
        QCOMPARE(bool(f.status & EdgeStatus::NotFinite), leftOut);
        QCOMPARE(std::isnan(f.edgeArea), leftOut);
        QCOMPARE(std::isnan(f.whiteLineEnergy), leftOut);
    }

    void weightsEqualLeastSquares_data()
    {
        // The coefficients are in rising powers of t: constant, linear, quadratic, cubic.
        QTest::addColumn<int>("degree");
        QTest::addColumn<QVector<double>>("want"); // numpy's lstsq
        QTest::newRow("quadratic") << 2
                                   << QVector<double> {1.4614688948051056, 0.20257645156609372, -0.98790439409362718};
        QTest::newRow("cubic") << 3
                               << QVector<double> {1.4617860506034659, 0.23909952630352094, -0.98841551562430974,
                                                   -0.045089594319218843};
    }
    void weightsEqualLeastSquares()
    {
        QFETCH(int, degree);
        QFETCH(QVector<double>, want);
        const double t[] = {-1.0, -0.61, -0.2, 0.05, 0.33, 0.8, 1.0};
        const double y[] = {0.3, 0.9, 1.4, 1.52, 1.41, 0.95, 0.7};
        // The weights depend on the abscissae alone. Row k of the matrix, entries 7k to 7k + 6,
        // gives the coefficient of tᵏ as its dot product with y, so a fit for new samples needs no
        // solving.
        const std::vector<double> w = polynomialWeights(t, 7, degree);
        QCOMPARE(int(w.size()), 7 * (degree + 1));
        for (int k = 0; k <= degree; ++k) {
            double c = 0;
            for (int j = 0; j < 7; ++j)
                c += w[size_t(k) * 7 + j] * y[j];
            QVERIFY2(std::fabs(c - want[k]) <= 1e-12, qPrintable(QString::number(c - want[k])));
        }
        // With as many points as the degree there is one unknown too many; the answer is an empty
        // vector.
        QVERIFY(polynomialWeights(t, degree, degree).empty());
    }

    void plans_data()
    {
        QTest::addColumn<double>("lineFrom");
        QTest::addColumn<double>("lineTo");
        QTest::addColumn<WhiteLineMethod>("method");
        QTest::addColumn<bool>("ok");
        // The window ends are inclusive: 7100, 7100.75 and 7101.5 are the three energies. A
        // polynomial needs one more energy than its degree, so three do for the quadratic and not
        // for the cubic.
        QTest::newRow("three energies, quadratic") << 7100.0 << 7101.5 << WhiteLineMethod::Quadratic << true;
        QTest::newRow("three energies, cubic") << 7100.0 << 7101.5 << WhiteLineMethod::Cubic << false;
        QTest::newRow("two energies, quadratic") << 7100.0 << 7100.75 << WhiteLineMethod::Quadratic << false;
        // The next energy, 7100.75, is outside, and a single sample is enough for the highest one
        // to exist.
        QTest::newRow("one energy, direct") << 7100.0 << 7100.5 << WhiteLineMethod::Direct << true;
        QTest::newRow("start above end") << 7120.0 << 7110.0 << WhiteLineMethod::Direct << false;
    }
    void plans()
    {
        QFETCH(double, lineFrom);
        QFETCH(double, lineTo);
        QFETCH(WhiteLineMethod, method);
        QFETCH(bool, ok);
        EdgeFeatureSettings s = windows(method);
        s.lineFrom = lineFrom;
        s.lineTo = lineTo;
        // An empty problem text is how a plan says that it can be used.
        QCOMPARE(planEdgeFeatures(unevenEnergies(), s).problem.isEmpty(), ok);
    }

    void methodNames()
    {
        for (WhiteLineMethod m : {WhiteLineMethod::Quadratic, WhiteLineMethod::Cubic, WhiteLineMethod::Direct}) {
            // Starting from Direct makes a conversion that leaves its output untouched show up for
            // the first two methods.
            WhiteLineMethod back = WhiteLineMethod::Direct;
            QVERIFY(whiteLineMethodFromName(whiteLineMethodName(m), back));
            QVERIFY(back == m);
        }
        WhiteLineMethod m;
        // An unknown name has to be refused by the return value; m is not read afterwards.
        QVERIFY(!whiteLineMethodFromName("spline", m));
        const EdgeFeatureSettings d = EdgeFeatureSettings::around(7112);
        QCOMPARE(d.edgeFrom, 7092.0);
        QCOMPARE(d.edgeTo, 7132.0);
        QCOMPARE(d.lineFrom, 7112.0);
        QCOMPARE(d.lineTo, 7142.0);
        QCOMPARE(d.threshold, 1.0);
    }
};

// Runs without a GUI application, so no display is needed. The include after it brings in the
// meta-object code, which a Q_OBJECT class defined in a .cpp needs.
QTEST_GUILESS_MAIN(TestEdgeKernel)
#include "tst_edgekernel.moc"
