/*
 * Checks a polynomial least-squares fitter that is fed point by point, solved for its coefficients
 * and asked for the rms residual. The fitter's vectors are public and must be sized to match nCoef
 * before the first addPoint, which prepare does for the tests here. solve has to succeed before
 * the coefficients or the rms describe a fit; with autoSolve set, addPoint solves by itself and
 * adds an entry to rmsHistory. The last tests go through fromFile, whose outcome shows in nPoints
 * and in debug messages.
 */
#include "spectrum/LeastSquare.h"
#include "support/CoreTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

class TestLeastSquare : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir tmp;

    // Sizes everything for m coefficients. The normal equations need the sums of x^0 to x^(2m-2),
    // so 2m slots hold them: for a line, m = 2, that is x^0 to x^2 in four slots. autoSolve and
    // rmsHistory are left as constructed.
    static void prepare(LeastSquare &ls, int m)
    {
        ls.nCoef = m;
        ls.coef = QVector<double>(m, 0.0);
        ls.powerSums = QVector<double>(2 * m, 0.0);
        ls.rhs = QVector<double>(m, 0.0);
        ls.sumY2 = 0;
        ls.nPoints = 0;
    }

    // Horner's scheme from the highest power down, with c[k] belonging to x^k: {2, 3} at x = 4
    // gives 3, then 3·4 + 2 = 14. An empty list gives 0.
    static double poly(const QVector<double> &c, double x)
    {
        double v = 0;
        for (int k = c.size() - 1; k >= 0; k--)
            v = v * x + c[k];
        return v;
    }

