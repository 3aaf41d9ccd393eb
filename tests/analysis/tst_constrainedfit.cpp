#include "analysis/ConstrainedFit.h"

#include <QtTest>

#include <cmath>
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

QTEST_APPLESS_MAIN(TestConstrainedFit)
#include "tst_constrainedfit.moc"
