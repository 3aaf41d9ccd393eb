/*
 * Checks linear combination fits of a sample by reference spectra, in the plain form (LCF) and in
 * the form with a free straight line beside the references (MLCF). Small builders make references
 * and samples from formulas or tables, run() puts one sample through a fit, and the results are
 * compared with hand-worked sums or with independently solved constrained systems. The stages of a
 * fit are also called singly, in the order they need: fitEnergies, accumulate, solve, makeCurve,
 * with a Scratch carrying the sums from one to the next. Further tests cover the ranking of
 * reference subsets, the cases that end without result, and the bit-for-bit agreement between fits
 * on prepared tables and fits without them.
 */
#include "analysis/LCFFit.h"
#include "analysis/SubsetFits.h"
#include "spectrum/XafsSpectrum.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

// Fits on a few points with integer values, so that the normal equations, the coefficients and
// the residual can be worked out by hand. LCF on E = 1 … 4 against the references A(E) = E and
// B(E) = 1; MLCF on E = 1 … 5 with the post-base curves A(E) = E² and B(E) = E³.
namespace {

using Curve = std::function<double(double)>;

// One point for each energy, in the given order; f is evaluated at the energy itself, so formulas
// in x read as formulas in E.
Spectrum sampled(const QVector<double> &energies, const Curve &f)
{
    Spectrum s;
    for (double e : energies)
        s.append(e, f(e));
    return s;
}

QVector<double> grid(int last)
{
    QVector<double> e;
    for (int i = 1; i <= last; ++i)
        e << i;
    return e;
}

// The covered range is taken from the first and last energy, so the energies must be rising and
// not empty.
LCFRefSnapshot ref(int row, const QVector<double> &energies, const Curve &pre, const Curve &post)
{
    LCFRefSnapshot r;
    r.row = row;
    r.used = true;
    r.minX = energies.first();
    r.maxX = energies.last();
    r.preBase = sampled(energies, pre);
    r.postBase = sampled(energies, post);
    return r;
}

// LCF works on the pre-base curves. The post-base curves are zero on purpose: a fit that read them
// would have a matrix of zeros and no solution.
LCFRefSnapshots lcfRefs()
{
    const QVector<double> e = grid(4);
    return {ref(0, e, [](double x) { return x; }, [](double) { return 0.0; }),
            ref(1, e, [](double) { return 1.0; }, [](double) { return 0.0; })};
}

// MLCF solves for its coefficients with the post-base curves E² and E³ and then builds the fitted
// curve from the pre-base ones, E and 1; having the two differ shows which one each stage reads.
LCFRefSnapshots mlcfRefs()
{
    const QVector<double> e = grid(5);
    return {ref(0, e, [](double x) { return x; }, [](double x) { return x * x; }),
            ref(1, e, [](double) { return 1.0; }, [](double x) { return x * x * x; })};
}

// A sample with raw values `raw`, double-normalised values `d` and edge jump `jump`.
XafsSpectrum sample(const QVector<double> &energies, const Curve &raw, const Curve &d, double jump)
{
    // LCF fits preBaseDoubleNormalized and MLCF fits the raw points, so one sample can serve both.
    // The jump turns LCF weights into amounts.
    XafsSpectrum s;
    s.points = sampled(energies, raw).points;
    s.preBaseDoubleNormalized = sampled(energies, d);
    s.dMut = jump;
    return s;
}

// The raw values are 0, so the wanted weights (2, 3) can come only from the double-normalised
// curve.
XafsSpectrum lcfSample()
{
    return sample(grid(4), [](double) { return 0.0; }, [](double x) { return 2 * x + 3; }, 0.5);
}

bool close(double a, double b, double tol = 1e-9)
{
    // The tolerance is relative for |b| above 1 and absolute below, so a wanted 0 can still be
    // met. A NaN in a makes the comparison false.
    return qAbs(a - b) <= tol * qMax(1.0, qAbs(b));
}

bool sameBits(double a, double b)
{
    // Comparing bytes is stricter than ==, as it tells 0.0 from −0.0, and it lets a NaN match a
    // NaN of the same pattern, which == would refuse.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameBits(const QVector<double> &a, const QVector<double> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (!sameBits(a[i], b[i]))
            return false;
    }
    return true;
}

