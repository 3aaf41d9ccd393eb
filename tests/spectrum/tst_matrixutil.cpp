/*
 * Checks dense linear algebra on double ** matrices: LU decomposition with row pivoting, the two
 * substitutions, elimination, printing, small helpers and a direct 2 × 2 solver. luDecompose moves
 * no rows; it notes in perm which physical row serves as each logical row, and L, U, y and x are
 * then addressed through perm. The same perm must therefore go from luDecompose to
 * forwardSubstitute and on to backSubstitute, and unknown i is found in x[perm[i]]. Each function
 * reports a zero pivot by returning false but still fills its output.
 */
#include "spectrum/MatrixUtil.h"

#include "support/CoreTestSupport.h"

#include <QTemporaryFile>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <unistd.h>

namespace {

// A matrix of order n from row-major values, freed with the object.
struct Matrix {
    // Must stay declared before m: members are initialised in order of declaration, and m is
    // allocated through mu.
    MatrixUtil mu;
    int n;
    double **m;
    Matrix(int n, std::initializer_list<double> values = {})
        : n(n)
        , m(mu.newMatrix(n))
    {
        // Elements without a listed value have to be 0, as in L(2), which is built from no values
        // at all.
        mu.zeroMatrix(n, m);
        int k = 0;
        for (double v : values) {
            // Row k / n, column k % n: for n = 3 the fifth value, k = 4, lands in m[1][1]. At most
            // n · n values may be passed, since k is not checked against the order.
            m[k / n][k % n] = v;
            ++k;
        }
    }
    ~Matrix() { mu.freeMatrix(n, m); }
    // A copy would hold the same rows, and both destructors would free them.
    Matrix(const Matrix &) = delete;
    Matrix &operator=(const Matrix &) = delete;
    // Lets a Matrix be passed where the functions take double **. The pointer is good only while
    // the object lives.
    operator double **() const { return m; }
};

// What a function writes to standard output.
QByteArray capturedStdout(const std::function<void()> &write)
{
    // The redirection is done on the file descriptor, so it catches whatever reaches standard
    // output, whichever way it was printed. If no file can be opened, the returned text matches no
    // expected output and the caller's comparison fails.
    QTemporaryFile file;
    if (!file.open())
        return "cannot open a temporary file";
    // Text still buffered from earlier belongs to the real output and must leave before the
    // descriptor is switched.
    fflush(stdout);
    const int saved = dup(fileno(stdout));
    dup2(file.handle(), fileno(stdout));
    write();
    // Without this flush the captured text could sit in the buffer until the old descriptor is
    // back, and would go there instead.
    fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    // The duplicated descriptor shares its offset with the file, which stands at the end after the
    // writing.
    file.seek(0);
    return file.readAll();
}

} // namespace

class TestMatrixUtil : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initCoreTestGlobals(); }

    void swappedRowsPivot();
    void zeroFirstColumn();
    void equalPivotsKeepEarlierRow();
    void orderOne();
    void solvesGeneralSystem();
    void zeroDiagonalInSubstitution();
    void emptyOrder();
    void printing_data();
    void printing();
    void helpers();
    void eliminateRows();
    void negativeSizeIsRefused();
    void solve2x2AsFixedSystem_data();
    void solve2x2AsFixedSystem();
};

// [[0, 1], [1, 0]] · (u, v) = (3, 5): the pivot of column 0 is row 1.
void TestMatrixUtil::swappedRowsPivot()
{
    MatrixUtil mu;
    Matrix A(2, {0, 1, 1, 0}), L(2), U(2);
    int perm[2];
    double b[2] = {3, 5}, y[2], x[2];
    QVERIFY(mu.luDecompose(2, A, L, U, perm));
    QCOMPARE(perm[0], 1);
    QCOMPARE(perm[1], 0);
    QVERIFY(mu.forwardSubstitute(2, L, b, y, perm));
    QVERIFY(mu.backSubstitute(2, U, y, x, perm));
    // The equations read v = 3 and u = 5. Unknown 0 is u and lies in x[perm[0]], which is x[1]; v
    // lies in x[0].
    QCOMPARE(x[perm[0]], 5.0);
    QCOMPARE(x[perm[1]], 3.0);
    // A is left as it was.
    QCOMPARE(A.m[0][0], 0.0);
    QCOMPARE(A.m[0][1], 1.0);
    QCOMPARE(A.m[1][0], 1.0);
}

