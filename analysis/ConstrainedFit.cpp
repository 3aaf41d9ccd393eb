#include "analysis/ConstrainedFit.h"

#include <Eigen/Cholesky>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ConstrainedFit {

namespace {

const double notANumber = std::numeric_limits<double>::quiet_NaN();

// A flag per unknown, on the stack for the usual few: a fit per bin allocates nothing.
class Flags
{
public:
    explicit Flags(int m, char value = 0)
        : count(m)
    {
        if (m > int(sizeof small))
            heap.resize(m);
        p = m > int(sizeof small) ? heap.data() : small;
        std::fill(p, p + m, value);
    }
    Flags(const std::vector<char> &from)
        : Flags(int(from.size()))
    {
        std::copy(from.begin(), from.end(), p);
    }
    Flags(const Flags &) = delete;
    Flags &operator=(const Flags &) = delete;
    char &operator[](int i) { return p[i]; }
    char operator[](int i) const { return p[i]; }
    int size() const { return count; }
    void fill(char v) { std::fill(p, p + count, v); }

private:
    char small[64];
    std::vector<char> heap;
    char *p;
    int count;
};

bool allFinite(const Vector &v)
{
    for (int i = 0; i < v.size(); ++i) {
        if (!std::isfinite(v(i)))
            return false;
    }
    return true;
}

bool allFinite(const Matrix &A)
{
    for (int j = 0; j < A.cols(); ++j)
        for (int i = 0; i < A.rows(); ++i)
            if (!std::isfinite(A(i, j)))
                return false;
    return true;
}

// The normal equations in the unknowns y = x / d, d_i = 1 / √A_ii: D·A·D·y = D·b, with a unit
// diagonal whatever the units of the columns (MLCF's linear term in eV next to weights of
// order 1). The signs of the unknowns are kept, so the bounds y ≥ 0 are those of x; Σ x = 1
// becomes Σ d_i·y_i = 1. A column of zeros keeps d 1.
struct Scaled
{
    Scaled(const Matrix &A, const Vector &b)
        : d(b.size())
    {
        const int m = int(b.size());
        for (int i = 0; i < m; ++i)
            d(i) = A(i, i) > 0 ? 1 / std::sqrt(A(i, i)) : 1.0;
        As.resize(m, m);
        for (int j = 0; j < m; ++j)
            for (int i = 0; i < m; ++i)
                As(i, j) = d(i) * A(i, j) * d(j);
        bs.resize(m);
        for (int i = 0; i < m; ++i)
            bs(i) = d(i) * b(i);
    }
    void unscale(const Vector &y, Vector &x) const
    {
        x.resize(y.size());
        for (int i = 0; i < y.size(); ++i)
            x(i) = d(i) * y(i);
    }

    Vector d;
    Matrix As;
    Vector bs;
};

// The least gradient component that counts in the scaled problem: 1e-12 of the larger of the
// right-hand side and Σ |y| (which bounds |A·y|, the entries of the scaled A being at most 1
// in size), so that it follows the target's units and the rounding of b − A·y, and not the
// columns'.
double descentTolerance(const Vector &b, const Vector &y)
{
    double s = 0, t = 0;
    for (int i = 0; i < b.size(); ++i) {
        s = std::max(s, std::abs(b(i)));
        t += std::abs(y(i));
    }
    return 1e-12 * std::max(std::max(s, t), std::numeric_limits<double>::min());
}

// The unknowns in `in`, in index order.
int gatherIndices(const Flags &in, int *idx)
{
    int k = 0;
    for (int i = 0; i < in.size(); ++i) {
        if (in[i])
            idx[k++] = i;
    }
    return k;
}

// The block of A on the unknowns idx[0 … k − 1], decomposed.
bool decomposeBlock(const Matrix &A, const int *idx, int k, Eigen::LDLT<Matrix> &ldlt)
{
    Matrix S(k, k);
    for (int c = 0; c < k; ++c)
        for (int r = 0; r < k; ++r)
            S(r, c) = A(idx[r], idx[c]);
    ldlt.compute(S);
    return ldlt.info() == Eigen::Success;
}

// The passive unknowns' indices in order, held on the stack for up to 64 unknowns.
struct PassiveIndices
{
    PassiveIndices(const Flags &passive, int m)
    {
        if (m > 64) {
            heap.resize(size_t(m));
            ix = heap.data();
        }
        k = gatherIndices(passive, ix);
    }
    PassiveIndices(const PassiveIndices &) = delete;
    PassiveIndices &operator=(const PassiveIndices &) = delete;