struct Fit
{
    LCFResult result;
    Spectrum curve;
    // Stays null when the fit gives no reason for a missing result; the tests turn null into an
    // empty string before comparing.
    const char *failure = nullptr;
};

Fit run(const LCFFit &f, const XafsSpectrum &s)
{
    Fit out;
    // A new Scratch for each call, so that nothing left over from an earlier fit can influence
    // this one.
    LCFFit::Scratch w;
    f.fit(s, w, out.result, out.curve, out.failure);
    return out;
}

// Three references on E = 1 … 8 and a sample that the plain LCF fits with a negative weight:
// d = 0.9·r1 − 0.3·r2 + 0.45·r3 + noise; MLCF's raw values are 0.3 + 0.02·E + 0.5·r1 − 0.2·r2
// + 0.4·r3 + noise. The constrained answers are scipy's (nnls, lsq_linear with bvls) and, on
// the simplex, an enumeration of the supports with numpy (tests/analysis/tst_constrainedfit.cpp
// solves the same systems directly).
const QVector<double> c1 = {0.0, 0.1, 0.3, 0.7, 1.0, 1.1, 1.05, 1.0};
const QVector<double> c2 = {0.2, 0.4, 0.6, 0.8, 0.9, 0.95, 1.0, 1.0};
const QVector<double> c3 = {0.0, 0.0, 0.1, 0.5, 1.2, 1.3, 1.1, 1.0};

Spectrum tabulated(const QVector<double> &v)
{
    Spectrum s;
    // The values belong to the energies 1, 2, 3 …, the same as grid() gives for that many points.
    for (int i = 0; i < v.size(); ++i)
        s.append(i + 1, v[i]);
    return s;
}

LCFRefSnapshots threeRefs()
{
    LCFRefSnapshots rows;
    // Pre-base and post-base curves are the same here, so LCF and MLCF meet the same references
    // and differ only in the sample curve and the extra straight line.
    const QVector<QVector<double>> c = {c1, c2, c3};
    for (int j = 0; j < 3; ++j) {
        LCFRefSnapshot r;
        r.row = j;
        r.used = true;
        r.minX = 1;
        r.maxX = 8;
        r.preBase = tabulated(c[j]);
        r.postBase = tabulated(c[j]);
        rows << r;
    }
    return rows;
}

XafsSpectrum threeRefSample()
{
    const QVector<double> noiseL = {0.01, -0.01, 0.02, -0.015, 0.0, 0.01, -0.02, 0.01};
    const QVector<double> noiseM = {0.01, -0.02, 0.015, 0, -0.01, 0.02, -0.015, 0.005};
    QVector<double> d, raw;
    for (int i = 0; i < 8; ++i) {
        // The weight −0.3 pulls the plain fit below zero for the second reference, so that the
        // constraints have something to do. First point: 0.9 · 0 − 0.3 · 0.2 + 0.45 · 0 + 0.01 =
        // −0.05.
        d << 0.9 * c1[i] - 0.3 * c2[i] + 0.45 * c3[i] + noiseL[i];
        raw << 0.3 + 0.02 * (i + 1) + 0.5 * c1[i] - 0.2 * c2[i] + 0.4 * c3[i] + noiseM[i];
    }
    XafsSpectrum s;
    s.points = tabulated(raw).points;
    s.preBaseDoubleNormalized = tabulated(d);
    // A jump other than 1, so that LCF amounts (weight × 2) cannot be mistaken for the weights.
    s.dMut = 2;
    return s;
}

} // namespace

class TestLCFFit : public QObject
{
    Q_OBJECT

private slots:

