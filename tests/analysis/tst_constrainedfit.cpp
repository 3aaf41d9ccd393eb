#include "analysis/ConstrainedFit.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

// The solvers on small problems whose answers were worked out apart from this code: scipy's
// nnls and lsq_linear (method bvls) for the non-negative fits, and for the simplex an
// enumeration of every support with its KKT system solved by numpy, keeping the feasible one
// with the least squares (scipy 1.10, numpy, /usr/bin/python3).
namespace {

using ConstrainedFit::Matrix;
using ConstrainedFit::Vector;

const QVector<double> E = {1, 2, 3, 4, 5, 6, 7, 8};
const QVector<double> r1 = {0.0, 0.1, 0.3, 0.7, 1.0, 1.1, 1.05, 1.0};
const QVector<double> r2 = {0.2, 0.4, 0.6, 0.8, 0.9, 0.95, 1.0, 1.0};
const QVector<double> r3 = {0.0, 0.0, 0.1, 0.5, 1.2, 1.3, 1.1, 1.0};
const QVector<double> noiseL = {0.01, -0.01, 0.02, -0.015, 0.0, 0.01, -0.02, 0.01};
const QVector<double> noiseM = {0.01, -0.02, 0.015, 0, -0.01, 0.02, -0.015, 0.005};

struct Problem
{
    QVector<QVector<double>> columns;
    QVector<double> y;
    std::vector<char> free;
};

// y = 0.9·r1 − 0.3·r2 + 0.45·r3 + noise: the plain fit gives r2 a negative weight.
Problem lcfProblem()
{
    Problem p;
    p.columns = {r1, r2, r3};
    for (int i = 0; i < E.size(); ++i)
        p.y << 0.9 * r1[i] - 0.3 * r2[i] + 0.45 * r3[i] + noiseL[i];
    p.free = {0, 0, 0};
    return p;
}

// MLCF: 1, E free, then the references; y = 0.3 + 0.02·E + 0.5·r1 − 0.2·r2 + 0.4·r3 + noise.
Problem mlcfProblem()
{
    Problem p;
    QVector<double> one(E.size(), 1.0);
    p.columns = {one, E, r1, r2, r3};
    for (int i = 0; i < E.size(); ++i)
        p.y << 0.3 + 0.02 * E[i] + 0.5 * r1[i] - 0.2 * r2[i] + 0.4 * r3[i] + noiseM[i];
    p.free = {1, 1, 0, 0, 0};
    return p;
}

void normal(const Problem &p, Matrix &A, Vector &b)
{
    const int m = p.columns.size();
    A.setZero(m, m);
    b.setZero(m);
    for (int i = 0; i < p.y.size(); ++i) {
        for (int j = 0; j < m; ++j) {
            b(j) += p.columns[j][i] * p.y[i];
            for (int k = 0; k < m; ++k)
                A(j, k) += p.columns[j][i] * p.columns[k][i];
        }
    }
}

double rss(const Problem &p, const Vector &x)
{
    double s = 0;
    for (int i = 0; i < p.y.size(); ++i) {
        double f = 0;
        for (int j = 0; j < p.columns.size(); ++j)
            f += p.columns[j][i] * x(j);
        s += (p.y[i] - f) * (p.y[i] - f);
    }
    return s;
}

bool close(double a, double b, double tol = 1e-10)
{
    return std::abs(a - b) <= tol * std::max(1.0, std::abs(b));
}

// The synthetic stacks of tests/data/analysis/make_constrained_stacks.py, made by the same
// formulas: 61 energies E0 + 2·(i − 30) eV, references shaped alike at every E0, and per bin
// amplitudes, a background (MLCF) and noise from a 64-bit linear congruential generator.
struct Lcg
{
    quint64 s;
    double next()
    {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(s >> 11) * (1.0 / 9007199254740992.0);
    }
};

void stackReferences(double u, double *r)
{
    const double pi = 3.14159265358979323846;
    r[0] = 0.5 + std::atan(u / 3) / pi + 0.3 * std::exp(-((u - 5) / 4) * ((u - 5) / 4));
    r[1] = 0.5 + std::atan((u - 4) / 5) / pi;
    r[2] = 0.5 + std::atan((u + 3) / 2) / pi + 0.15 * std::exp(-((u - 12) / 6) * ((u - 12) / 6));
    r[3] = 0.6 * r[0] + 0.4 * r[1] + 0.02 * std::sin(u / 7);
}

constexpr int stackPoints = 61;
constexpr int stackBins = 200;

// Bin after bin of one stack: its design matrix (MLCF: 1, E, the references) and target.
struct StackBins
{
    StackBins(bool mlcf, double E0, int references, quint64 seed)
        : mlcf(mlcf)
        , E0(E0)
        , references(references)
        , random {seed}
    {
    }
    int unknowns() const { return references + (mlcf ? 2 : 0); }
    Problem next()
    {
        const double scale = mlcf && references == 3 ? 0.2 : 0.8;
        double a[4];
        for (int k = 0; k < references; ++k)
            a[k] = scale * (random.next() - 0.2);
        const double offset = 0.1 + 0.5 * random.next();
        const double slope = (random.next() - 0.5) * 2e-4;
        Problem p;
        p.columns.resize(unknowns());
        for (int i = 0; i < stackPoints; ++i) {
            const double u = 2.0 * (i - 30);
            double r[4];
            stackReferences(u, r);
            double v = mlcf ? offset + slope * u : 0.0;
            for (int k = 0; k < references; ++k)
                v += a[k] * r[k];
            v += 0.003 * (2 * random.next() - 1);
            p.y << v;
            int j = 0;
            if (mlcf) {
                p.columns[j++] << 1.0;
                p.columns[j++] << E0 + u;
            }
            for (int k = 0; k < references; ++k)
                p.columns[j++] << r[k];
        }
        p.free.assign(size_t(unknowns()), 0);
        if (mlcf)
            p.free[0] = p.free[1] = 1;
        return p;
    }