void TestMatrixUtil::zeroFirstColumn()
{
    MatrixUtil mu;
    Matrix A(3, {0, 1, 2, 0, 3, 4, 0, 5, 7}), L(3), U(3);
    int perm[3];
    // A column without a pivot makes the result false, yet the decomposition carries on with the
    // next column, so the factors below are still defined.
    QVERIFY(!mu.luDecompose(3, A, L, U, perm));
    // Row 0 stays the first pivot; column 1 pivots on row 2 (|5| > |3|) and eliminates row 1.
    QCOMPARE(perm[0], 0);
    QCOMPARE(perm[1], 2);
    QCOMPARE(perm[2], 1);
    QCOMPARE(U.m[0][0], 0.0);
    QCOMPARE(U.m[0][1], 1.0);
    QCOMPARE(U.m[0][2], 2.0);
    QCOMPARE(U.m[2][0], 0.0);
    QCOMPARE(U.m[2][1], 5.0);
    QCOMPARE(U.m[2][2], 7.0);
    // Row 1 less 3/5 of row 2: the factor 0.6 goes to L, and 4 - 0.6·7 = -0.2 stays in U.
    QVERIFY(nearlyEqual(L.m[1][1], 0.6, 1e-15));
    QVERIFY(nearlyEqual(U.m[1][2], 4 - 0.6 * 7, 1e-15));
    // The unit diagonal of L lies at L.m[perm[l]][l], here (0,0), (2,1) and (1,2). The element
    // (2,2) is to the right of the diagonal of logical row 1 and so is 0.
    QCOMPARE(L.m[0][0], 1.0);
    QCOMPARE(L.m[2][1], 1.0);
    QCOMPARE(L.m[1][2], 1.0);
    QCOMPARE(L.m[0][1], 0.0);
    QCOMPARE(L.m[2][2], 0.0);

    // The zero pivot of U makes the back substitution fail at the first logical row.
    double b[3] = {1, 2, 3}, y[3], x[3];
    // This step still succeeds, because L has ones on its diagonal even when U has a zero pivot.
    QVERIFY(mu.forwardSubstitute(3, L, b, y, perm));
    QVERIFY(!mu.backSubstitute(3, U, y, x, perm));
}

void TestMatrixUtil::equalPivotsKeepEarlierRow()
{
    MatrixUtil mu;
    Matrix A(2, {2, 1, -2, 3}), L(2), U(2);
    int perm[2];
    QVERIFY(mu.luDecompose(2, A, L, U, perm));
    QCOMPARE(perm[0], 0);
    QCOMPARE(perm[1], 1);
    // 2 and -2 tie in magnitude and row 0 stays. The factor is -2/2 = -1, which leaves 3 - (-1)·1
    // = 4 in U.
    QCOMPARE(L.m[1][0], -1.0);
    QCOMPARE(U.m[1][1], 4.0);

    // Column 0 has two 4s: the first, physical row 1, wins and is exchanged with row 0. In
    // column 1 the remaining rows hold 2.5 − 0.25·2 = 2 (physical row 0, now logical row 1) and
    // 0 − 1·2 = −2 (physical row 2): the earlier logical position stays the pivot.
    Matrix B(3, {1, 2.5, 0, 4, 2, 0, 4, 0, 1}), L3(3), U3(3);
    int p3[3];
    QVERIFY(mu.luDecompose(3, B, L3, U3, p3));
    QCOMPARE(p3[0], 1);
    QCOMPARE(p3[1], 0);
    QCOMPARE(p3[2], 2);
    QCOMPARE(U3.m[0][1], 2.0);
    // The factor is -2/2, from the two remainders of column 1; the row order is unchanged by the
    // tie.
    QCOMPARE(L3.m[2][1], -1.0);
}

