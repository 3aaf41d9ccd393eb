/*
 * Fits a polynomial to points that are folded into running sums and then forgotten. Adding a point
 * updates the sums, solving turns them into normal equations for the LU routines and writes the
 * coefficients, and the residual is computed from the same sums and those coefficients. The
 * residual therefore describes the current sums only when a successful solve came after the last
 * point. Reading a file runs these steps once per accepted line.
 */
#include "spectrum/LeastSquare.h"
#include "app/InputFile.h"
#include "app/Log.h"

#include "app/LineReader.h"
#include "spectrum/MatrixUtil.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <limits>

bool LeastSquare::sized() const
{
    return nCoef >= 1 && coef.size() == nCoef && powerSums.size() == 2 * nCoef && rhs.size() == nCoef;
}

// One running power c serves both loops: the first feeds both sums for k < m, the second continues
// with the higher powers. For m = 2, the point (2, 3) adds 1, 2, 4, 8 to powerSums and 3, 6 to
// rhs.
void LeastSquare::addPoint(double x, double y)
{
    if (!sized())
        return;
    const int m = nCoef;
    double c = 1;
    for (int k = 0; k < m; k++) {
        powerSums[k] += c;
        rhs[k] += y * c;
        c *= x;
    }
    for (int k = m; k < 2 * m; k++) {
        powerSums[k] += c;
        c *= x;
    }
    nPoints++;
    sumY2 += y * y;
    // A failed solve still appends an entry, so the history keeps one entry per point added in
    // this mode.
    if (autoSolve)
        rmsHistory.append(solve() ? rms() : -1.0);
}

bool LeastSquare::solve()
{
    if (!sized())
        return false;
    const int m = nCoef;
    const MatrixUtil mu;
    double **A = mu.newMatrix(m);
    double **L = mu.newMatrix(m);
    double **U = mu.newMatrix(m);
    double *b = mu.newVector(m);
    double *y = mu.newVector(m);
    double *x = mu.newVector(m);
    int *perm = mu.newIntVector(m);
    // Normal equations: the Hankel matrix of the power sums.
    for (int i = 0; i < m; i++) {
        for (int j = 0; j < m; j++)
            A[i][j] = powerSums[i + j];
        b[i] = rhs[i];
    }
    // A zero pivot makes this false; coef then keeps the values of the previous fit.
    const bool ok = mu.luDecompose(m, A, L, U, perm);
    if (ok) {
        mu.forwardSubstitute(m, L, b, y, perm);
        mu.backSubstitute(m, U, y, x, perm);
        // The solution comes back in physical row order, so perm restores the order of the
        // coefficients.
        for (int i = 0; i < m; i++)
            coef[i] = x[perm[i]];
    }
    mu.freeMatrix(m, A);
    mu.freeMatrix(m, L);
    mu.freeMatrix(m, U);
    mu.freeVector(b);
    mu.freeVector(y);
    mu.freeVector(x);
    mu.freeIntVector(perm);
    return ok;
}

double LeastSquare::rms()
{
    // For the points (0, 1) and (1, 3) with coef = (1, 2), S starts at 10 and the two terms take
    // off 4 and 6, leaving 0. Rounding can push such a near-zero S below zero, hence the S > 0
    // test before the root.
    double S = sumY2;
    if (sized()) {
        // Σ (y - p(x))² expanded over the sums.
        for (int i = 0; i < nCoef; i++) {
            double row = 0;
            for (int j = 0; j < nCoef; j++)
                row += coef[j] * powerSums[i + j];
            S += (row - 2 * rhs[i]) * coef[i];
        }
    }
    rmsValue = (nPoints > 0 && S > 0) ? std::sqrt(S / nPoints) : 0.0;
    return rmsValue;
}

// Points are added to whatever sums the object already holds; nothing is reset here.
void LeastSquare::fromFile(const QString &file, int colX, int colY, int skipLines)
{
    // The report names the first two coefficients, so a narrower fit has nothing to report.
    if (nCoef < 2 || !sized()) {
        logFailure(QCoreApplication::translate("Failure", "LeastSquare:: needs at least two coefficients, has  %1")
                       .arg(nCoef));
        return;
    }
    if (colX < 0 || colY < 0) {
        logFailure(QCoreApplication::translate("Failure", "LeastSquare:: bad column  %1 %2")
                       .arg(QString::number(colX), QString::number(colY)));
        return;
    }
    QFile f(file);
    QString why;
    if (!openInputFile(f, QIODevice::Text, &why)) {
        if (!refusedAsNotRegular(file, why))
            logFailure() << "LeastSquare:: Can't open" << file << ":" << qUtf8Printable(why);
        return;
    }
    const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    const int needed = std::max(colX, colY);
    // NaN until some fit gets below the residual ratio.
    double a = std::numeric_limits<double>::quiet_NaN();
    double b = a;
    QTextStream in(&f);
    QString line;
    for (int lineNo = 0; !in.atEnd(); lineNo++) {
        if (!readCappedLine(in, line)) {
            logFailure().noquote() << longLineMessage(file);
            return;
        }
        const QStringList items = line.split(whiteSpace);
        if (items.size() <= needed || lineNo <= skipLines)
            continue;
        // Text that is not a number converts to 0 and still counts as a point.
        addPoint(items[colX].toDouble(), items[colY].toDouble());
        if (!solve())
            continue;
        rms();
        const double yRms = std::sqrt(sumY2 / nPoints);
        // The residual must be under 5% of the RMS of y, so below 0.5 when yRms is 10. If every y
        // is 0 the ratio is NaN and the test fails. Later fits that pass overwrite a and b, so the
        // last one is reported.
        if (rmsValue / yRms < 0.05) {
            a = coef[0];
            b = coef[1];
        }
    }
    qDebug() << "# a, b " << a << b;
    f.close();
}
