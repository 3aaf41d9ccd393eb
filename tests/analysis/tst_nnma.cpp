/*
 * Checks the factorisation of D into maps W and spectra H, where D has one row per bin and one
 * column per energy. The data come from closed formulas, so each run sees the same input:
 * smallFixture serves the comparisons with stored numbers, knownStack the recovery of known
 * factors. Start spectra are altered true ones or, through componentStart, built from eigenvectors
 * of DᵀD. The helper run() forwards to Nnma::factorise; tests that need a progress callback or a
 * wrong k call it directly. Slots ending in _data fill a table whose rows QTest feeds to the slot
 * of the same name. The test class keeps no fields, so no test depends on another.
 */
#include "analysis/Components.h"
#include "analysis/Nnma.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace {
using Nnma::RowMatrix;

// The small fixture of the reference runs: three non-negative spectra, their maps and a
// non-negative disturbance, 50 bins × 12 energies; the start spectra are the true ones bent.
struct Fixture
{
    RowMatrix D, H0;
};

// The stored numbers in matchesTheReference and componentStartMatchesTheReference belong to
// exactly these matrices, so changing a constant here means calculating those numbers anew.
Fixture smallFixture()
{
    const int n = 50, m = 12, k = 3;
    RowMatrix A(n, k), S(k, m);
    // 1 + cos stays between 0 and 2, so no map value is negative; the factor c + 1 gives each
    // component its own frequency along the bins.
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c < k; ++c)
            A(i, c) = 1 + std::cos(0.37 * (i + 1) * (c + 1));
    }
    // The peaks sit at energies 3, 6 and 9 and overlap: at energy 6 the first spectrum is still
    // exp(−1.44) + 0.1 ≈ 0.34 beside the second's 1.1. The 0.1 keeps each entry above 0.
    for (int c = 0; c < k; ++c) {
        for (int e = 0; e < m; ++e)
            S(c, e) = std::exp(-std::pow((e - 3 - 3 * c) / 2.5, 2)) + 0.1;
    }
    Fixture f;
    f.D = A * S;
    // The absolute value makes the disturbance, at most 0.02, purely additive, so D stays
    // non-negative.
    for (int i = 0; i < n; ++i) {
        for (int e = 0; e < m; ++e)
            f.D(i, e) += 0.02 * std::abs(std::sin(0.7 * i + 1.3 * e));
    }
    f.H0.resize(k, m);
    // The bending factor lies between 0.7 and 1.3, so the start stays positive and near the truth
    // but is not the truth itself.
    for (int c = 0; c < k; ++c) {
        for (int e = 0; e < m; ++e)
            f.H0(c, e) = S(c, e) * (1 + 0.3 * std::cos(e + c));
    }
    return f;
}

// A stack of k known spectra (a peak and its shoulder each, apart from the others' so that
// the factors are unique) with maps made of cones around separate centres on a 40 × 40 grid,
// plus a small disturbance, clipped at 0.
struct Known
{
    RowMatrix D, S, A;
};

// k may be at most 4: cx and cy hold four centres, and the fourth spectrum, with its peak at
// energy 38 and its shoulder at 43, is the last to fit well within the 50 energies.
Known knownStack(int k)
{
    const int side = 40, n = side * side, m = 50;
    const double cx[] = {8, 32, 20, 32}, cy[] = {8, 8, 32, 32};
    Known s;
    s.S.resize(k, m);
    for (int c = 0; c < k; ++c) {
        for (int e = 0; e < m; ++e)
            s.S(c, e) = std::exp(-std::pow((e - 8.0 - 10 * c) / 2.5, 2))
                + 0.4 * std::exp(-std::pow((e - 13.0 - 10 * c) / 2.0, 2));
    }
    s.A.resize(n, k);
    // Bin p is the pixel (p % 40, p / 40). For p = 328 that is (8, 8), the centre of the first
    // cone, where the map is 1; it falls linearly to 0 at a distance of 18 pixels, and the maximum
    // with 0 keeps it from going negative further out.
    for (int p = 0; p < n; ++p) {
        for (int c = 0; c < k; ++c)
            s.A(p, c) = std::max(0.0, 1 - std::hypot(p % side - cx[c], p / side - cy[c]) / 18);
    }
    s.D = s.A * s.S;
    // The sine takes both signs, so outside the cones the sum would drop to as low as −0.001
    // without the clip.
    for (int p = 0; p < n; ++p) {
        for (int e = 0; e < m; ++e)
            s.D(p, e) = std::max(0.0, s.D(p, e) + 1e-3 * std::sin(12.9898 * p + 78.233 * e));
    }
    return s;
}