void TestMatrixUtil::orderOne()
{
    MatrixUtil mu;
    Matrix A(1, {4}), L(1), U(1);
    int perm[1];
    // With one unknown nothing is eliminated: L is 1, U is the 4 itself, y = 8 and x = 8/4 = 2.
    double b[1] = {8}, y[1] = {0}, x[1] = {0};
    QVERIFY(mu.luDecompose(1, A, L, U, perm));
    QCOMPARE(perm[0], 0);
    QCOMPARE(L.m[0][0], 1.0);
    QCOMPARE(U.m[0][0], 4.0);
    QVERIFY(mu.forwardSubstitute(1, L, b, y, perm));
    QCOMPARE(y[0], 8.0);
    QVERIFY(mu.backSubstitute(1, U, y, x, perm));
    QCOMPARE(x[0], 2.0);
}

// A 4 × 4 system with a known solution; L·U reproduces the rows of A in pivot order.
void TestMatrixUtil::solvesGeneralSystem()
{
    MatrixUtil mu;
    const double a[4][4] = {{2, -1, 0, 3}, {-4, 2.5, 1, 0}, {1, 7, -2, 1}, {0.5, 0, 6, -1}};
    const double solution[4] = {1.5, -2, 0.25, 3};
    Matrix A(4), L(4), U(4);
    double b[4];
    // The right side is computed from the chosen solution, so the expected unknowns are known:
    // b[0] = 2·1.5 + 2 + 0 + 3·3 = 14.
    for (int i = 0; i < 4; ++i) {
        b[i] = 0;
        for (int j = 0; j < 4; ++j) {
            A.m[i][j] = a[i][j];
            b[i] += a[i][j] * solution[j];
        }
    }
    int perm[4];
    double y[4], x[4];
    QVERIFY(mu.luDecompose(4, A, L, U, perm));
    QVERIFY(mu.forwardSubstitute(4, L, b, y, perm));
    QVERIFY(mu.backSubstitute(4, U, y, x, perm));
    for (int i = 0; i < 4; ++i)
        QVERIFY2(nearlyEqual(x[perm[i]], solution[i], 1e-12), qPrintable(QString::number(i)));
    // Multiplies L by U in logical order: row k of U is the physical row perm[k], and the product
    // has to give row perm[l] of a. The checks after it pin the shape, ones on the diagonal of L,
    // zeros to its right, and zeros left of the diagonal in U.
    for (int l = 0; l < 4; ++l) {
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += L.m[perm[l]][k] * U.m[perm[k]][j];
            QVERIFY(nearlyEqual(sum, a[perm[l]][j], 1e-12));
        }
        QCOMPARE(L.m[perm[l]][l], 1.0);
        for (int j = 0; j < l; ++j)
            QCOMPARE(U.m[perm[l]][j], 0.0);
        for (int j = l + 1; j < 4; ++j)
            QCOMPARE(L.m[perm[l]][j], 0.0);
    }
    // The first pivot is the largest magnitude of column 0.
    QCOMPARE(perm[0], 1);
}