    int local[64];
    std::vector<int> heap;
    int *ix = local;
    int k = 0;
};

// z: the minimiser of ½·zᵀAz − bᵀz with z = 0 outside `passive`; false when singular.
bool solvePassive(const Matrix &A, const Vector &b, const Flags &passive, Vector &z)
{
    const int m = int(b.size());
    const PassiveIndices passiveIx(passive, m);
    const int *ix = passiveIx.ix;
    const int k = passiveIx.k;
    z.setZero(m);
    if (k == 0)
        return true;
    Eigen::LDLT<Matrix> ldlt;
    if (!decomposeBlock(A, ix, k, ldlt))
        return false;
    Vector rhs(k);
    for (int r = 0; r < k; ++r)
        rhs(r) = b(ix[r]);
    const Vector s = ldlt.solve(rhs);
    for (int r = 0; r < k; ++r)
        z(ix[r]) = s(r);
    return allFinite(z);
}

// The same with eᵀz = 1 besides (e the sum's coefficients: 0 at the free unknowns): z = u + ν·v
// with A_PP·u = b_P, A_PP·v = e_P, ν from the sum; ν is the multiplier of the sum (∇f = ν·e on
// the passive set).
bool solvePassiveOnSum(const Matrix &A, const Vector &b, const Flags &passive, const Vector &e, Vector &z, double &nu)
{
    const int m = int(b.size());
    const PassiveIndices passiveIx(passive, m);
    const int *ix = passiveIx.ix;
    const int k = passiveIx.k;
    z.setZero(m);
    if (k == 0)
        return false;
    Eigen::LDLT<Matrix> ldlt;
    if (!decomposeBlock(A, ix, k, ldlt))
        return false;
    Vector rb(k), re(k);
    for (int r = 0; r < k; ++r) {
        rb(r) = b(ix[r]);
        re(r) = e(ix[r]);
    }
    const Vector u = ldlt.solve(rb);
    const Vector v = ldlt.solve(re);
    double eu = 0, ev = 0;
    for (int r = 0; r < k; ++r) {
        eu += re(r) * u(r);
        ev += re(r) * v(r);
    }
    if (!(ev > 0))
        return false;
    nu = (1 - eu) / ev;
    for (int r = 0; r < k; ++r)
        z(ix[r]) = u(r) + nu * v(r);
    return allFinite(z) && std::isfinite(nu);
}

// Moves x towards z as far as the bounded passive unknowns stay ≥ 0, and sets the ones that
// reach 0 there to 0 and active. Called when some bounded passive z_i ≤ 0.
void stepToBound(const std::vector<char> &free, Flags &passive, const Vector &z, Vector &x)
{
    const int m = int(x.size());
    double alpha = 1;
    int stop = -1;
    for (int i = 0; i < m; ++i) {
        if (!passive[i] || free[i] || z(i) > 0)
            continue;
        const double a = x(i) / (x(i) - z(i));
        if (stop < 0 || a < alpha) {
            alpha = a;
            stop = i;
        }
    }
    alpha = std::min(std::max(alpha, 0.0), 1.0);
    x = x + alpha * (z - x);
    for (int i = 0; i < m; ++i) {
        if (passive[i] && !free[i] && (i == stop || x(i) <= 0)) {
            passive[i] = 0;
            x(i) = 0;
        }
    }
}

bool boundedPassivePositive(const std::vector<char> &free, const Flags &passive, const Vector &z)
{
    for (int i = 0; i < int(z.size()); ++i) {
        if (passive[i] && !free[i] && !(z(i) > 0))
            return false;
    }
    return true;
}

int iterationLimit(int m)
{
    return 30 * m + 30;
}

// nonNegative on the scaled problem, x its scaled solution.
bool nonNegativeScaled(const Matrix &A, const Vector &b, const std::vector<char> &free, Vector &x)
{
    const int m = int(b.size());
    x.setZero(m);
    Vector z(m);
    // Where the plain solution is inside the bounds it is the answer: no bound is active.
    {
        const Flags all(m, 1);
        if (solvePassive(A, b, all, z) && boundedPassivePositive(free, all, z)) {
            x = z;
            return true;
        }
    }
    Flags passive(free);
    // The free unknowns with every weight at 0.
    if (!solvePassive(A, b, passive, z))
        return false;
    x = z;
    Flags skip(m); // entered and left at once without a step: not again before x moves
    for (int iter = 0; iter < iterationLimit(m); ++iter) {
        // The gradient's descent w = b − A·x at the weights held at 0.
        const Vector w = b - A * x;
        const double tol = descentTolerance(b, x);
        int j = -1;
        for (int i = 0; i < m; ++i) {
            if (!passive[i] && !skip[i] && w(i) > tol && (j < 0 || w(i) > w(j)))
                j = i;
        }
        if (j < 0)
            return true;
        passive[j] = 1;
        if (!solvePassive(A, b, passive, z))
            return false;
        if (!(z(j) > 0)) {
            // Rounding: the weight that should rise does not. Leave it and try the next.
            passive[j] = 0;
            skip[j] = 1;
            continue;
        }
        skip.fill(0);
        for (int inner = 0; inner < iterationLimit(m) && !boundedPassivePositive(free, passive, z); ++inner) {
            stepToBound(free, passive, z, x);
            if (!solvePassive(A, b, passive, z))
                return false;
        }
        if (!boundedPassivePositive(free, passive, z))
            return false;
        x = z;
    }
    return false;
}

// onSimplex on the scaled problem, whose sum has the coefficients e.
bool onSimplexScaled(const Matrix &A, const Vector &b, const Vector &e, const std::vector<char> &free, Vector &x)
{
    const int m = int(b.size());
    Vector z(m);
    double nu = 0;
    // Where the least squares on the plane Σ weights = 1 has every weight > 0 it is the answer.
    {
        const Flags all(m, 1);
        if (solvePassiveOnSum(A, b, all, e, z, nu) && boundedPassivePositive(free, all, z)) {
            x = z;
            return true;
        }
    }
    // Else the start: the vertex (one weight 1, y = 1 / e) with the least ½·A_kk·y² − b_k·y.
    int start = -1;
    double least = 0;
    for (int i = 0; i < m; ++i) {
        if (free[i])
            continue;
        const double y = 1 / e(i);
        const double f = 0.5 * A(i, i) * y * y - b(i) * y;
        if (start < 0 || f < least) {
            start = i;
            least = f;
        }
    }
    if (start < 0)
        return false;
    Flags passive(free);
    passive[start] = 1;
    if (!solvePassiveOnSum(A, b, passive, e, z, nu))
        return false;
    Vector cur = z; // feasible: the one passive weight is 1
    Flags skip(m);
    for (int iter = 0; iter < iterationLimit(m); ++iter) {
        // Multipliers of the weights held at 0: λ = (A·x − b) − ν·e; one below 0 lowers the
        // objective when its weight rises.
        const Vector g = A * cur - b;
        const double tol = descentTolerance(b, cur);
        int j = -1;
        for (int i = 0; i < m; ++i) {
            if (passive[i] || free[i] || skip[i])
                continue;
            if (g(i) - nu * e(i) < -tol && (j < 0 || g(i) - nu * e(i) < g(j) - nu * e(j)))
                j = i;
        }
        if (j < 0) {
            x = cur;
            return true;
        }
        passive[j] = 1;
        if (!solvePassiveOnSum(A, b, passive, e, z, nu))
            return false;
        if (!(z(j) > 0)) {
            passive[j] = 0;
            skip[j] = 1;
            if (!solvePassiveOnSum(A, b, passive, e, z, nu))
                return false;
            continue;
        }
        skip.fill(0);
        for (int inner = 0; inner < iterationLimit(m) && !boundedPassivePositive(free, passive, z); ++inner) {
            stepToBound(free, passive, z, cur);
            if (!solvePassiveOnSum(A, b, passive, e, z, nu))
                return false;
        }
        if (!boundedPassivePositive(free, passive, z))
            return false;
        cur = z;
    }
    return false;
}

} // namespace

