#ifndef SORBENTINE_MATRIXUTIL_H
#define SORBENTINE_MATRIXUTIL_H

// Small dense linear algebra under the least-squares fits: LU decomposition with partial
// pivoting and forward/back substitution. Rows are never moved; the pivot order lives in a
// permutation vector: perm[l] is the physical row playing logical row l. Right-hand sides are
// given in physical row order, and solution component i comes back at x[perm[i]].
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

#endif