void TestMatrixUtil::zeroDiagonalInSubstitution()
{
    MatrixUtil mu;
    // The identity order, so logical and physical rows coincide and the numbers below can be read
    // straight from the matrices.
    int perm[3] = {0, 1, 2};
    double b[3] = {1, 2, 3}, y[3], x[3];
    Matrix L(3, {1, 0, 0, 2, 0, 0, 3, 4, 1});
    QVERIFY(!mu.forwardSubstitute(3, L, b, y, perm));
    QCOMPARE(y[0], 1.0);
    QCOMPARE(y[1], 0.0); // 2 − 1·2; the row with the zero diagonal is skipped
    QCOMPARE(y[2], 0.0); // 3 − 1·3

    // Carrying x[1] = -1 upwards would make x[0] equal to (4 - 2 + 1)/2 = 1.5, so the expected 1
    // tells the two behaviours apart.
    Matrix U(3, {2, 1, 1, 0, 0, 1, 0, 0, 4});
    double v[3] = {4, 1, 8};
    QVERIFY(!mu.backSubstitute(3, U, v, x, perm));
    QCOMPARE(x[2], 2.0);
    QCOMPARE(x[1], -1.0); // 1 − 2·1, not divided
    QCOMPARE(x[0], 1.0); // (4 − 2·1) / 2: the skipped row is not carried upwards
}

void TestMatrixUtil::emptyOrder()
{
    // Order 0 counts as solved, and no pointer may be touched, which is why null is passed
    // throughout.
    MatrixUtil mu;
    QVERIFY(mu.luDecompose(0, nullptr, nullptr, nullptr, nullptr));
    QVERIFY(mu.forwardSubstitute(0, nullptr, nullptr, nullptr, nullptr));
    QVERIFY(mu.backSubstitute(0, nullptr, nullptr, nullptr, nullptr));
}

void TestMatrixUtil::printing_data()
{
    // Selects the print function in the switch of printing(), so the numbers here and the cases
    // there must be kept in step.
    QTest::addColumn<int>("which");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("vector") << 0 << QByteArray("# v = \n# 1 2 \n# \n");
    QTest::newRow("int vector") << 1 << QByteArray("# p = \n# 1 0 \n# \n");
    // Element p[0] = 1 is printed first, hence 2 before 1. In every layout each number is followed
    // by a blank, also the last of a line.
    QTest::newRow("permuted vector") << 2 << QByteArray("# v = \n# 2 1 \n# \n");
    QTest::newRow("matrix") << 3 << QByteArray("# A = \n# 1 2.5 \n# -3 4 \n# \n");
    QTest::newRow("permuted matrix") << 4 << QByteArray("# A = \n# -3 4 \n# 1 2.5 \n# \n");
}

void TestMatrixUtil::printing()
{
    QFETCH(int, which);
    QFETCH(QByteArray, expected);
    MatrixUtil mu;
    const double v[2] = {1, 2};
    const int p[2] = {1, 0};
    Matrix A(2, {1, 2.5, -3, 4});
    const QByteArray out = capturedStdout([&] {
        switch (which) {
        case 0:
            mu.printVector("v", 2, v);
            break;
        case 1:
            mu.printIntVector("p", 2, p);
            break;
        case 2:
            mu.printPermutedVector("v", 2, v, p);
            break;
        case 3:
            mu.printMatrix("A", 2, A);
            break;
        default:
            mu.printPermutedMatrix("A", 2, A, p);
            break;
        }
    });
    QCOMPARE(out, expected);
}