    bool mlcf;
    double E0;
    int references;
    Lcg random;
};

// The optimality conditions of x for p, from the design matrix: the gradient X_jᵀ(X·x − y) is 0
// at the free unknowns and at the positive weights (on the simplex: equal to the sum's
// multiplier there), and not below it at the weights held at 0; relative to ‖X_j‖·‖y‖.
QString kktViolation(const Problem &p, const Vector &x, bool simplex, double tol)
{
    const int m = p.columns.size();
    const int N = p.y.size();
    QVector<double> r(N);
    double yy = 0;
    for (int i = 0; i < N; ++i) {
        double f = 0;
        for (int j = 0; j < m; ++j)
            f += p.columns[j][i] * x(j);
        r[i] = f - p.y[i];
        yy += p.y[i] * p.y[i];
    }
    QVector<double> g(m), scale(m);
    for (int j = 0; j < m; ++j) {
        double gj = 0, cc = 0;
        for (int i = 0; i < N; ++i) {
            gj += p.columns[j][i] * r[i];
            cc += p.columns[j][i] * p.columns[j][i];
        }
        g[j] = gj;
        scale[j] = std::sqrt(cc * yy);
    }
    // The multiplier of the sum: the gradient at the largest weight.
    double nu = 0;
    if (simplex) {
        int top = -1;
        double sum = 0;
        for (int j = 0; j < m; ++j) {
            if (!p.free[j]) {
                sum += x(j);
                if (top < 0 || x(j) > x(top))
                    top = j;
            }
        }
        if (std::abs(sum - 1) > 1e-12)
            return QStringLiteral("weights sum to %1").arg(sum, 0, 'g', 17);
        nu = g[top];
    }
    for (int j = 0; j < m; ++j) {
        const double lambda = (g[j] - (p.free[j] ? 0 : nu)) / scale[j];
        if (!p.free[j] && x(j) < 0)
            return QStringLiteral("weight %1 = %2").arg(j).arg(x(j), 0, 'g', 17);
        const bool held = !p.free[j] && x(j) == 0;
        if (held ? lambda < -tol : std::abs(lambda) > tol)
            return QStringLiteral("unknown %1 (%2): gradient %3").arg(j).arg(x(j), 0, 'g', 17).arg(lambda, 0, 'g', 17);
    }
    return QString();
}

} // namespace

Q_DECLARE_METATYPE(LCFConstraint)

class TestConstrainedFit : public QObject
{
    Q_OBJECT

private slots:
    void reference_data();
    void reference();
    void insideTheSimplexIsThePlainFit();
    void identicalReferences();
    void nothingToBound();
    void syntheticStacks_data();
    void syntheticStacks();
    void notANumber_data();
    void notANumber();
};