// The Pearson correlation. Mean and length are divided out or subtracted, so the scale of a
// spectrum does not count. That matters because a factorisation fixes its factors only up to
// scale: doubling a row of H and halving the matching column of W leaves the product unchanged.
double correlation(const Eigen::RowVectorXd &a, const Eigen::RowVectorXd &b)
{
    const Eigen::RowVectorXd x = a.array() - a.mean(), y = b.array() - b.mean();
    return x.dot(y) / (x.norm() * y.norm());
}

// The least correlation of the recovered spectra with the true ones, under the best matching.
double matchedCorrelation(const RowMatrix &found, const RowMatrix &truth)
{
    std::vector<int> p(size_t(truth.rows()));
    // next_permutation goes on from the present order and returns false after the last one, so p
    // has to start ascending for all k! matchings to be tried, 24 of them for k = 4.
    std::iota(p.begin(), p.end(), 0);
    double best = -1;
    do {
        double worst = 1;
        // p[c] is the found row paired with true row c, and a matching counts as much as its worst
        // pair. With two spectra, a matching of 0.99 and 0.3 counts 0.3 and the swapped one of
        // 0.95 and 0.97 counts 0.95, so the result is 0.95.
        for (int c = 0; c < truth.rows(); ++c)
            worst = std::min(worst, correlation(found.row(p[size_t(c)]), truth.row(c)));
        best = std::max(best, worst);
    } while (std::next_permutation(p.begin(), p.end()));
    return best;
}

// The start from the components: the eigenvectors of DᵀD and the parts of their scores.
RowMatrix componentStart(const RowMatrix &D, int k)
{
    GramSum sum(int(D.cols()));
    sum.addRows(D.data(), int(D.rows()));
    const ComponentDecomposition dec = decomposeGram(sum, false);
    // static_cast is needed here: pos2(size_t(k)) would be read as the declaration of a function
    // with a parameter named k, not as a vector of k zeros.
    std::vector<double> pos2(static_cast<size_t>(k)), neg2(static_cast<size_t>(k));
    for (int j = 0; j < k; ++j) {
        // One score per bin: the projection of the bin's spectrum on eigenvector j.
        const Eigen::VectorXd s = D * dec.eigenvectors.col(j);
        // The scores are split by sign and each part is measured by its squared length: scores (3,
        // −4, 0) give pos2 = 9 and neg2 = 16. The sign of an eigenvector is arbitrary and flipping
        // it swaps the two sums, so both are handed on.
        pos2[size_t(j)] = s.cwiseMax(0.0).squaredNorm();
        neg2[size_t(j)] = (-s).cwiseMax(0.0).squaredNorm();
    }
    // The mean of D goes along because the NNDSVDa scheme fills the zeros of its start with the
    // mean of the data.
    return Nnma::nndsvdaSpectra(dec.eigenvectors, k, pos2, neg2, D.mean());
}

// Takes k from the rows of H0, so the two cannot disagree, whatever the caller left in s.k. The
// settings come by value, so the caller's copy stays as it was.
Nnma::Result run(const RowMatrix &D, const RowMatrix &H0, Nnma::Settings s)
{
    s.k = int(H0.rows());
    return Nnma::factorise(D.data(), D.rows(), int(D.cols()), H0, s);
}

// J is formed from sums of the order of ½‖D‖², so that is the scale of its rounding.
void verifyCostFalls(const std::vector<double> &cost, const RowMatrix &D)
{
    const double rounding = 1e-13 * D.squaredNorm();
    // A NaN cost fails too, since the comparison with it is false. QVERIFY2 returns only from this
    // helper: the test is marked as failed, but the caller carries on with its next line.
    for (size_t i = 1; i < cost.size(); ++i)
        QVERIFY2(
            cost[i] <= cost[i - 1] + rounding,
            qPrintable(
                QString("iteration %1: %2 after %3").arg(i).arg(cost[i], 0, 'g', 17).arg(cost[i - 1], 0, 'g', 17)));
}