void TestMatrixUtil::helpers()
{
    MatrixUtil mu;
    Matrix A(2, {1, 2, 3, 4}), B(2, {0, 1, 1, 0}), C(2), I(2, {5, 5, 5, 5});
    mu.multiplyMatrices(2, A, B, C);
    QCOMPARE(C.m[0][0], 2.0);
    QCOMPARE(C.m[0][1], 1.0);
    QCOMPARE(C.m[1][0], 4.0);
    QCOMPARE(C.m[1][1], 3.0);
    double v[2] = {1, -1}, out[2];
    mu.multiplyMatrixVector(2, A, v, out);
    QCOMPARE(out[0], -1.0);
    QCOMPARE(out[1], -1.0);
    mu.setIdentity(2, I);
    QCOMPARE(I.m[0][0], 1.0);
    QCOMPARE(I.m[0][1], 0.0);
    QCOMPARE(I.m[1][0], 0.0);
    QCOMPARE(I.m[1][1], 1.0);
    mu.copyMatrix(2, A, C);
    // C held 4 here from the product, so a 3 can only come from the copy.
    QCOMPARE(C.m[1][0], 3.0);
    double w[2];
    mu.copyVector(2, v, w);
    QCOMPARE(w[1], -1.0);
    QVERIFY(!mu.matrixHasNaN(2, A));
    QVERIFY(!mu.vectorHasNaN(2, v));
    // The last element of the matrix, which a scan that stopped one short would miss.
    A.m[1][1] = std::nan("");
    v[0] = std::nan("");
    QVERIFY(mu.matrixHasNaN(2, A));
    QVERIFY(mu.vectorHasNaN(2, v));
    mu.zeroVector(2, v);
    QCOMPARE(v[0], 0.0);
    int p[2] = {3, 4};
    mu.zeroIntVector(2, p);
    QCOMPARE(p[1], 0);

    double *dv = mu.newVector(3);
    int *iv = mu.newIntVector(3);
    mu.freeVector(dv);
    mu.freeIntVector(iv);
    // Freeing null has to do nothing. For freeMatrix the order is 3 all the same, so it must test
    // the pointer before it walks the rows.
    mu.freeVector(nullptr);
    mu.freeIntVector(nullptr);
    mu.freeMatrix(3, nullptr);
}

// Worked by hand: the first pass takes row 1 (|4| > |1|), the second row 0; no back elimination.
void TestMatrixUtil::eliminateRows()
{
    // Row 1 divided by 4 becomes (0.75, 1) with (0, 0.25) in B. Twice that taken from row 0 leaves
    // (-0.5, 0) with (1, -0.5), and dividing by -0.5 gives (1, 0) with (-2, 1). The 0.75 stays, so
    // A does not become the identity and B is not the inverse.
    MatrixUtil mu;
    Matrix A(2, {1, 2, 3, 4}), B(2, {1, 0, 0, 1});
    mu.eliminateRows(2, A, B);
    QCOMPARE(A.m[0][0], 1.0);
    QCOMPARE(A.m[0][1], 0.0);
    QCOMPARE(A.m[1][0], 0.75);
    QCOMPARE(A.m[1][1], 1.0);
    QCOMPARE(B.m[0][0], -2.0);
    QCOMPARE(B.m[0][1], 1.0);
    QCOMPARE(B.m[1][0], 0.0);
    QCOMPARE(B.m[1][1], 0.25);

    // A zero diagonal is taken and left alone.
    Matrix Z(2, {0, 1, 1, 0}), Y(2, {1, 0, 0, 1});
    mu.eliminateRows(2, Z, Y);
    QCOMPARE(Z.m[0][1], 1.0);
    QCOMPARE(Y.m[1][1], 1.0);
}

void TestMatrixUtil::negativeSizeIsRefused()
{
    MatrixUtil mu;
    // A negative count has to end in an exception, so that the caller never receives a pointer for
    // it.
    QVERIFY_EXCEPTION_THROWN(mu.newVector(-1), std::bad_array_new_length);
    QVERIFY_EXCEPTION_THROWN(mu.newIntVector(-2), std::bad_array_new_length);
    QVERIFY_EXCEPTION_THROWN(mu.newMatrix(-3), std::bad_array_new_length);
}