void TestConstrainedFit::reference_data()
{
    QTest::addColumn<int>("problem"); // 0 LCF, 1 MLCF
    QTest::addColumn<LCFConstraint>("constraint");
    QTest::addColumn<QVector<double>>("expected");
    QTest::addColumn<double>("expectedRss");
    QTest::newRow("LCF non-negative (nnls)")
        << 0 << LCFConstraint::NonNegative << QVector<double> {0.28753821891796255, 0.0, 0.7529223391587009}
        << 0.008717030349843948;
    QTest::newRow("LCF on the simplex") << 0 << LCFConstraint::SumToOne
                                        << QVector<double> {0.18550724637681, 0.0, 0.81449275362319}
                                        << 0.01608876811594205;
    QTest::newRow("MLCF non-negative (bvls), constant and slope free")
        << 1 << LCFConstraint::NonNegative
        << QVector<double> {0.25576561950945276, 0.01560295874622264, 0.29156230234029046, 0.0, 0.4848973926488161}
        << -1.0;
    QTest::newRow("MLCF on the simplex, constant and slope free")
        << 1 << LCFConstraint::SumToOne
        << QVector<double> {0.17097213589434573, -0.00439018843897034, 0.02586753179798901, 0.38304049239733523,
                            0.5910919758046758}
        << -1.0;
}

void TestConstrainedFit::reference()
{
    QFETCH(int, problem);
    QFETCH(LCFConstraint, constraint);
    QFETCH(QVector<double>, expected);
    QFETCH(double, expectedRss);
    const Problem p = problem == 0 ? lcfProblem() : mlcfProblem();
    Matrix A;
    Vector b, x;
    normal(p, A, b);
    QVERIFY(ConstrainedFit::solve(constraint, A, b, p.free, x));
    QCOMPARE(int(x.size()), expected.size());
    double sum = 0;
    for (int i = 0; i < expected.size(); ++i) {
        QVERIFY2(
            close(x(i), expected[i], 1e-9),
            qPrintable(
                QStringLiteral("x%1 = %2, expected %3").arg(i).arg(x(i), 0, 'g', 17).arg(expected[i], 0, 'g', 17)));
        if (!p.free[i]) {
            QVERIFY(x(i) >= 0);
            sum += x(i);
        }
    }
    if (constraint == LCFConstraint::SumToOne)
        QVERIFY(std::abs(sum - 1) <= 1e-14);
    if (expectedRss >= 0)
        QVERIFY(close(rss(p, x), expectedRss, 1e-9));
}

// y = 0.2·r1 + 0.3·r2 + 0.5·r3 exactly: the plain least squares is on the simplex already,
// and both constraints give it back.
void TestConstrainedFit::insideTheSimplexIsThePlainFit()
{
    Problem p;
    p.columns = {r1, r2, r3};
    for (int i = 0; i < E.size(); ++i)
        p.y << 0.2 * r1[i] + 0.3 * r2[i] + 0.5 * r3[i];
    p.free = {0, 0, 0};
    Matrix A;
    Vector b, x;
    normal(p, A, b);
    for (LCFConstraint c : {LCFConstraint::NonNegative, LCFConstraint::SumToOne}) {
        QVERIFY(ConstrainedFit::solve(c, A, b, p.free, x));
        QVERIFY(close(x(0), 0.2, 1e-12));
        QVERIFY(close(x(1), 0.3, 1e-12));
        QVERIFY(close(x(2), 0.5, 1e-12));
    }
}

// Two identical references make the system singular; the constrained fits still end on the
// least-squares value with physical weights (any split between the twins is a solution).
void TestConstrainedFit::identicalReferences()
{
    Problem p;
    p.columns = {r1, r1, r3};
    for (int i = 0; i < E.size(); ++i)
        p.y << 0.6 * r1[i] + 0.4 * r3[i];
    p.free = {0, 0, 0};
    Matrix A;
    Vector b, x;
    normal(p, A, b);
    for (LCFConstraint c : {LCFConstraint::NonNegative, LCFConstraint::SumToOne}) {
        QVERIFY(ConstrainedFit::solve(c, A, b, p.free, x));
        QVERIFY(x(0) >= 0 && x(1) >= 0 && x(2) >= 0);
        QVERIFY(close(x(0) + x(1), 0.6, 1e-10));
        QVERIFY(close(x(2), 0.4, 1e-10));
        QVERIFY(rss(p, x) <= 1e-20);
    }
}

