// The principal components: DᵀD summed in blocks, its eigen-decomposition, the indicator function
// and the scree elbow.
#include "analysis/Components.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// The number of energies is fixed here. A default-constructed sum has none, and addRows() and
// add() leave it empty.
GramSum::GramSum(int energies)
    : lower(Eigen::MatrixXd::Zero(energies, energies))
    , sum(Eigen::VectorXd::Zero(energies))
{
}

void GramSum::addRows(const double *values, int n)
{
    if (n <= 0 || sum.size() == 0)
        return;
    const Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>> block(
        values, n, sum.size());
    // The block holds one spectrum per row, so the update with its transpose adds BᵀB, and only to
    // the lower triangle.
    lower.selfadjointView<Eigen::Lower>().rankUpdate(block.transpose());
    sum += block.colwise().sum().transpose();
    count += n;
}

void GramSum::add(const GramSum &other)
{
    // A sum of another size is skipped whole, its row count included, so rows() still matches what
    // was added.
    if (other.sum.size() != sum.size())
        return;
    lower.triangularView<Eigen::Lower>() += other.lower;
    sum += other.sum;
    count += other.count;
}

Eigen::MatrixXd GramSum::gram() const
{
    Eigen::MatrixXd g = lower.selfadjointView<Eigen::Lower>();
    return g;
}

ComponentDecomposition decomposeGram(const GramSum &sum, bool centred)
{
    ComponentDecomposition d;
    const int n = sum.energies();
    if (n == 0 || sum.rows() == 0)
        return d;
    Eigen::MatrixXd g = sum.gram();
    if (centred) {
        d.mean = sum.columnSums() / double(sum.rows());
        // The scatter about the mean without a second pass over the rows: for one column with
        // values 1 and 3 it is 10 − 2 · 2² = 2, the same as (−1)² + 1².
        g -= double(sum.rows()) * d.mean * d.mean.transpose();
    }
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(g);
    if (solver.info() != Eigen::Success)
        return d;
    // The solver's order is ascending.
    d.eigenvalues = solver.eigenvalues().reverse();
    d.eigenvectors = solver.eigenvectors().rowwise().reverse();
    for (int i = 0; i < n; ++i) {
        // v is a view of the column, so negating it changes d.eigenvectors. An eigenvector's sign
        // is arbitrary; fixing it keeps the scores from flipping between decompositions.
        auto v = d.eigenvectors.col(i);
        double s = v.sum();
        if (s == 0) {
            // A vector that sums to 0: its first entry of largest magnitude is made positive.
            Eigen::Index at = 0;
            v.cwiseAbs().maxCoeff(&at);
            s = v(at);
        }
        if (s < 0)
            v = -v;
    }
    d.ok = true;
    return d;
}

QVector<double> varianceFractions(const Eigen::VectorXd &eigenvalues)
{
    const double total = eigenvalues.sum();
    QVector<double> f(int(eigenvalues.size()), 0.0);
    // Written as a negation so that a NaN total also gives zeros.
    if (!(total > 0))
        return f;
    for (int i = 0; i < f.size(); ++i)
        f[i] = eigenvalues(i) / total;
    return f;
}

namespace {
// c of the indicator: the smaller of rows and energies.
int factorCount(const Eigen::VectorXd &eigenvalues, qint64 rows)
{
    return int(std::min<qint64>(rows, eigenvalues.size()));
}
} // namespace

QVector<double> indicatorFunction(const Eigen::VectorXd &eigenvalues, qint64 rows)
{
    const int c = factorCount(eigenvalues, rows);
    const double r = double(std::max<qint64>(rows, eigenvalues.size()));
    QVector<double> ind;
    // Below two factors there is no n to rate; the empty result makes suggestedComponents() return
    // 1.
    if (c < 2)
        return ind;
    ind.resize(c - 1);
    // Σ_{j>n} λ_j for n = c − 1 down to 1, added from the smallest up.
    double tail = 0;
    // Eigenvalues 8, 2, 1 with 4 rows give c = 3 and r = 4. For n = 2 the tail is 1 and IND =
    // sqrt(1/4) / 1 = 0.5; for n = 1 the tail is 3 and IND = sqrt(3/8) / 4 ≈ 0.153.
    for (int n = c - 1; n >= 1; --n) {
        tail += eigenvalues(n); // λ_{n+1} (1-based)
        const double m = double(c - n);
        const double re = std::sqrt(std::max(0.0, tail) / (r * m));
        ind[n - 1] = re / (m * m);
    }
    return ind;
}

int suggestedComponents(const QVector<double> &ind)
{
    int best = 1;
    for (int i = 1; i < ind.size(); ++i) {
        // `best` counts components from 1 while ind is indexed from 0: for 0.4, 0.1, 0.3 the entry
        // at i = 1 wins and the answer is 2.
        if (ind.at(i) < ind.at(best - 1))
            best = i + 1;
    }
    return best;
}

int screeElbow(const Eigen::VectorXd &eigenvalues, qint64 rows)
{
    const int c = factorCount(eigenvalues, rows);
    const int m = std::min(25, c - 1);
    if (m < 3)
        return 1;
    // i counts from 1, as in the chord's points. The floor keeps the logarithm finite for
    // eigenvalues that rounding left at or below 0.
    const auto lnAt = [&](int i) { return std::log(std::max(eigenvalues(i - 1), DBL_MIN)); };
    const double x1 = 1, y1 = lnAt(1), xm = m, ym = lnAt(m);
    const double dx = xm - x1, dy = ym - y1;
    // At least m − 1 ≥ 2, so the division below never meets a zero length.
    const double length = std::hypot(dx, dy);
    int best = 1;
    double farthest = 0;
    for (int i = 2; i < m; ++i) {
        // Distance from the chord by the cross product: with m = 4 and logarithms 9, 1, 0.5, 0, i
        // = 2 gives |−9 · 1 − 3 · (−8)| / √90 ≈ 1.58 and i = 3 about 0.79, so the elbow is 2.
        const double dist = std::abs(dy * (i - x1) - dx * (lnAt(i) - y1)) / length;
        if (dist > farthest) {
            farthest = dist;
            best = i;
        }
    }
    return best;
}

// `count` must not exceed the number of eigenvectors, and `scores` needs room for that many
// values; neither is checked here.
void projectScores(const double *values, const ComponentDecomposition &d, int count, double *scores)
{
    const int n = int(d.eigenvectors.rows());
    for (int k = 0; k < count; ++k) {
        double s = 0;
        for (int e = 0; e < n; ++e)
            s += (d.mean.size() ? values[e] - d.mean(e) : values[e]) * d.eigenvectors(e, k);
        scores[k] = s;
    }
}
