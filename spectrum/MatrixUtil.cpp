/*
 * Solves small dense linear systems on arrays the caller supplies, with helpers to allocate,
 * print, copy, multiply and check them. A solve runs in a fixed order: decomposition fills L, U
 * and perm, forward substitution turns b into y, and back substitution turns y into x. All three
 * share perm, which must stay unchanged between them, because the rows of L, U, y and x stay at
 * their physical places. The class keeps no state, so everything passes through the arguments.
 */
#include "spectrum/MatrixUtil.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

// The entries are uninitialised. Each row is its own allocation, so freeMatrix needs the same n to
// release them all.
double **MatrixUtil::newMatrix(int n) const
{
    // new[] refuses a negative size with std::bad_array_new_length.
    double **m = new double *[n];
    for (int i = 0; i < n; ++i)
        m[i] = new double[n];
    return m;
}

double *MatrixUtil::newVector(int n) const
{
    return new double[n];
}

int *MatrixUtil::newIntVector(int n) const
{
    return new int[n];
}

void MatrixUtil::freeMatrix(int n, double **m) const
{
    if (!m)
        return;
    for (int i = 0; i < n; ++i)
        delete[] m[i];
    delete[] m;
}

void MatrixUtil::freeVector(double *v) const
{
    delete[] v;
}

void MatrixUtil::freeIntVector(int *v) const
{
    delete[] v;
}

void MatrixUtil::zeroMatrix(int n, double **m) const
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            m[i][j] = 0;
}

void MatrixUtil::zeroVector(int n, double *v) const
{
    for (int i = 0; i < n; ++i)
        v[i] = 0;
}

void MatrixUtil::zeroIntVector(int n, int *v) const
{
    for (int i = 0; i < n; ++i)
        v[i] = 0;
}

// Gaussian elimination on a copy of A held in L, choosing pivots by reordering perm. For A = [[1,
// 2], [4, 2]] row 1 supplies the first pivot, so perm = (1, 0) and the multiplier is 0.25; U gets
// the physical rows (0, 1.5) and (4, 2), L gets (0.25, 1) and (1, 0). A zero pivot makes the
// result false, yet L and U are still filled completely.
bool MatrixUtil::luDecompose(int n, double **A, double **L, double **U, int *perm) const
{
    if (n < 1)
        return true;
    for (int i = 0; i < n; ++i) {
        perm[i] = i;
        for (int j = 0; j < n; ++j)
            L[i][j] = A[i][j];
    }
    double **W = L; // L is the working matrix until the split
    bool ok = true;
    for (int k = 0; k < n; ++k) {
        int pivot = k;
        double largest = 0;
        for (int l = k; l < n; ++l) {
            const double v = std::fabs(W[perm[l]][k]);
            // The strict comparison keeps the first of equal magnitudes and never selects a NaN.
            if (v > largest) {
                largest = v;
                pivot = l;
            }
        }
        std::swap(perm[k], perm[pivot]);
        const double *pivotRow = W[perm[k]];
        const double p = pivotRow[k];
        // No usable entry remains in this column, so elimination is skipped instead of dividing by
        // zero.
        if (p == 0) {
            ok = false;
            continue;
        }
        for (int l = k + 1; l < n; ++l) {
            double *row = W[perm[l]];
            const double m = row[k] / p;
            // The multiplier takes the place of the entry it eliminates, which is where L needs
            // it.
            row[k] = m;
            for (int j = k + 1; j < n; ++j)
                row[j] = row[j] - m * pivotRow[j];
        }
    }
    // W is L itself, so each entry on or above the diagonal must reach U before L overwrites it
    // with 1 or 0. The multipliers below the diagonal stay in place.
    for (int l = 0; l < n; ++l) {
        const int r = perm[l];
        for (int j = 0; j < l; ++j)
            U[r][j] = 0;
        U[r][l] = W[r][l];
        L[r][l] = 1.0;
        for (int j = l + 1; j < n; ++j) {
            U[r][j] = W[r][j];
            L[r][j] = 0;
        }
    }
    return ok;
}

// Continuing the example of luDecompose with b = (5, 8): y[1] stays 8 and y[0] becomes 5 - 8 ·
// 0.25 = 3. b itself is not changed.
bool MatrixUtil::forwardSubstitute(int n, double **L, const double *b, double *y, const int *perm) const
{
    for (int i = 0; i < n; ++i)
        y[i] = b[i];
    if (n < 2)
        return true;
    bool ok = true;
    // The last logical row is not divided: its diagonal from luDecompose is 1.
    for (int i = 0; i < n - 1; ++i) {
        const int r = perm[i];
        const double d = L[r][i];
        if (d == 0) {
            ok = false;
            continue;
        }
        y[r] = y[r] / d;
        for (int j = i + 1; j < n; ++j)
            y[perm[j]] = y[perm[j]] - y[r] * L[perm[j]][i];
    }
    return ok;
}