// Compares bytes, not values: stricter than ==, as 0.0 and −0.0 differ here, while two NaNs of the
// same bits agree.
bool sameBits(const double *a, const double *b, size_t n)
{
    return std::memcmp(a, b, n * sizeof(double)) == 0;
}
} // namespace

class TestNnma : public QObject
{
    Q_OBJECT

private slots:
    // The numbers of an independent numpy implementation of the same start (each bin's
    // non-negative least squares by trying every set of active bounds) and of 20 sweeps, with
    // the components then numbered by share.
    void matchesTheReference_data()
    {
        // The values streamed into a row must have exactly the types of the columns; 0 * 1.0 is a
        // double, where a bare 0 would be an int.
        QTest::addColumn<double>("lambdaSparse");
        QTest::addColumn<double>("lambdaSim");
        QTest::addColumn<double>("startCost");
        QTest::addColumn<double>("cost20");
        // 36 values: the three spectra one after another, 12 energies each.
        QTest::addColumn<QVector<double>>("spectra");
        QTest::addColumn<QVector<double>>("maps"); // bins 5, 31 and 44
        // Fractions of the whole, which add up to 1, with the largest first; this order also fixes
        // the order of the spectra and maps.
        QTest::addColumn<QVector<double>>("share");
        QTest::newRow("plain") << 0 * 1.0 << 0 * 1.0 << 20.53804613335022 << 0.012090350238527666
                               << QVector<double> {0.3089918245166985,  0.5651789832068821,  0.8559872330077537,
                                                   1.001495978505246,   0.9003187595169411,  0.6472280540445737,
                                                   0.4061815579347578,  0.25050384673968473, 0.1648749013674511,
                                                   0.12226860298335761, 0.10499236878343086, 0.09986782743924794,
                                                   0.1093559266719119,  0.11865260067530566, 0.12184311265585315,
                                                   0.10806121264732109, 0.08010425690956756, 0.08686011195697434,
                                                   0.23073880339180738, 0.5598302675360746,  0.9552750842500097,
                                                   1.1554506326075988,  1.016067425884798,   0.6723608402743769,
                                                   0.0879651431222439,  0.08028597669484736, 0.12591471023517492,
                                                   0.31347970597027175, 0.6901918030923745,  1.1208281144035674,
                                                   1.3081411693213119,  1.090235149249582,   0.6349340954648506,
                                                   0.24641201637347238, 0.06857695947987517, 0.04559722066033809}
                               << QVector<double> {0.45403557221318835, 1.8901865570055758, 0.7486816931465506,
                                                   2.0529090307215254,  0.5176632475751137, 0.7806800610729914,
                                                   0.46762868887730785, 1.9037073483321227, 0.7201780750441078}
                               << QVector<double> {0.3866672068273885, 0.32818913329529315, 0.28514365987731843};
        // The sparsity weight already counts at the start: 28.002 against 20.538 in the plain row,
        // from the same start spectra.
        QTest::newRow("sparse") << 0.05 * 1.0 << 0 * 1.0 << 28.002174802560088 << 6.511830321799821
                                << QVector<double> {0.37198798713646314, 0.6738624352023201,  1.0174010977702002,
                                                    1.1924503385588585,  1.080998845506518,   0.7940193731723669,
                                                    0.5231313445154365,  0.35331678896945884, 0.2639598154430175,
                                                    0.21573218254026827, 0.18309722272276763, 0.15694506610878634,
                                                    0.11804121272198231, 0.12794267389828992, 0.1944478674319452,
                                                    0.395508505161148,   0.772819852953124,   1.1975217104087894,
                                                    1.382552035553995,   1.1702886700584776,  0.7237755455354257,
                                                    0.3358532943614545,  0.143468160330561,   0.0971655436423313,
                                                    0.11473731141008782, 0.1267788225595206,  0.13247354621518775,
                                                    0.11831289922898157, 0.08592390404268804, 0.0873725489289312,
                                                    0.23172560495828168, 0.5702231007922981,  0.9793176823743925,
                                                    1.1875626491299012,  1.0453228929208624,  0.6920228131556682}
                                << QVector<double> {0.32285924867506394, 0.7311345726635476, 1.7670336192354732,
                                                    1.690061123693483,   0.7235868124436657, 0.35617951294651656,
                                                    0.3359623028984805,  0.7031062759819208, 1.781206347139062}
                                << QVector<double> {0.3898752164682316, 0.3135232690421029, 0.2966015144896655};
        // The start cost equals that of the plain row, so the similarity term must add nothing at
        // the start spectra; it shows only in the cost after 20 sweeps.
        QTest::newRow("similar") << 0 * 1.0 << 0.5 * 1.0 << 20.53804613335022 << 0.19482477954339486
                                 << QVector<double> {0.30738992535821336, 0.5614809996237097,  0.8453281319278632,
                                                     0.984977222638063,   0.8856812642673617,  0.637029994779031,
                                                     0.3992349939935242,  0.24736721632638944, 0.1631477426241869,
                                                     0.11759199390529278, 0.0982084605138938,  0.09506355875354759,
                                                     0.10838125065996157, 0.11792185093912155, 0.12536261433447027,
                                                     0.1174491317513478,  0.09101097955609252, 0.09571667424226678,
                                                     0.23896167758971373, 0.5648524202626407,  0.9530989159915761,
                                                     1.1536335650769531,  1.0191422268136874,  0.6739652043897727,
                                                     0.09202385841385269, 0.08747593063976201, 0.13648163612438513,
                                                     0.3228021244104831,  0.6940481511001744,  1.1204285922425965,
                                                     1.3009427775427655,  1.0776926893464116,  0.6291216402748455,
                                                     0.24838818750094652, 0.07149483614187123, 0.04900829700632957}
                                 << QVector<double> {0.4384885762998429,  1.894071647385631,  0.7490306670118971,
                                                     2.067810483944343,   0.5227879300171031, 0.7873643591025006,
                                                     0.45261353714200825, 1.9076862882523191, 0.7201248218791733}
                                 << QVector<double> {0.3801099776534836, 0.3321587878206532, 0.28773123452586324};
    }
    void matchesTheReference()
    {
        QFETCH(double, lambdaSparse);
        QFETCH(double, lambdaSim);
        QFETCH(double, startCost);
        QFETCH(double, cost20);
        QFETCH(QVector<double>, spectra);
        QFETCH(QVector<double>, maps);
        QFETCH(QVector<double>, share);
        const Fixture f = smallFixture();
        Nnma::Settings s;
        s.lambdaSparse = lambdaSparse;
        s.lambdaSim = lambdaSim;
        // With tolerance 0 the convergence test does not end the run early, so it makes exactly
        // the 20 sweeps the stored numbers belong to.
        s.tolerance = 0;
        s.maxIterations = 20;
        const Nnma::Result r = run(f.D, f.H0, s);
        QVERIFY(r.ok);
        QCOMPARE(r.iterations, 20);
        QCOMPARE(r.stop, Nnma::StopReason::MaxIterations);
        // The cost list holds the start cost and then one value per iteration, hence 20 + 1;
        // front() and back() below rely on this.
        QCOMPARE(int(r.cost.size()), 21);
        // The tolerance is relative for expected values above 1 and absolute below: 28.002 may be
        // off by 2.8e-8, 0.012 by 1e-9. The expected value has to be the second argument.
        const auto near = [](double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b)); };
        QVERIFY2(near(r.cost.front(), startCost), qPrintable(QString::number(r.cost.front(), 'g', 17)));
        QVERIFY2(near(r.cost.back(), cost20), qPrintable(QString::number(r.cost.back(), 'g', 17)));
        // Value 17, for example, is component 1 at energy 5.
        for (int i = 0; i < spectra.size(); ++i)
            QVERIFY2(near(r.H(i / 12, i % 12), spectra[i]), qPrintable(QString::number(i)));
        const int bins[] = {5, 31, 44};
        // W has bins as rows and components as columns: value 4 is bin 31, component 1.
        for (int i = 0; i < maps.size(); ++i)
            QVERIFY2(near(r.W(bins[i / 3], i % 3), maps[i]), qPrintable(QString::number(i)));
        for (int j = 0; j < 3; ++j)
            QVERIFY(near(r.share[size_t(j)], share[j]));
        verifyCostFalls(r.cost, f.D);
    }

    // The start from the components, as numpy's eigenvectors of DᵀD and the scores give it.
    void componentStartMatchesTheReference()
    {
        // Three spectra of 12 energies in a row. The value that repeats, as at energies 0 to 5 of
        // the second spectrum, is the fill that replaces zeros in an NNDSVDa start.
        const QVector<double> expected {
            0.6705301301054976, 1.0419745125892919, 1.5092348174726844, 1.8901028024932744,  2.09043211004246,
            2.171332880727118,  2.197104256085154,  2.1701182251430717, 2.087602566056029,   1.8871157446222195,
            1.5061155434928621, 1.0404492351774048, 1.3579202874810667, 1.3579202874810667,  1.3579202874810667,
            1.3579202874810667, 1.3579202874810667, 1.3579202874810667, 0.02339270962155374, 0.5655890465651955,
            1.0253001995493132, 1.21701089508014,   1.036314258252949,  0.6429997064225308,  1.3579202874810667,
            1.3579202874810667, 1.3579202874810667, 1.3579202874810667, 1.3579202874810667,  0.8488997457992313,
            1.240054392460786,  0.8313867566704473, 1.3579202874810667, 1.3579202874810667,  1.3579202874810667,
            1.3579202874810667};
        const RowMatrix H = componentStart(smallFixture().D, 3);
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(std::abs(H(i / 12, i % 12) - expected[i]) < 1e-9, qPrintable(QString::number(i)));
    }

    // Known spectra and maps come back, whatever the start, and J never rises.
    void recoversKnownComponents_data()
    {
        QTest::addColumn<int>("k");
        QTest::addColumn<bool>("fromComponents");
        QTest::newRow("3 from mixtures") << 3 << false;
        QTest::newRow("4 from mixtures") << 4 << false;
        QTest::newRow("3 from components") << 3 << true;
        QTest::newRow("2 from components") << 2 << true;
    }
    void recoversKnownComponents()
    {
        QFETCH(int, k);
        QFETCH(bool, fromComponents);
        const Known known = knownStack(k);
        RowMatrix H0;
        if (fromComponents) {
            H0 = componentStart(known.D, k);
        } else {
            // Like cluster means: each true spectrum with a good part of the others in it.
            const Eigen::RowVectorXd mean = known.S.colwise().mean();
            // For k = 3 a start row holds 0.6 + 0.4 / 3 ≈ 0.73 of its own spectrum and 0.13 of
            // each other one; for k = 4 the parts are 0.7 and 0.1.
            H0 = 0.6 * known.S;
            H0.rowwise() += 0.4 * mean;
        }
        Nnma::Settings s;
        // Much is asked of the result, so the run may go on until J falls by less than 1e-7 of
        // itself over 10 iterations, with 3000 as the upper bound.
        s.tolerance = 1e-7;
        s.maxIterations = 3000;
        const Nnma::Result r = run(known.D, H0, s);
        QVERIFY(r.ok);
        // The components come back numbered by share, not in the order of the true spectra, so
        // they have to be matched before they are compared.
        const double c = matchedCorrelation(r.H, known.S);
        QVERIFY2(c > 0.999, qPrintable(QString("%1 after %2 iterations").arg(c, 0, 'g', 8).arg(r.iterations)));
        verifyCostFalls(r.cost, known.D);
        for (size_t j = 1; j < r.share.size(); ++j)
            QVERIFY(r.share[j] <= r.share[j - 1]);
        // The 0.0 makes accumulate add in double; with a plain 0 each partial sum would be cut to
        // an int.
        QVERIFY(std::abs(std::accumulate(r.share.begin(), r.share.end(), 0.0) - 1) < 1e-12);
    }

    // Blocks of bins on any number of threads give the same bits.
    void sameBitsAtAnyThreadCount()
    {
        // Three full blocks and a partial one of 123 bins, so the thread counts below cover fewer
        // threads than blocks (1 and 3) and more (8).
        const int n = 3 * Nnma::blockRows + 123, m = 16, k = 4;
        RowMatrix D(n, m), H0(k, m);
        // The values lie between 0.2 and 2.8, so D is positive without clipping.
        for (int i = 0; i < n; ++i) {
            for (int e = 0; e < m; ++e)
                D(i, e) = 1.5 + std::sin(0.001 * i * (e + 1)) + 0.3 * std::cos(0.37 * i + e);
        }
        for (int c = 0; c < k; ++c) {
            for (int e = 0; e < m; ++e)
                H0(c, e) = 1 + 0.5 * std::cos(0.4 * e * (c + 1));
        }
        Nnma::Settings s;
        s.lambdaSparse = 0.01;
        s.maxIterations = 30;
        std::vector<Nnma::Result> results;
        for (int threads : {1, 3, 8}) {
            s.threads = threads;
            results.push_back(run(D, H0, s));
            QVERIFY(results.back().ok);
        }
        // Floating-point sums depend on the order of their terms, so equal bits require that block
        // results are combined in an order that does not depend on the threads. The run on one
        // thread is the measure for the others.
        for (size_t t = 1; t < results.size(); ++t) {
            const Nnma::Result &a = results.front(), &b = results[t];
            // The lengths are compared first because sameBits reads as many values from b as a
            // has.
            QCOMPARE(b.iterations, a.iterations);
            QCOMPARE(b.cost.size(), a.cost.size());
            QVERIFY(sameBits(a.cost.data(), b.cost.data(), a.cost.size()));
            QVERIFY(sameBits(a.H.data(), b.H.data(), size_t(a.H.size())));
            QVERIFY(sameBits(a.W.data(), b.W.data(), size_t(a.W.size())));
            QVERIFY(sameBits(a.share.data(), b.share.data(), a.share.size()));
        }
    }

    // It stops when J falls by less than the tolerance over 10 iterations, at the maximum, or
    // when asked, and says which.
    void stopsAndSaysWhy_data()
    {
        QTest::addColumn<double>("tolerance");
        QTest::addColumn<int>("maxIterations");
        QTest::addColumn<int>("stopAfter"); // the progress asks to stop after this iteration (0: never)
        // The enum travels as int, which a QTest column takes without registering a type.
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("iterations");
        // Any fall of a positive J is less than 1.0 of it, yet the run lasts 10 iterations,
        // because there is no cost 10 iterations back before that.
        QTest::newRow("converged at once") << 1.0 << 500 << 0 << int(Nnma::StopReason::Converged) << 10;
        // 7 iterations are too few for the convergence test, so only the maximum can end the run.
        QTest::newRow("maximum") << 0.0 << 7 << 0 << int(Nnma::StopReason::MaxIterations) << 7;
        QTest::newRow("stopped") << 0.0 << 500 << 4 << int(Nnma::StopReason::Stopped) << 4;
    }
    void stopsAndSaysWhy()
    {
        QFETCH(double, tolerance);
        QFETCH(int, maxIterations);
        QFETCH(int, stopAfter);
        QFETCH(int, reason);
        QFETCH(int, iterations);
        const Fixture f = smallFixture();
        Nnma::Settings s;
        // k is set by hand since run(), which would derive it, takes no progress callback.
        s.k = 3;
        s.tolerance = tolerance;
        s.maxIterations = maxIterations;
        int calls = 0;
        const Nnma::Result r = Nnma::factorise(f.D.data(), f.D.rows(), int(f.D.cols()), f.H0, s, [&](int it, double J) {
            ++calls;
            // Returning true lets the run go on. Iterations count from 1, so stopAfter = 0 never
            // matches. A skipped or repeated number, or a J that is not finite, also returns false
            // and shows up below as a wrong reason or count.
            return it == calls && std::isfinite(J) && it != stopAfter;
        });
        QVERIFY(r.ok);
        QCOMPARE(int(r.stop), reason);
        QCOMPARE(r.iterations, iterations);
        // The callback runs once per iteration, including the one that ends the run.
        QCOMPARE(calls, iterations);
        QCOMPARE(int(r.cost.size()), iterations + 1);
    }

    // The relative fall is measured over the last 10 iterations.
    void stopTestReadsTheFallOverTenIterations()
    {
        // Eleven costs, from 100 down to 99.98: the relative fall is 0.02 / 100 = 2e-4, which is
        // not below 1e-4 but is below 3e-4.
        std::vector<double> cost {100};
        for (int i = 1; i <= 10; ++i)
            cost.push_back(100 - 0.002 * i); // a fall of 2e-4 over 10
        QCOMPARE(Nnma::stopTest(cost, 1e-4, 500), Nnma::StopReason::None);
        QCOMPARE(Nnma::stopTest(cost, 3e-4, 500), Nnma::StopReason::Converged);
        // The start and 9 iterations remain, one too few to look 10 back, so even a tolerance of
        // 1.0 gives None; a maximum of 9 is reached exactly.
        cost.resize(10);
        QCOMPARE(Nnma::stopTest(cost, 1.0, 500), Nnma::StopReason::None);
        QCOMPARE(Nnma::stopTest(cost, 1.0, 9), Nnma::StopReason::MaxIterations);
    }

    // The stride is bins / 262144 rounded up, so the rows sit on and just past the multiples where
    // it steps: 1048576 bins give 4, one more gives 5.
    void strideBringsTheBinsUnderTheLimit_data()
    {
        QTest::addColumn<qint64>("bins");
        QTest::addColumn<int>("stride");
        QTest::newRow("few") << qint64(1000) << 1;
        QTest::newRow("at the limit") << qint64(262144) << 1;
        QTest::newRow("one over") << qint64(262145) << 2;
        QTest::newRow("1024²") << qint64(1048576) << 4;
        QTest::newRow("just over 1024²") << qint64(1048577) << 5;
    }
    void strideBringsTheBinsUnderTheLimit()
    {
        QFETCH(qint64, bins);
        QFETCH(int, stride);
        QCOMPARE(Nnma::defaultStride(bins), stride);
        // Taking one bin in every stride leaves bins / stride rounded up. For 1048577 bins a
        // stride of 4 would leave 262145, one too many; 5 leaves 209716.
        QVERIFY((bins + stride - 1) / stride <= Nnma::maxFitBins);
    }

    // Each row spoils one setting and keeps the others valid, so a refusal can be traced to that
    // setting.
    void refusesWhatCannotBeFactorised_data()
    {
        QTest::addColumn<int>("k");
        QTest::addColumn<double>("lambdaSparse");
        QTest::addColumn<int>("maxIterations");
        QTest::addColumn<double>("startValue"); // put into the start spectra
        QTest::newRow("k 0") << 0 << 0.0 << 10 << 1.0;
        QTest::newRow("k too large") << Nnma::maxComponents + 1 << 0.0 << 10 << 1.0;
        QTest::newRow("negative sparsity") << 2 << -1.0 << 10 << 1.0;
        QTest::newRow("no iterations") << 2 << 0.0 << 0 << 1.0;
        QTest::newRow("negative start") << 2 << 0.0 << 10 << -1.0;
        // Needs its own row: NaN < 0 is false, so a test for negative values alone would let it
        // through.
        QTest::newRow("start not a number") << 2 << 0.0 << 10 << std::nan("");
    }
    void refusesWhatCannotBeFactorised()
    {
        QFETCH(int, k);
        QFETCH(double, lambdaSparse);
        QFETCH(int, maxIterations);
        QFETCH(double, startValue);
        const Fixture f = smallFixture();
        // At least one row even for k = 0, since the next line writes into row 0. A startValue of
        // 1.0 leaves the matrix constant.
        RowMatrix H0 = RowMatrix::Constant(std::max(k, 1), 12, 1.0);
        H0(0, 3) = startValue;
        Nnma::Settings s;
        s.k = k;
        s.lambdaSparse = lambdaSparse;
        s.maxIterations = maxIterations;
        // Called directly because run() would replace s.k by the number of rows, turning k = 0
        // into a valid 1.
        const Nnma::Result r = Nnma::factorise(f.D.data(), f.D.rows(), 12, H0, s);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
    }
};

// The guiless main sets up a QCoreApplication, so no display is needed. The class with Q_OBJECT is
// declared in a source file, so the output of moc has to be included after it.
QTEST_GUILESS_MAIN(TestNnma)
#include "tst_nnma.moc"