// Without a bounded unknown there is no simplex; the non-negative fit is the plain one.
void TestConstrainedFit::nothingToBound()
{
    Problem p;
    QVector<double> one(E.size(), 1.0);
    p.columns = {one, E};
    for (int i = 0; i < E.size(); ++i)
        p.y << 2 - 0.5 * E[i];
    p.free = {1, 1};
    Matrix A;
    Vector b, x;
    normal(p, A, b);
    QVERIFY(!ConstrainedFit::onSimplex(A, b, p.free, x));
    QVERIFY(std::isnan(x(0)));
    QVERIFY(ConstrainedFit::nonNegative(A, b, p.free, x));
    QVERIFY(close(x(0), 2, 1e-12));
    QVERIFY(close(x(1), -0.5, 1e-12));
    QCOMPARE(ConstrainedFit::freeParameters(LCFConstraint::SumToOne, 5), 4);
    QCOMPARE(ConstrainedFit::freeParameters(LCFConstraint::NonNegative, 5), 5);
}

// Stacks at the carbon, iron and a 25 keV edge, LCF and MLCF: every bin's fit satisfies the
// optimality conditions, and the sums over the bins of every unknown and of the squares left
// agree with the enumeration of make_constrained_stacks.py to 1e-9. MLCF's linear term in eV
// makes its column's norm far larger than the references' (ΣE² about 3e9 at 7.1 keV): the fit
// stops on the same conditions whatever the columns' units.
void TestConstrainedFit::syntheticStacks_data()
{
    QTest::addColumn<bool>("mlcf");
    QTest::addColumn<double>("E0");
    QTest::addColumn<LCFConstraint>("constraint");
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<QVector<double>>("sums");
    QTest::addColumn<double>("rssSum");
    const auto nn = LCFConstraint::NonNegative;
    const auto on = LCFConstraint::SumToOne;
    QTest::newRow("LCF 0.3 keV non-negative")
        << false << 300.0 << nn << quint64(1000)
        << QVector<double> {49.22172978801028, 52.4612000072439, 45.74096931194841} << 1.4692100991928936;
    QTest::newRow("LCF 0.3 keV on the simplex")
        << false << 300.0 << on << quint64(1001)
        << QVector<double> {17.725698549757293, 95.36137830161945, 76.99854754183546, 9.914375606787775}
        << 1080.8960923391462;
    QTest::newRow("LCF 7.1 keV non-negative")
        << false << 7100.0 << nn << quint64(1002)
        << QVector<double> {46.795610947942286, 50.2577208313175, 46.576069032416555} << 3.520508110422891;
    QTest::newRow("LCF 7.1 keV on the simplex")
        << false << 7100.0 << on << quint64(1003)
        << QVector<double> {20.2431459350208, 91.32969590743318, 77.44950580883311, 10.977652348712864}
        << 921.9327749233646;
    QTest::newRow("LCF 25 keV non-negative")
        << false << 25000.0 << nn << quint64(1004)
        << QVector<double> {46.16456430221966, 47.12716437195831, 46.40865638676833} << 4.755259458442856;
    QTest::newRow("LCF 25 keV on the simplex")
        << false << 25000.0 << on << quint64(1005)
        << QVector<double> {20.262143578741615, 92.18803882147422, 77.22028726978165, 10.329530330002521}
        << 1045.7697318551848;
    QTest::newRow("MLCF 0.3 keV non-negative")
        << true << 300.0 << nn << quint64(1006)
        << QVector<double> {72.27132735914529, -0.00544632740539783, 11.710056923063968, 13.052098463229509,
                            12.444982569671302}
        << 0.0697809325680916;
    QTest::newRow("MLCF 0.3 keV on the simplex")
        << true << 300.0 << on << quint64(1007)
        << QVector<double> {76.13265397210287, -0.01924172768447183, 54.876004221514556,
                            68.02012925031175, 50.63794731076717,    26.4659192174066}
        << 65.35496418356047;
    QTest::newRow("MLCF 7.1 keV non-negative")
        << true << 7100.0 << nn << quint64(1008)
        << QVector<double> {106.77123144742887, -0.005182050436339714, 12.148148247408148, 12.551924135670966,
                            11.956068988321919}
        << 0.09784531956063183;
    QTest::newRow("MLCF 7.1 keV on the simplex")
        << true << 7100.0 << on << quint64(1009)
        << QVector<double> {525.7643953898336, -0.06443645343449303, 54.15121669302003,
                            69.58606287320525, 46.40226040687019,    29.860460026904523}
        << 66.40038232259576;
    QTest::newRow("MLCF 25 keV non-negative")
        << true << 25000.0 << nn << quint64(1010)
        << QVector<double> {171.70463926221402, -0.003898773908167383, 12.287833416989383, 12.735779992311414,
                            11.979219494557023}
        << 0.08906096397137474;
    QTest::newRow("MLCF 25 keV on the simplex")
        << true << 25000.0 << on << quint64(1011)
        << QVector<double> {912.8579802416688, -0.0336290096139806, 51.495399908503366,
                            68.7762867148765,  51.630095289233694,  28.098218087386513}
        << 61.804012774098005;
}

