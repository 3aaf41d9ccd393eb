/*
 * Checks principal component analysis against reference values, starting from the Gram matrix DᵀD
 * and not from D itself. A synthetic bins-by-energies matrix is summed block by block into a
 * GramSum, and decomposeGram turns that sum into eigenvalues, eigenvectors and a mean. Those feed
 * the indicator function, the suggested component count, the scree elbow, the variance fractions
 * and the scores of one bin. The row count has to travel with the eigenvalues, because the
 * indicator and the elbow depend on both dimensions of D. Two further tests work on tiny inputs
 * whose answers can be found by hand.
 */
#include "analysis/Components.h"

#include <QtTest>

#include <cmath>
#include <vector>

namespace {
// 30 bins × 8 energies: three spectra mixed with fractions that repeat every 5, 3 and 7 bins,
// and a small fixed pattern of noise of ±5·10⁻⁴.
constexpr int bins = 30, energies = 8;
std::vector<double> mixture()
{
    std::vector<double> D(size_t(bins) * energies);
    for (int i = 0; i < bins; ++i) {
        const double f1 = (i % 5) / 4.0, f2 = (i % 3) / 2.0, f3 = (i % 7) / 6.0;
        for (int j = 0; j < energies; ++j) {
            const double s1 = 1 + 0.1 * j, s2 = std::exp(-(j - 3.0) * (j - 3.0) / 2), s3 = 1 / (1.0 + j);
            D[size_t(i) * energies + j] = f1 * s1 + f2 * s2 + f3 * s3 + 1e-4 * (((i * 7 + j * 13) % 11) - 5);
        }
    }
    return D;
}

// Accumulates D in separate partial sums and merges them, so add() is exercised as well as
// addRows(). block must be positive or the loop never advances.
GramSum sumInBlocks(const std::vector<double> &D, int block)
{
    GramSum total(energies);
    for (int first = 0; first < bins; first += block) {
        GramSum part(energies);
        // The last block may be short: with block 7 the blocks start at 0, 7, 14, 21 and 28, and
        // the last holds 2 rows.
        part.addRows(D.data() + size_t(first) * energies, std::min(block, bins - first));
        total.add(part);
    }
    return total;
}

bool near(double a, double b, double tolerance)
{
    // A NaN on either side makes the comparison false, so it fails the check.
    return std::abs(a - b) <= tolerance;
}
} // namespace