    // d = 0.5·c1 + 0.5·c3 exactly: the pair {1st, 3rd} (number 5) and the whole set (7) both fit
    // it exactly; the pair ranks first, having fewer references, the rest follow by reduced χ².
    void subsetFitsRankExactSmallestFirst()
    {
        // Only the double-normalised curve is replaced, which is enough because the fits below are
        // LCF.
        XafsSpectrum s = threeRefSample();
        QVector<double> d;
        for (int i = 0; i < 8; ++i)
            d << 0.5 * c1[i] + 0.5 * c3[i];
        s.preBaseDoubleNormalized = tabulated(d);
        // The weights 0.5 and 0.5 already sum to 1, so the same pair is exact with and without the
        // constraint.
        for (LCFConstraint c : {LCFConstraint::None, LCFConstraint::SumToOne}) {
            // The last argument limits the subset size; 4 is more than the three references there
            // are, so all 2³ − 1 = 7 non-empty subsets count.
            const SubsetFits fits(false, threeRefs(), 0, 100, c, 4);
            QCOMPARE(fits.subsetCount(), 7);
            LCFFit::Scratch w;
            const QVector<SubsetFit> ranked = fits.ranked(s, w);
            QCOMPARE(ranked.size(), 7);
            // The subset number is a bit mask over the references: 1st and 3rd give 1 + 4 = 5, all
            // three give 1 + 2 + 4 = 7.
            QCOMPARE(ranked[0].subset, quint32(5));
            QCOMPARE(ranked[1].subset, quint32(7));
            QCOMPARE(ranked[0].result.rows, (QVector<int>{0, 2}));
            QVERIFY(close(ranked[0].result.coef[0], 0.5, 1e-12) && close(ranked[0].result.coef[1], 0.5, 1e-12));
            // Starts by comparing places 2 and 3. The two exact fits before them have residuals
            // made of rounding only, so their χ² values say nothing about the order.
            for (int i = 3; i < ranked.size(); ++i)
                QVERIFY(ranked[i - 1].result.reducedChi2 <= ranked[i].result.reducedChi2);
            QCOMPARE(fits.best(s, w).subset, quint32(5));
        }
        // At most two references: the three singles and the three pairs.
        QCOMPARE(SubsetFits(false, threeRefs(), 0, 100, LCFConstraint::NonNegative, 2).subsetCount(), 6);
    }