// Works from the last logical row up. With y = (3, 8) from the example, x[0] = 3 / 1.5 = 2, then
// x[1] = (8 - 2 · 2) / 4 = 1; read through perm, the solution is (1, 2).
bool MatrixUtil::backSubstitute(int n, double **U, const double *y, double *x, const int *perm) const
{
    if (n <= 0)
        return true;
    for (int i = 0; i < n; ++i)
        x[i] = y[i];
    bool ok = true;
    for (int i = n - 1; i >= 0; --i) {
        const int r = perm[i];
        const double d = U[r][i];
        // A zero diagonal leaves that component undivided and the rows above without its
        // contribution, so x is no solution once the result is false.
        if (d == 0) {
            if (i == 0)
                return false;
            ok = false;
            continue;
        }
        x[r] = x[r] / d;
        for (int j = i - 1; j >= 0; --j)
            x[perm[j]] = x[perm[j]] - x[r] * U[perm[j]][i];
    }
    return ok;
}

void MatrixUtil::setIdentity(int n, double **m) const
{
    zeroMatrix(n, m);
    for (int i = 0; i < n; ++i)
        m[i][i] = 1.0;
}

namespace {

// A number as printf's "%g " writes it in the C locale, whatever the C library's locale.
void printNumber(double v)
{
    char buf[32];
    // to_chars writes no terminator; the size passed keeps one byte free for it.
    const auto r = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::general, 6);
    *r.ptr = '\0';
    printf("%s ", buf);
}

} // namespace

void MatrixUtil::printMatrix(const char *name, int n, double **m) const
{
    printf("# %s = \n# ", name);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            printNumber(m[i][j]);
        printf("\n# ");
    }
    printf("\n");
}

// Prints rows in logical order, so the L and U of luDecompose appear triangular.
void MatrixUtil::printPermutedMatrix(const char *name, int n, double **m, const int *perm) const
{
    printf("# %s = \n# ", name);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            printNumber(m[perm[i]][j]);
        printf("\n# ");
    }
    printf("\n");
}

void MatrixUtil::printVector(const char *name, int n, const double *v) const
{
    printf("# %s = \n# ", name);
    for (int i = 0; i < n; ++i)
        printNumber(v[i]);
    printf("\n# ");
    printf("\n");
}

void MatrixUtil::printIntVector(const char *name, int n, const int *v) const
{
    printf("# %s = \n# ", name);
    for (int i = 0; i < n; ++i)
        printf("%d ", v[i]);
    printf("\n# ");
    printf("\n");
}

// Applied to the x of backSubstitute, this prints the components in their natural order.
void MatrixUtil::printPermutedVector(const char *name, int n, const double *v, const int *perm) const
{
    printf("# %s = \n# ", name);
    for (int i = 0; i < n; ++i)
        printNumber(v[perm[i]]);
    printf("\n# ");
    printf("\n");
}

// Infinities are not reported.
bool MatrixUtil::matrixHasNaN(int n, double **m) const
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (std::isnan(m[i][j]))
                return true;
    return false;
}

bool MatrixUtil::vectorHasNaN(int n, const double *v) const
{
    for (int i = 0; i < n; ++i)
        if (std::isnan(v[i]))
            return true;
    return false;
}

void MatrixUtil::copyMatrix(int n, double **src, double **dst) const
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            dst[i][j] = src[i][j];
}

void MatrixUtil::copyVector(int n, const double *src, double *dst) const
{
    for (int i = 0; i < n; ++i)
        dst[i] = src[i];
}

// C must not share storage with A or B, since their entries are still read after C is partly
// written.
void MatrixUtil::multiplyMatrices(int n, double **A, double **B, double **C) const
{
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k) {
            double sum = 0;
            for (int j = 0; j < n; ++j)
                sum += A[i][j] * B[j][k];
            C[i][k] = sum;
        }
}

// out must be a different array from v, which is read again for each row.
void MatrixUtil::multiplyMatrixVector(int n, double **A, const double *v, double *out) const
{
    for (int i = 0; i < n; ++i) {
        double sum = 0;
        for (int j = 0; j < n; ++j)
            sum += A[i][j] * v[j];
        out[i] = sum;
    }
}

// Applies the same row operations to A and B, taking pivots from the diagonal, largest magnitude
// first. Only rows not yet used are eliminated, so A ends triangular up to the pivot order: [[2,
// 4], [1, 8]] pivots on 8 first and becomes [[1, 0], [0.125, 1]].
void MatrixUtil::eliminateRows(int n, double **A, double **B) const
{
    if (n <= 0)
        return;
    std::vector<char> isFree(n, 1);
    for (int pass = 0; pass < n; ++pass) {
        int r = -1;
        // Lies below any magnitude, so a zero diagonal can still be picked and its row retired.
        double largest = -1e300;
        for (int i = 0; i < n; ++i) {
            if (isFree[i] && std::fabs(A[i][i]) > largest) {
                largest = std::fabs(A[i][i]);
                r = i;
            }
        }
        if (r < 0) { // only NaN diagonals left: take the first free row
            for (int i = 0; i < n && r < 0; ++i)
                if (isFree[i])
                    r = i;
        }
        isFree[r] = 0;
        // Copied because the loop below overwrites A[r][r]; e is saved for the same reason.
        const double d = A[r][r];
        // The row is already marked as used, so it stays undivided and eliminates nothing.
        if (d == 0)
            continue;
        for (int j = 0; j < n; ++j) {
            A[r][j] = A[r][j] / d;
            B[r][j] = B[r][j] / d;
        }
        for (int k = 0; k < n; ++k) {
            if (!isFree[k])
                continue;
            const double e = A[k][r];
            for (int j = 0; j < n; ++j) {
                A[k][j] = A[k][j] - A[r][j] * e;
                B[k][j] = B[k][j] - B[r][j] * e;
            }
        }
    }
}