class TestComponents : public QObject
{
    Q_OBJECT

private slots:
    // The eigenvalues, the first two eigenvectors, the indicator function, the suggestion, the
    // elbow and the scores of bin 4, of D as it is and centred, against numpy (eigh of DᵀD,
    // signs made so that each vector sums to a positive number).
    void againstNumpy_data()
    {
        QTest::addColumn<bool>("centred");
        QTest::addColumn<QVector<double>>("eigenvalues");
        QTest::addColumn<QVector<double>>("ind");
        QTest::addColumn<QVector<double>>("v0");
        QTest::addColumn<QVector<double>>("v1");
        QTest::addColumn<QVector<double>>("scores4");
        QTest::addColumn<QVector<double>>("mean");
        // Without centring the expected mean is empty, not a vector of zeros.
        QTest::newRow("as it is")
            << false
            << QVector<double>{298.9109165056696,     5.538581907034904,     3.5679164055684653,
                               7.83980586937134e-06,  2.3805303080486957e-06, 2.0510576279826068e-06,
                               1.5147231823932745e-06, 1.2273308036550262e-06}
            << QVector<double>{0.004249818046019143,   0.003910835021895622,  1.2654779457138322e-05,
                               1.5281262698187894e-05, 2.5641593263283884e-05, 5.344442193032852e-05,
                               0.00020226474430434205}
            << QVector<double>{0.32933048484088756, 0.29816408698805075, 0.36835607263722636, 0.4378388522895535,
                               0.3874334936575969,  0.3270414352689484,  0.3228950476846027,  0.3375330027602441}
            << QVector<double>{0.08369841047022428, 0.09645383251229393, -0.2844699126531659, -0.6089563632131372,
                               -0.19892123290711206, 0.2811479041426225, 0.4324902015951552,  0.4756875817118695}
            << QVector<double>{4.90694644147025, 0.28734338426006545, 0.0380432618646116} << QVector<double>{};
        // Centring takes rows·mean·meanᵀ off DᵀD, so the eigenvalues add up to less by 30·|mean|²:
        // about 308.02 − 240.46 = 67.56.
        QTest::newRow("centred")
            << true
            << QVector<double>{59.73590865239778,     5.030716512491992,    2.7941874707380423,
                               7.816720093258154e-06, 2.340429000126089e-06, 2.0013983097725196e-06,
                               1.481551875620602e-06, 1.209923083866533e-06}
            << QVector<double>{0.003939437305805682,  0.0034609089278433997, 1.2585715654457963e-05,
                               1.513104892535766e-05, 2.5372055281329797e-05, 5.294921859164463e-05,
                               0.00020082522118055235}
            << QVector<double>{0.25817770657725764, 0.2807572931014981,  0.33657894223286194, 0.3882331365327358,
                               0.3810539846058554,  0.36830955814413213, 0.38209855711443763, 0.40454404505186914}
            << QVector<double>{0.3134586071170299,  0.1528233108294945,  -0.2986011775251782, -0.6653591699112829,
                               -0.27511923242078173, 0.1917262440435447, 0.3277556447907954,  0.35587911106418396}
            << QVector<double>{2.0959837453762646, 0.18286981690340154, 0.11701512296417316}
            << QVector<double>{0.97778338715801,   0.8537654193960844, 1.0606760705970573, 1.268038888888889,
                               1.0977097743007609, 0.8963880119886766, 0.8730114823961054, 0.9092088424250624};
    }
    void againstNumpy()
    {
        QFETCH(bool, centred);
        QFETCH(QVector<double>, eigenvalues);
        QFETCH(QVector<double>, ind);
        QFETCH(QVector<double>, v0);
        QFETCH(QVector<double>, v1);
        QFETCH(QVector<double>, scores4);
        QFETCH(QVector<double>, mean);
        const std::vector<double> D = mixture();
        const GramSum sum = sumInBlocks(D, 7);
        // The merged total must count the rows of every part.
        QCOMPARE(sum.rows(), qint64(bins));
        const ComponentDecomposition d = decomposeGram(sum, centred);
        QVERIFY(d.ok);
        // Rounding in DᵀD is about 10⁻¹⁴ of λ₁; the small eigenvalues are checked to that.
        const double tol = 1e-12 * eigenvalues[0];
        for (int i = 0; i < energies; ++i)
            QVERIFY2(near(d.eigenvalues(i), eigenvalues[i], tol), qPrintable(QString::number(i)));
        // Eigenvectors are columns, in the order of the eigenvalues, largest first.
        for (int e = 0; e < energies; ++e) {
            QVERIFY(near(d.eigenvectors(e, 0), v0[e], 1e-10));
            QVERIFY(near(d.eigenvectors(e, 1), v1[e], 1e-10));
        }
        QCOMPARE(d.mean.size(), Eigen::Index(mean.size()));
        for (int e = 0; e < mean.size(); ++e)
            QVERIFY(near(d.mean(e), mean[e], 1e-14));

        const QVector<double> got = indicatorFunction(d.eigenvalues, sum.rows());
        QCOMPARE(got.size(), ind.size());
        // The tolerance is relative because the entries run from about 10⁻⁵ to 4·10⁻³.
        for (int n = 0; n < ind.size(); ++n)
            QVERIFY2(near(got[n], ind[n], 1e-6 * ind[n]), qPrintable(QString::number(n)));
        // Entry n belongs to n + 1 components. The smallest is ind[2], about 1.3·10⁻⁵, hence 3.
        QCOMPARE(suggestedComponents(got), 3);
        // The elbow is one higher: the fourth eigenvalue, near 7.8·10⁻⁶, is the first of the flat
        // noise tail.
        QCOMPARE(screeElbow(d.eigenvalues, sum.rows()), 4);

        double scores[3];
        // The row goes in as measured, even when centred; the expected scores then require
        // projectScores to take d.mean off.
        projectScores(D.data() + 4 * energies, d, 3, scores);
        for (int k = 0; k < 3; ++k)
            QVERIFY(near(scores[k], scores4[k], 1e-12));

        const QVector<double> f = varianceFractions(d.eigenvalues);
        // The total comes from the reference eigenvalues, so the fractions are checked
        // independently of d.
        double total = 0;
        for (double v : eigenvalues)
            total += v;
        for (int i = 0; i < energies; ++i)
            QVERIFY(near(f[i], eigenvalues[i] / total, 1e-14));
    }

    // Fewer bins than energies: c is the number of bins (r the energies), so the indicator has
    // c − 1 entries. Worked by hand for λ = (4, 1, 0.25, 0) of 3 bins over 4 energies:
    // IND(1) = sqrt(1.25 / (4·2)) / 4, IND(2) = sqrt(0.25 / 4) / 1.
    void fewerBinsThanEnergies()
    {
        Eigen::VectorXd lambda(4);
        lambda << 4, 1, 0.25, 0;
        const QVector<double> ind = indicatorFunction(lambda, 3);
        QCOMPARE(ind.size(), 2);
        QVERIFY(near(ind[0], std::sqrt(1.25 / 8) / 4, 1e-15));
        QVERIFY(near(ind[1], 0.25, 1e-15));
        // IND(1) is about 0.099, below IND(2) = 0.25, so one component is suggested.
        QCOMPARE(suggestedComponents(ind), 1);
    }

    // One energy, or one bin: one eigenvalue that matters, no indicator, the suggestion and the
    // elbow 1. A negative rounding tail reads as 0, not NaN.
    void smallestCases()
    {
        GramSum one(1);
        const double values[3] = {2, 3, 6};
        one.addRows(values, 3);
        const ComponentDecomposition d = decomposeGram(one, false);
        QVERIFY(d.ok);
        // With one energy DᵀD is a single number: 4 + 9 + 36 = 49.
        QCOMPARE(d.eigenvalues(0), 49.0);
        QCOMPARE(d.eigenvectors(0, 0), 1.0);
        QVERIFY(indicatorFunction(d.eigenvalues, 3).isEmpty());
        QCOMPARE(suggestedComponents({}), 1);
        QCOMPARE(screeElbow(d.eigenvalues, 3), 1);

        Eigen::VectorXd lambda(3);
        // Both tails left after one and after two components sum to just below zero, which would
        // give NaN under a bare square root.
        lambda << 9, 1e-30, -1e-15;
        for (double v : indicatorFunction(lambda, 10))
            QVERIFY(std::isfinite(v));

        QVERIFY(!decomposeGram(GramSum(3), false).ok); // no rows
    }
};

QTEST_GUILESS_MAIN(TestComponents)
#include "tst_components.moc"