    void constrainedFits_data()
    {
        QTest::addColumn<bool>("mlcf");
        // The numbers are cast to LCFConstraint: 1 is non-negative, 2 is non-negative with sum
        // one.
        QTest::addColumn<int>("constraint");
        QTest::addColumn<QVector<double>>("weights"); // the solved reference coefficients
        QTest::addColumn<double>("rss");
        // Plain sum of the squared sample values, without taking off a mean; it divides rss in the
        // R-factor. For LCF that is Σd² = 5.825025.
        QTest::addColumn<double>("yy");
        // Parameters counted by the reduced χ². Each reference counts 1, even one held at weight
        // 0; the sum rule takes 1 away, and the straight line of MLCF adds 2. So 3, 2, 3 + 2 = 5
        // and 2 + 2 = 4.
        QTest::addColumn<int>("p");
        QTest::newRow("LCF non-negative") << false << 1
            << QVector<double>{0.28753821891796255, 0.0, 0.7529223391587009} << 0.008717030349843901
            << 5.825024999999999 << 3;
        QTest::newRow("LCF summing to one") << false << 2
            << QVector<double>{0.18550724637681, 0.0, 0.81449275362319} << 0.01608876811594205
            << 5.825024999999999 << 2;
        QTest::newRow("MLCF non-negative") << true << 1
            << QVector<double>{0.29156230234029046, 0.0, 0.4848973926488161} << 0.00205135849321808
            << 6.890950000000001 << 5;
        QTest::newRow("MLCF summing to one") << true << 2
            << QVector<double>{0.02586753179798901, 0.38304049239733523, 0.5910919758046758}
            << 0.005769564755999592 << 6.890950000000001 << 4;
    }
    // The plain fit gives the second reference a negative weight; both constraints keep every
    // weight ≥ 0 (and on the simplex their sum 1), with the fit's squared R-factor and reduced χ².
    void constrainedFits()
    {
        QFETCH(bool, mlcf);
        QFETCH(int, constraint);
        QFETCH(QVector<double>, weights);
        QFETCH(double, rss);
        QFETCH(double, yy);
        QFETCH(int, p);
        const XafsSpectrum s = threeRefSample();
        const Fit plain = run(LCFFit(mlcf, threeRefs(), 0, 100), s);
        QCOMPARE(plain.result.status, LCFResult::Fitted);
        if (!mlcf)
            QVERIFY(close(plain.result.coef[1], -0.2620283559890178, 1e-9));
        // An unconstrained fit leaves both statistics NaN unless they are asked for; compare
        // keepStatistics in notANumberInTheWindow().
        QVERIFY(std::isnan(plain.result.rFactor) && std::isnan(plain.result.reducedChi2));

        LCFFit f(mlcf, threeRefs(), 0, 100, LCFConstraint(constraint));
        const Fit c = run(f, s);
        QCOMPARE(c.result.status, LCFResult::Fitted);
        QVERIFY(!c.failure);
        // Needed for MLCF, whose reported coefficients are fractions: 0.2916 / (0.2916 + 0.4849) =
        // 0.3755 for the first reference of the non-negative row.
        double sum = 0;
        for (double w : weights)
            sum += w;
        for (int k = 0; k < 3; ++k) {
            QVERIFY(c.result.coef[k] >= 0);
            // LCF: the weight and the weight × edge jump; MLCF: the fraction w / Σw and the weight.
            const double coef = mlcf ? weights[k] / sum : weights[k];
            const double amount = mlcf ? weights[k] : weights[k] * 2;
            QVERIFY2(close(c.result.coef[k], coef, 1e-9), qPrintable(QString::number(c.result.coef[k], 'g', 17)));
            QVERIFY(close(c.result.amount[k], amount, 1e-9));
        }
        // First row: R-factor 0.008717 / 5.825 = 0.001497, reduced χ² 0.008717 / (8 − 3) =
        // 0.001743.
        QVERIFY(close(c.result.rFactor, rss / yy, 1e-8));
        QVERIFY(close(c.result.reducedChi2, rss / (8 - p), 1e-8));

        // The table of a run gives the same bits.
        QVector<double> energies;
        for (int i = 1; i <= 8; ++i)
            energies << i;
        // From here on f holds tables for these eight energies, so the fit above had to be done
        // first to stand for the way without tables.
        f.prepareFor(energies);
        const Fit t = run(f, s);
        QVERIFY(sameBits(t.result.coef, c.result.coef));
        QVERIFY(sameBits(t.result.amount, c.result.amount));
        QVERIFY(sameBits(t.result.rFactor, c.result.rFactor));
        QVERIFY(sameBits(t.result.reducedChi2, c.result.reducedChi2));
        QVERIFY(sameBits(t.result.Z, c.result.Z));
    }
    // ΣE² = 30, ΣE = 10, Σ1 = 4; b = Σ(2E + 3)·E = 90 and Σ(2E + 3) = 32, solved by (2, 3).
    void accumulateAndSolveByHand_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<int>("inWindow");
        QTest::addColumn<QVector<double>>("matrix");
        QTest::addColumn<QVector<double>>("rhs");
        QTest::newRow("whole range") << 0.0 << 4 << QVector<double>{30, 10, 10, 4} << QVector<double>{90, 32};
        // E = 3 and 4 only: [[25, 7], [7, 2]] (determinant 1) and (71, 20).
        QTest::newRow("from 2.5 eV") << 2.5 << 2 << QVector<double>{25, 7, 7, 2} << QVector<double>{71, 20};
    }
    void accumulateAndSolveByHand()
    {
        QFETCH(double, start);
        QFETCH(int, inWindow);
        QFETCH(QVector<double>, matrix);
        QFETCH(QVector<double>, rhs);
        const LCFFit f(false, lcfRefs(), start, 30000);
        const XafsSpectrum s = lcfSample();
        LCFFit::Scratch w;
        // The energies must come first, since accumulate and makeCurve work on the pointer
        // returned here. The false in each call means "not on the tables".
        const double *energy = f.fitEnergies(s, w, false);
        QCOMPARE(f.accumulate(s, w, energy, false), inWindow);
        // The first m · m cells are the normal matrix, here m = 2. All sums are of small integers
        // and so exact in double, which is why plain equality is enough.
        QCOMPARE(QVector<double>(w.cells.begin(), w.cells.begin() + 4), matrix);
        QCOMPARE(w.b, rhs);
        QVector<double> c, a;
        // solve returns null on success and otherwise the reason as text. Both windows give (2,
        // 3), as the sample is an exact combination of the references.
        QCOMPARE(f.solve(s, w, false, c, a), nullptr);
        QVERIFY(close(c[0], 2) && close(c[1], 3));
        QVERIFY(close(a[0], 1) && close(a[1], 1.5)); // × the edge jump 0.5
        Spectrum curve;
        f.makeCurve(s, energy, false, c, curve);
        // The curve covers all four energies even in the row whose window starts at 2.5: the
        // window limits the sums, not the drawn curve.
        QCOMPARE(curve.points.size(), 4);
        for (const QPointF &p : curve.points)
            QVERIFY(close(p.y(), 2 * p.x() + 3));
    }

    void residualByHand_data()
    {
        QTest::addColumn<QVector<double>>("d");
        QTest::addColumn<QVector<double>>("fitted");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("Z");
        // Inner points E = 2 and 3; the sum of the terms over their count, over 4 points.
        QTest::newRow("exact") << QVector<double>{5, 7, 9, 11} << QVector<double>{5, 7, 9, 11} << 0.0 << 0.0;
        // ((7 − 7.7) / 7)² = 0.01 at E = 2 and 0 at E = 3; averaged over 2 inner points and
        // divided by 4 points this is 0.00125.
        QTest::newRow("one off by a tenth") << QVector<double>{5, 7, 9, 11} << QVector<double>{5, 7.7, 9, 11} << 0.0
                                            << 0.01 / 2 / 4;
        // The relative deviation cannot be formed when the sample value is 0, so the term is set
        // to 1 whatever the fitted value; here that is 3.
        QTest::newRow("D zero adds 1") << QVector<double>{5, 0, 9, 11} << QVector<double>{5, 3, 9, 11} << 0.0
                                       << 1.0 / 2 / 4;
        // E = 2 is off by a tenth as well but lies before 2.5. Only ((9 − 9.9) / 9)² = 0.01
        // counts, over 1 inner point, while the division by 4 still uses all points.
        QTest::newRow("window keeps E = 3") << QVector<double>{5, 7, 9, 11} << QVector<double>{5, 7.7, 9.9, 11} << 2.5
                                            << 0.01 / 1 / 4;
        // E = 4 is inside the window but is an end point, so no term is left and the residual is
        // NaN, not 0, which would read as a perfect fit.
        QTest::newRow("no inner point in the window") << QVector<double>{5, 7, 9, 11} << QVector<double>{5, 7, 9, 11}
                                                      << 3.5 << qQNaN();
    }
    void residualByHand()
    {
        QFETCH(QVector<double>, d);
        QFETCH(QVector<double>, fitted);
        QFETCH(double, start);
        QFETCH(double, Z);
        const LCFFit f(false, lcfRefs(), start, 30000);
        // The lambda finds the value by int(x) − 1, which holds because grid() gives whole numbers
        // from 1.
        const XafsSpectrum s = sample(grid(4), [](double) { return 0.0; }, [&d](double x) { return d[int(x) - 1]; }, 1);
        const Spectrum curve = sampled(grid(4), [&fitted](double x) { return fitted[int(x) - 1]; });
        const double z = f.residual(s, curve);
        if (std::isnan(Z))
            QVERIFY(std::isnan(z));
        else
            QVERIFY(close(z, Z, 1e-12));
    }

    // MLCF: y = 1 + 0·E + c_A·E² + c_B·E³; fractions c / Σc with Σc taken before clamping, amounts
    // the clamped coefficients.
    void mlcfByHand_data()
    {
        QTest::addColumn<double>("cA");
        QTest::addColumn<double>("cB");
        QTest::addColumn<QVector<double>>("coef");
        QTest::addColumn<QVector<double>>("amount");
        QTest::addColumn<QString>("failure");
        // The sum is 8, so the fractions are 2/8 and 6/8.
        QTest::newRow("both positive") << 2.0 << 6.0 << QVector<double>{0.25, 0.75} << QVector<double>{2, 6} << "";
        // The sum is 6 − 2 = 4, so the first fraction is 6/4 = 1.5 and may exceed 1; the second is
        // clamped to 0.
        QTest::newRow("one clamped") << 6.0 << -2.0 << QVector<double>{1.5, 0} << QVector<double>{6, 0} << "";
        // The sum is −4, which cannot divide into fractions: they become NaN, yet the clamped
        // amounts 2 and 0 are still reported.
        QTest::newRow("sum not positive") << 2.0 << -6.0 << QVector<double>{qQNaN(), qQNaN()} << QVector<double>{2, 0}
                                          << "sum of the coefficients not positive";
    }
    void mlcfByHand()
    {
        QFETCH(double, cA);
        QFETCH(double, cB);
        QFETCH(QVector<double>, coef);
        QFETCH(QVector<double>, amount);
        QFETCH(QString, failure);
        const LCFFit f(true, mlcfRefs(), 0, 30000);
        // The double-normalised curve is a plain 1, so the wanted coefficients can be found only
        // from the raw points.
        const XafsSpectrum s = sample(grid(5), [=](double x) { return 1 + cA * x * x + cB * x * x * x; },
                                      [](double) { return 1.0; }, 1);
        const Fit r = run(f, s);
        QCOMPARE(QString::fromLatin1(r.failure ? r.failure : ""), failure);
        QCOMPARE(r.result.status, failure.isEmpty() ? LCFResult::Fitted : LCFResult::NoResult);
        QCOMPARE(r.result.rows, QVector<int>({0, 1}));
        for (int k = 0; k < 2; ++k) {
            QVERIFY(std::isnan(coef[k]) ? std::isnan(r.result.coef[k]) : close(r.result.coef[k], coef[k]));
            QVERIFY(close(r.result.amount[k] + 1, amount[k] + 1));
        }
        // The curve: Σ fraction · (pre-base curve) = fraction_A·E + fraction_B.
        QCOMPARE(r.curve.points.size(), failure.isEmpty() ? 5 : 0);
        // After a failure the curve is empty and the loop does not run, so the NaN fractions are
        // not used here.
        for (const QPointF &p : r.curve.points)
            QVERIFY(close(p.y() + 1, coef[0] * p.x() + coef[1] + 1));
    }

    void fitsWithoutResult_data()
    {
        QTest::addColumn<bool>("mlcf");
        QTest::addColumn<int>("references");
        QTest::addColumn<bool>("emptySample");
        QTest::addColumn<double>("start");
        QTest::addColumn<bool>("twins");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("failure");
        // NoPoints and TooFewRows are found before any solving and come without a reason; NoResult
        // comes with one.
        QTest::newRow("no sample points") << false << 2 << true << 0.0 << false << int(LCFResult::NoPoints) << "";
        QTest::newRow("one reference row") << false << 1 << false << 0.0 << false << int(LCFResult::TooFewRows) << "";
        QTest::newRow("window past the points") << false << 2 << false << 10.0 << false << int(LCFResult::NoResult)
                                                << "no sample point in the fit window";
        QTest::newRow("MLCF window past the points") << true << 2 << false << 10.0 << false
                                                     << int(LCFResult::NoResult) << "no sample point in the fit window";
        // With the second reference equal to the first, the normal matrix is [[30, 30], [30, 30]]:
        // determinant 0, no unique weights.
        QTest::newRow("twin references") << false << 2 << false << 0.0 << true << int(LCFResult::NoResult)
                                         << "singular system";
    }
    void fitsWithoutResult()
    {
        QFETCH(bool, mlcf);
        QFETCH(int, references);
        QFETCH(bool, emptySample);
        QFETCH(double, start);
        QFETCH(bool, twins);
        QFETCH(int, status);
        QFETCH(QString, failure);
        LCFRefSnapshots refs = mlcf ? mlcfRefs() : lcfRefs();
        if (twins)
            refs[1] = refs[0], refs[1].row = 1;
        // Cuts the list to the number of references the row asks for; twins have to be made
        // before, while the second entry still exists.
        refs.resize(references);
        const LCFFit f(mlcf, refs, start, 30000);
        const Fit r = run(f, emptySample ? XafsSpectrum() : lcfSample());
        QCOMPARE(int(r.result.status), status);
        QCOMPARE(QString::fromLatin1(r.failure ? r.failure : ""), failure);
        QVERIFY(r.curve.points.isEmpty());
        // A fit that was tried keeps its rows and fills their numbers with NaN, so a table can
        // still show which references took part. The other two statuses leave the lists empty.
        if (status == LCFResult::NoResult) {
            QCOMPARE(r.result.rows, QVector<int>({0, 1}));
            QCOMPARE(r.result.coef.size(), 2);
            for (int k = 0; k < 2; ++k)
                QVERIFY(std::isnan(r.result.coef[k]) && std::isnan(r.result.amount[k]));
            QVERIFY(std::isnan(r.result.Z));
        } else {
            QVERIFY(r.result.rows.isEmpty() && r.result.coef.isEmpty() && r.result.amount.isEmpty());
        }
    }

    // A sample value that is not a number inside the fit window leaves the fit without result
    // under every constraint, alone, on the tables and in the combinatorial fit: weights,
    // amounts, Z, R-factor and χ² NaN, not a fit of weights 0.
    void notANumberInTheWindow_data()
    {
        QTest::addColumn<bool>("mlcf");
        QTest::addColumn<int>("constraint");
        QTest::addColumn<double>("value");
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Three kinds of value for two fits and three constraints, 18 rows. Both infinities are
        // tried because a non-negative solver may answer one sign with weights of 0, which would
        // look like a valid fit.
        for (bool mlcf : {false, true}) {
            for (int c : {0, 1, 2}) {
                const char *fit = mlcf ? "MLCF" : "LCF";
                const char *name = c == 0 ? "none" : c == 1 ? "non-negative" : "summing to one";
                QTest::addRow("%s %s, −inf", fit, name) << mlcf << c << -inf;
                QTest::addRow("%s %s, +inf", fit, name) << mlcf << c << inf;
                QTest::addRow("%s %s, NaN", fit, name) << mlcf << c << nan;
            }
        }
    }
    void notANumberInTheWindow()
    {
        QFETCH(bool, mlcf);
        QFETCH(int, constraint);
        QFETCH(double, value);
        XafsSpectrum s = threeRefSample();
        // Index 3 is E = 4, well inside the window 0 … 100. The raw and the double-normalised
        // curve are both changed, so LCF and MLCF each meet the value.
        s.points[3].setY(value);
        s.preBaseDoubleNormalized.points[3].setY(value);
        // The test macros return on failure, which inside a lambda leaves only the lambda: the
        // failure is recorded and the checks after the call still run.
        const auto noResult = [](const LCFResult &r, int references) {
            QCOMPARE(r.status, LCFResult::NoResult);
            QCOMPARE(r.coef.size(), references);
            QCOMPARE(r.amount.size(), references);
            for (int k = 0; k < references; ++k)
                QVERIFY2(std::isnan(r.coef[k]) && std::isnan(r.amount[k]),
                         qPrintable(QStringLiteral("%1: %2, %3").arg(k).arg(r.coef[k]).arg(r.amount[k])));
            QVERIFY(std::isnan(r.Z));
            QVERIFY2(std::isnan(r.rFactor), qPrintable(QString::number(r.rFactor)));
            QVERIFY2(std::isnan(r.reducedChi2), qPrintable(QString::number(r.reducedChi2)));
        };
        LCFFit f(mlcf, threeRefs(), 0, 100, LCFConstraint(constraint));
        // Without this the unconstrained fit would leave R-factor and χ² NaN anyway, and the
        // checks on them would prove nothing for it.
        f.keepStatistics(true);
        const Fit alone = run(f, s);
        noResult(alone.result, 3);
        QVERIFY(alone.curve.points.isEmpty());
        f.prepareFor(grid(8));
        // Makes sure that the next fit does take the way over the tables.
        QVERIFY(f.tableFits(s));
        noResult(run(f, s).result, 3);

        SubsetFits fits(mlcf, threeRefs(), 0, 100, LCFConstraint(constraint), 3);
        fits.prepareFor(grid(8));
        LCFFit::Scratch w;
        const QVector<SubsetFit> ranked = fits.ranked(s, w);
        // Subsets without result stay in the ranking, so all 7 are there to be checked, each with
        // as many weights as it has references.
        QCOMPARE(ranked.size(), 7);
        for (const SubsetFit &r : ranked)
            noResult(r.result, r.result.rows.size());
        const SubsetFit top = fits.best(s, w);
        // Subset numbers start at 1, so 0 means that no subset was chosen.
        QCOMPARE(top.subset, quint32(0));
        QCOMPARE(top.result.status, LCFResult::NoResult);
    }

    // A spectrum on prepareFor's energies is fitted on the tables, any other the long way; both
    // give the same bits. On the tables only the right-hand side is summed.
    void tablesGiveTheSameBits_data()
    {
        QTest::addColumn<bool>("mlcf");
        QTest::addColumn<double>("eCorr");
        QTest::addColumn<bool>("shifted");
        // Whether the spectrum may use the tables. The last two rows must not: one has other
        // fitting energies, the other is marked as shifted, and that mark is enough even though
        // its energies are unchanged.
        QTest::addColumn<bool>("onTable");
        QTest::addColumn<int>("inWindow");
        QTest::newRow("LCF") << false << 0.0 << false << true << 5;
        QTest::newRow("MLCF") << true << 0.0 << false << true << 5;
        // Fitting energies 0.75 … 4.75: the first is left of the references.
        QTest::newRow("energy correction") << false << 0.25 << false << false << 4;
        QTest::newRow("shifted") << true << 0.0 << true << false << 5;
    }
    void tablesGiveTheSameBits()
    {
        QFETCH(bool, mlcf);
        QFETCH(double, eCorr);
        QFETCH(bool, shifted);
        QFETCH(bool, onTable);
        QFETCH(int, inWindow);
        const QVector<double> e = grid(5);
        // The sine and cosine terms keep the references from fitting exactly, so sums and weights
        // are rounded and a different order of adding would show in the bits.
        XafsSpectrum s = sample(e, [](double x) { return 1 + 0.3 * x * x + 0.9 * x * x * x + 0.01 * std::sin(7 * x); },
                                [](double x) { return 0.7 * x + 0.2 + 0.01 * std::cos(5 * x); }, 1.5);
        s.eCorr = eCorr;
        s.shifted = shifted; // by 0: the same energies
        LCFFit plain(mlcf, mlcfRefs(), 0, 30000);
        // Copied before prepareFor, so the two fits differ in nothing but the tables.
        LCFFit tabled = plain;
        tabled.prepareFor(e);
        QCOMPARE(tabled.tableFits(s), onTable);
        QVERIFY(!plain.tableFits(s));

        LCFFit::Scratch w;
        QCOMPARE(tabled.accumulate(s, w, tabled.fitEnergies(s, w, onTable), onTable), inWindow);
        // MLCF has four unknowns, the constant, the slope and two references; LCF has the two
        // references.
        const int m = mlcf ? 4 : 2;
        // On the tables the matrix is already known from prepareFor and its cells in the Scratch
        // stay 0; without them at least one cell must have been summed.
        QCOMPARE(std::all_of(w.cells.begin(), w.cells.begin() + m * m, [](double v) { return v == 0; }), onTable);

        const Fit a = run(plain, s);
        const Fit b = run(tabled, s);
        QCOMPARE(a.result.status, LCFResult::Fitted);
        QCOMPARE(b.result.status, LCFResult::Fitted);
        QVERIFY(sameBits(a.result.coef, b.result.coef));
        QVERIFY(sameBits(a.result.amount, b.result.amount));
        QVERIFY(sameBits(a.result.Z, b.result.Z));
        QCOMPARE(a.curve.points.size(), b.curve.points.size());
        // The curve is compared in x as well, since its energies too may come from the tables or
        // from the sample.
        for (int i = 0; i < a.curve.points.size(); ++i) {
            QVERIFY(sameBits(a.curve.points[i].x(), b.curve.points[i].x()));
            QVERIFY(sameBits(a.curve.points[i].y(), b.curve.points[i].y()));
        }
    }
};

// No GUI application is started, so the tests run without a display.
QTEST_GUILESS_MAIN(TestLCFFit)
#include "tst_lcffit.moc"