void TestConstrainedFit::syntheticStacks()
{
    QFETCH(bool, mlcf);
    QFETCH(double, E0);
    QFETCH(LCFConstraint, constraint);
    QFETCH(quint64, seed);
    QFETCH(QVector<double>, sums);
    QFETCH(double, rssSum);
    const bool simplex = constraint == LCFConstraint::SumToOne;
    StackBins stack(mlcf, E0, simplex ? 4 : 3, seed);
    QCOMPARE(stack.unknowns(), sums.size());
    QVector<double> xSum(sums.size(), 0.0);
    double rSum = 0;
    for (int bin = 0; bin < stackBins; ++bin) {
        const Problem p = stack.next();
        Matrix A;
        Vector b, x;
        normal(p, A, b);
        QVERIFY2(ConstrainedFit::solve(constraint, A, b, p.free, x), qPrintable(QStringLiteral("bin %1").arg(bin)));
        const QString violation = kktViolation(p, x, simplex, 1e-9);
        QVERIFY2(violation.isEmpty(), qPrintable(QStringLiteral("bin %1: %2").arg(bin).arg(violation)));
        for (int j = 0; j < sums.size(); ++j)
            xSum[j] += x(j);
        rSum += rss(p, x);
    }
    for (int j = 0; j < sums.size(); ++j) {
        QVERIFY2(close(xSum[j], sums[j], 1e-9),
                 qPrintable(QStringLiteral("sum of x%1 = %2, expected %3")
                                .arg(j)
                                .arg(xSum[j], 0, 'g', 17)
                                .arg(sums[j], 0, 'g', 17)));
    }
    QVERIFY2(
        close(rSum, rssSum, 1e-9),
        qPrintable(QStringLiteral("sum of squares %1, expected %2").arg(rSum, 0, 'g', 17).arg(rssSum, 0, 'g', 17)));
}

// Normal equations with a value that is not a number (a NaN or infinite sample value in the
// fit window makes the right-hand side so) have no solution: x NaN, whichever entry it is.
void TestConstrainedFit::notANumber_data()
{
    QTest::addColumn<int>("problem"); // 0 LCF, 1 MLCF
    QTest::addColumn<LCFConstraint>("constraint");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("inMatrix"); // else in the right-hand side
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int problem : {0, 1}) {
        for (LCFConstraint c : {LCFConstraint::NonNegative, LCFConstraint::SumToOne}) {
            const char *fit = problem == 0 ? "LCF" : "MLCF";
            const char *name = c == LCFConstraint::NonNegative ? "non-negative" : "on the simplex";
            QTest::addRow("%s %s, b −inf", fit, name) << problem << c << -inf << false;
            QTest::addRow("%s %s, b +inf", fit, name) << problem << c << inf << false;
            QTest::addRow("%s %s, b NaN", fit, name) << problem << c << nan << false;
            QTest::addRow("%s %s, A NaN", fit, name) << problem << c << nan << true;
        }
    }
}

void TestConstrainedFit::notANumber()
{
    QFETCH(int, problem);
    QFETCH(LCFConstraint, constraint);
    QFETCH(double, value);
    QFETCH(bool, inMatrix);
    const Problem p = problem == 0 ? lcfProblem() : mlcfProblem();
    Matrix A;
    Vector b, x;
    normal(p, A, b);
    const int m = int(b.size());
    // Every entry in turn.
    for (int i = 0; i < m; ++i) {
        Matrix Ai = A;
        Vector bi = b;
        if (inMatrix)
            Ai(i, i) = value;
        else
            bi(i) = value;
        QVERIFY(!ConstrainedFit::solve(constraint, Ai, bi, p.free, x));
        QCOMPARE(int(x.size()), m);
        for (int j = 0; j < m; ++j)
            QVERIFY2(std::isnan(x(j)), qPrintable(QStringLiteral("entry %1: x%2 = %3").arg(i).arg(j).arg(x(j))));
    }
}

QTEST_APPLESS_MAIN(TestConstrainedFit)
#include "tst_constrainedfit.moc"