// Both solve the scaled problem and map its solution back. Normal equations that are not all
// numbers (a sample value NaN or infinite in the fit window) have no solution.
bool nonNegative(const Matrix &A, const Vector &b, const std::vector<char> &free, Vector &x)
{
    const int m = int(b.size());
    if (allFinite(A) && allFinite(b)) {
        const Scaled s(A, b);
        Vector y;
        if (nonNegativeScaled(s.As, s.bs, free, y)) {
            s.unscale(y, x);
            return true;
        }
    }
    x.setConstant(m, notANumber);
    return false;
}

bool onSimplex(const Matrix &A, const Vector &b, const std::vector<char> &free, Vector &x)
{
    const int m = int(b.size());
    if (allFinite(A) && allFinite(b)) {
        const Scaled s(A, b);
        Vector e(m);
        for (int i = 0; i < m; ++i)
            e(i) = free[i] ? 0.0 : s.d(i);
        Vector y;
        if (onSimplexScaled(s.As, s.bs, e, free, y)) {
            s.unscale(y, x);
            return true;
        }
    }
    x.setConstant(m, notANumber);
    return false;
}

bool solve(LCFConstraint c, const Matrix &A, const Vector &b, const std::vector<char> &free, Vector &x)
{
    switch (c) {
    case LCFConstraint::NonNegative:
        return nonNegative(A, b, free, x);
    case LCFConstraint::SumToOne:
        return onSimplex(A, b, free, x);
    case LCFConstraint::None:
        break;
    }
    x.setConstant(b.size(), notANumber);
    return false;
}

int freeParameters(LCFConstraint c, int m)
{
    return c == LCFConstraint::SumToOne ? m - 1 : m;
}

} // namespace ConstrainedFit
