#ifndef SORBENTINE_MATRIXUTIL_H
#define SORBENTINE_MATRIXUTIL_H

// Small dense linear algebra under the least-squares fits: LU decomposition with partial
// pivoting and forward/back substitution. Rows are never moved; the pivot order lives in a
// permutation vector: perm[l] is the physical row playing logical row l. Right-hand sides are
// given in physical row order, and solution component i comes back at x[perm[i]].
#include <cmath>

class MatrixUtil
{
public:
    double **newMatrix(int n) const;
    double *newVector(int n) const;
    int *newIntVector(int n) const;
    void freeMatrix(int n, double **m) const;
    void freeVector(double *v) const;
    void freeIntVector(int *v) const;
    void zeroMatrix(int n, double **m) const;
    void zeroVector(int n, double *v) const;
    void zeroIntVector(int n, int *v) const;

    bool luDecompose(int n, double **A, double **L, double **U, int *perm) const;
    bool forwardSubstitute(int n, double **L, const double *b, double *y, const int *perm) const;
    bool backSubstitute(int n, double **U, const double *y, double *x, const int *perm) const;

    void setIdentity(int n, double **m) const;
    void printMatrix(const char *name, int n, double **m) const;
    void printPermutedMatrix(const char *name, int n, double **m, const int *perm) const;
    void printVector(const char *name, int n, const double *v) const;
    void printIntVector(const char *name, int n, const int *v) const;
    void printPermutedVector(const char *name, int n, const double *v, const int *perm) const;
    bool matrixHasNaN(int n, double **m) const;
    bool vectorHasNaN(int n, const double *v) const;
    void copyMatrix(int n, double **src, double **dst) const;
    void copyVector(int n, const double *src, double *dst) const;
    void multiplyMatrices(int n, double **A, double **B, double **C) const;
    void multiplyMatrixVector(int n, double **A, const double *v, double *out) const;
    void eliminateRows(int n, double **A, double **B) const;
};

// Storage for one N × N solve (A, L, U, b, y, x, perm) on the stack, laid out as the matrix
// routines expect. The per-spectrum fits solve 2 × 2 to 4 × 4 systems once per pixel bin, where
// seven heap allocations per solve would cost more than the arithmetic.
template<int N>
struct FixedSystem {
    double a[N][N];
    double l[N][N];
    double u[N][N];
    double *A[N];
    double *L[N];
    double *U[N];
    double b[N];
    double y[N];
    double x[N];
    int perm[N];
    bool decomposed = false;
    bool forwardOk = false;
    bool backOk = false;

    FixedSystem()
    {
        for (int i = 0; i < N; ++i) {
            A[i] = a[i];
            L[i] = l[i];
            U[i] = u[i];
        }
    }
    FixedSystem(const FixedSystem &) = delete;
    FixedSystem &operator=(const FixedSystem &) = delete;

    // The three steps in the callers' order, each run whatever the previous one returned.
    bool solve()
    {
        const MatrixUtil mu;
        decomposed = mu.luDecompose(N, A, L, U, perm);
        forwardOk = mu.forwardSubstitute(N, L, b, y, perm);
        backOk = mu.backSubstitute(N, U, y, x, perm);
        return decomposed && forwardOk && backOk;
    }

    // Component i of the solution.
    double component(int i) const { return x[perm[i]]; }
};

// FixedSystem<2>::solve of [[a00, a01], [a10, a11]] · x = (b0, b1) written out: the pivot
// chosen, the row eliminated and both substitutions with the same operations in the same
// order, so that x0, x1 (its component(0) and component(1)) and the result are the same to the
// bit for any input, a zero pivot, an infinity or a NaN among them. For the fits that solve a
// 2 × 2 system once per pixel bin.
inline bool solve2x2(double a00, double a01, double a10, double a11, double b0, double b1, double &x0, double &x1)
{
    // The pivot of column 0: the first row of the largest magnitude above zero, else row 0.
    const double m0 = std::fabs(a00);
    const bool swapped = std::fabs(a10) > (m0 > 0 ? m0 : 0.0);
    const double p = swapped ? a10 : a00; // the pivot row: column 0, column 1, right side
    const double p1 = swapped ? a11 : a01;
    const double pb = swapped ? b1 : b0;
    double q = swapped ? a00 : a10; // the other row
    double q1 = swapped ? a01 : a11;
    const double qb = swapped ? b0 : b1;
    if (p != 0) {
        q = q / p;
        q1 = q1 - q * p1;
    }
    const bool decomposed = p != 0 && q1 != 0;
    // Forward (the pivot row's diagonal in L is 1), then back from the other row up.
    double xq = qb - pb * q;
    double xp = pb;
    bool back = true;
    if (q1 == 0) {
        back = false;
    } else {
        xq = xq / q1;
        xp = xp - xq * p1;
    }
    if (p == 0)
        back = false;
    else
        xp = xp / p;
    x0 = xp;
    x1 = xq;
    return decomposed && back;
}

#endif