// solve2x2 gives what FixedSystem<2>::solve gives, to the bit and with the same result, on
// systems a straight-line fit may meet: well posed, with either row the pivot, singular,
// zeros, negative zeros, denormals, infinities and NaNs in any place.
void TestMatrixUtil::solve2x2AsFixedSystem_data()
{
    QTest::addColumn<QVector<double>>("v"); // a00, a01, a10, a11, b0, b1
    // tiny is the smallest positive double and sub is also denormal, below about 2.2e-308, where
    // precision is reduced.
    const double nan = std::nan(""), inf = HUGE_VAL, tiny = 4.9e-324, sub = 2.2e-310;
    QTest::newRow("line of 5 points") << QVector<double> {4.05e8, 4.5e4, 4.5e4, 5, 1.8e5, 20.0};
    QTest::newRow("second row pivots") << QVector<double> {1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
    QTest::newRow("equal magnitudes keep row 0") << QVector<double> {-3.0, 1.0, 3.0, 7.0, 1.0, -2.0};
    QTest::newRow("singular rows") << QVector<double> {2.0, 4.0, 1.0, 2.0, 1.0, 1.0};
    // A single point at x = 9000 gives the sums 81e6, 9e3 and 1, whose determinant 81e6·1 -
    // 9e3·9e3 is 0.
    QTest::newRow("one point") << QVector<double> {81e6, 9e3, 9e3, 1, 9e3, 1.0};
    QTest::newRow("zero first column") << QVector<double> {0.0, 1.0, 0.0, 2.0, 3.0, 4.0};
    QTest::newRow("negative zeros") << QVector<double> {-0.0, 1.0, -0.0, -0.0, -0.0, 0.0};
    QTest::newRow("all zero") << QVector<double> {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    QTest::newRow("denormals") << QVector<double> {tiny, sub, sub, tiny, sub, -tiny};
    QTest::newRow("denormal pivot, large rest") << QVector<double> {tiny, 1e300, 1e-300, 1e300, 1.0, 1.0};
    QTest::newRow("negative") << QVector<double> {-5.0, -2.5, -2.5, -1.0, -7.0, 3.0};
    // Comparisons with NaN are false, so the way the pivot test is written decides which row is
    // taken; both solvers have to decide alike.
    QTest::newRow("NaN pivot") << QVector<double> {nan, 1.0, 2.0, 3.0, 4.0, 5.0};
    QTest::newRow("NaN below") << QVector<double> {1.0, 2.0, nan, 3.0, 4.0, 5.0};
    QTest::newRow("NaN right side") << QVector<double> {3.0, 1.0, 1.0, 2.0, nan, 5.0};
    QTest::newRow("infinite pivot") << QVector<double> {inf, 1.0, 2.0, 3.0, 4.0, 5.0};
    QTest::newRow("infinite below") << QVector<double> {1.0, 2.0, -inf, 3.0, 4.0, 5.0};
    QTest::newRow("infinite right side") << QVector<double> {3.0, 1.0, 1.0, 2.0, 1.0, inf};
    // Equal rows leave exactly 3 - 1·3 = 0 as the second pivot.
    QTest::newRow("cancels to zero") << QVector<double> {1.0, 3.0, 1.0, 3.0, 2.0, 2.0};
}

void TestMatrixUtil::solve2x2AsFixedSystem()
{
    QFETCH(QVector<double>, v);
    FixedSystem<2> sys;
    sys.a[0][0] = v[0];
    sys.a[0][1] = v[1];
    sys.a[1][0] = v[2];
    sys.a[1][1] = v[3];
    sys.b[0] = v[4];
    sys.b[1] = v[5];
    const bool expected = sys.solve();
    // Start values that no solver should leave behind. The unknowns are compared below even when
    // the systems are reported as unsolvable, so both solvers must also agree on what they write
    // in that case.
    double x0 = 12345, x1 = 12345;
    const bool got = solve2x2(v[0], v[1], v[2], v[3], v[4], v[5], x0, x1);
    QCOMPARE(got, expected);
    // Compares bit patterns, because == treats -0.0 and 0.0 as equal and NaN as different from
    // itself. memcpy reads the bits without breaking the aliasing rules.
    const auto bits = [](double d) {
        quint64 u;
        std::memcpy(&u, &d, sizeof u);
        return u;
    };
    QCOMPARE(bits(x0), bits(sys.component(0)));
    QCOMPARE(bits(x1), bits(sys.component(1)));
}

QTEST_GUILESS_MAIN(TestMatrixUtil)
#include "tst_matrixutil.moc"