private slots:
    void initTestCase()
    {
        initCoreTestGlobals();
        QVERIFY(tmp.isValid());
    }

    // Points taken from an exact polynomial are fitted back to its coefficients.
    void exactPolynomials_data()
    {
        QTest::addColumn<QVector<double>>("coefficients");
        QTest::addColumn<QVector<double>>("xs");
        QTest::newRow("line 2 + 3x") << QVector<double>{2, 3} << QVector<double>{0, 1, 2, 3, 4, 5};
        // As many points as coefficients, (-2, -2) and (6, 0), so the system is only just
        // determined.
        QTest::newRow("line through two points") << QVector<double>{-1.5, 0.25} << QVector<double>{-2, 6};
        QTest::newRow("constant (one coefficient)") << QVector<double>{4.5} << QVector<double>{1, 2, 3};
        QTest::newRow("quadratic") << QVector<double>{1, -2, 0.5} << QVector<double>{-3, -1, 0, 0.5, 2, 4, 7};
        QTest::newRow("cubic") << QVector<double>{0.3, -1, 2, -0.25}
                               << QVector<double>{-2, -1.5, -1, 0, 1, 1.25, 2, 3};
    }

    void exactPolynomials()
    {
        QFETCH(QVector<double>, coefficients);
        QFETCH(QVector<double>, xs);
        LeastSquare ls;
        prepare(ls, coefficients.size());
        for (double x : xs)
            ls.addPoint(x, poly(coefficients, x));
        QCOMPARE(ls.nPoints, xs.size());
        QVERIFY(ls.solve());
        // The bound is relative for coefficients above 1 in magnitude and absolute below, so 0.25
        // may be off by 1e-8.
        for (int k = 0; k < coefficients.size(); k++)
            QVERIFY2(qAbs(ls.coef[k] - coefficients[k]) <= 1e-8 * qMax(1.0, qAbs(coefficients[k])),
                     qPrintable(QStringLiteral("c%1 = %2").arg(k).arg(ls.coef[k], 0, 'g', 17)));
        // Looser than the coefficients, because a square root magnifies rounding: an error of
        // 1e-14 in the mean square is already 1e-7 here.
        QVERIFY(ls.rms() < 1e-6);
        QCOMPARE(ls.rmsValue, ls.rms());
    }

    // (0,0), (1,1), (2,1), (3,3): by hand slope 0.9, intercept -0.1, residuals 0.1, 0.2, -0.7,
    // 0.4, so rms = sqrt(0.7 / 4).
    void scatteredLine()
    {
        LeastSquare ls;
        prepare(ls, 2);
        const double pts[4][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}};
        for (const auto &p : pts)
            ls.addPoint(p[0], p[1]);
        QVERIFY(ls.solve());
        QVERIFY(nearlyEqual(ls.coef[0], -0.1, 1e-12));
        QVERIFY(nearlyEqual(ls.coef[1], 0.9, 1e-12));
        QVERIFY(nearlyEqual(ls.rms(), std::sqrt(0.175), 1e-12));
        QCOMPARE(ls.sumY2, 11.0);
    }

    // Per point: no fit from one point, an exact fit from two, then sqrt(1/18) (by hand:
    // slope 0.5, intercept 1/6, residuals -1/6, 1/3, -1/6), then sqrt(0.175).
    void autoSolveHistory()
    {
        LeastSquare ls;
        prepare(ls, 2);
        // Has to be set before the first point, or the history would miss entries.
        ls.autoSolve = true;
        const double pts[4][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}};
        for (const auto &p : pts)
            ls.addPoint(p[0], p[1]);
        QCOMPARE(ls.rmsHistory.size(), 4);
        // A failed solve is recorded as -1, which keeps the history index equal to the point
        // index.
        QCOMPARE(ls.rmsHistory[0], -1.0);
        QVERIFY(ls.rmsHistory[1] < 1e-7);
        QVERIFY(nearlyEqual(ls.rmsHistory[2], std::sqrt(1.0 / 18), 1e-12));
        QVERIFY(nearlyEqual(ls.rmsHistory[3], std::sqrt(0.175), 1e-12));
    }

    // One point at x = 1 gives the matrix [[1, 1], [1, 1]] with determinant 0. The coefficients 7
    // and 8 are set beforehand to show that a failed solve writes nothing to them.
    void singularKeepsCoefficients()
    {
        LeastSquare ls;
        prepare(ls, 2);
        ls.coef = {7, 8};
        ls.addPoint(1, 5);
        QVERIFY(!ls.solve());
        QCOMPARE(ls.coef, (QVector<double>{7, 8}));
    }

    // The mean over no points would divide by zero; the result has to be 0, not NaN.
    void rmsWithoutPoints()
    {
        LeastSquare ls;
        prepare(ls, 3);
        QCOMPARE(ls.rms(), 0.0);
        QCOMPARE(ls.rmsValue, 0.0);
    }

    // Without coefficients, or with vectors that do not match nCoef, nothing is indexed.
    void unusableSizesFailCleanly_data()
    {
        QTest::addColumn<int>("nCoef");
        QTest::addColumn<int>("coefSize");
        QTest::addColumn<int>("sumsSize");
        QTest::newRow("no coefficients") << 0 << 0 << 0;
        QTest::newRow("negative count") << -2 << 0 << 0;
        QTest::newRow("vectors not sized") << 3 << 0 << 0;
        // Three coefficients need the sums x^0 to x^4, five in all, and only three slots are
        // given.
        QTest::newRow("power sums too short") << 3 << 3 << 3;
    }

    void unusableSizesFailCleanly()
    {
        QFETCH(int, nCoef);
        QFETCH(int, coefSize);
        QFETCH(int, sumsSize);
        LeastSquare ls;
        ls.nCoef = nCoef;
        ls.coef = QVector<double>(coefSize, 0.0);
        ls.rhs = QVector<double>(coefSize, 0.0);
        ls.powerSums = QVector<double>(sumsSize, 0.0);
        // Makes addPoint a second way into the solver, which must refuse these sizes too and not
        // count the point.
        ls.autoSolve = true;
        ls.addPoint(1, 2);
        QCOMPARE(ls.nPoints, 0);
        QVERIFY(!ls.solve());
        QCOMPARE(ls.rms(), 0.0);
    }

    // Lines with a leading blank split into an empty first item, so x and y are items 1 and 2.
    void fromFileReportsLastGoodFit()
    {
        const QString path = tmp.filePath(QStringLiteral("line.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("  x  y\n 0 2\n 1 5\n 2 8\n short\n 3 11\n 4 14\n");
        f.close();
        LeastSquare ls;
        prepare(ls, 2);
        // Registered before the call; the test also fails if the message never comes. The numbers
        // are the fit of y = 2 + 3x.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^# a, b\\s+2 3$")));
        ls.fromFile(path, 1, 2, 0);
        // Seven lines give five points: the heading and the line with a single word add none.
        QCOMPARE(ls.nPoints, 5);
    }

    void fromFileMissing()
    {
        LeastSquare ls;
        prepare(ls, 2);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^LeastSquare:: Can't open")));
        ls.fromFile(tmp.filePath(QStringLiteral("missing.txt")), 0, 1, 0);
        QCOMPARE(ls.nPoints, 0);
    }

    // The report names c0 and c1, so a one-coefficient fit refuses before reading anything.
    void fromFileNeedsTwoCoefficients()
    {
        const QString path = tmp.filePath(QStringLiteral("one.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x y\n0 2\n1 5\n");
        f.close();
        LeastSquare ls;
        prepare(ls, 1);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^LeastSquare:: needs at least two")));
        ls.fromFile(path, 0, 1, 0);
        QCOMPARE(ls.nPoints, 0);
    }
};

QTEST_GUILESS_MAIN(TestLeastSquare)
#include "tst_leastsquare.moc"
