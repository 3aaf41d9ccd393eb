#ifndef SORBENTINE_COMPONENTS_H
#define SORBENTINE_COMPONENTS_H

// The principal components of a bins × energies matrix D that is never held whole: DᵀD and the
// column sums are added up block by block (GramSum, in double; the same blocks added in the
// same order give the same bits), then decomposed (decomposeGram) into eigenvalues in
// descending order and eigenvectors whose sums are positive. Malinowski's indicator function
// (indicatorFunction) and the scree elbow (screeElbow) suggest how many components are
// significant; projectScores gives the scores of one spectrum.
//
// Plain computation on Eigen; nothing here knows images or regions.

#include <Eigen/Dense>

#include <QVector>

// DᵀD (its lower triangle) and the column sums of the rows added so far.
class GramSum
{
public:
    GramSum() = default;
    explicit GramSum(int energies);

    int energies() const { return int(sum.size()); }
    qint64 rows() const { return count; }

    // Adds `n` rows of energies() values each, row-major, as one block (one product of the
    // block with itself).
    void addRows(const double *values, int n);
    // Adds what another sum holds (a block summed elsewhere), element by element.
    void add(const GramSum &other);

    // The symmetric matrix, both triangles filled.
    Eigen::MatrixXd gram() const;
    const Eigen::VectorXd &columnSums() const { return sum; }

private:
    Eigen::MatrixXd lower; // only the lower triangle is kept up to date
    Eigen::VectorXd sum;
    qint64 count = 0;
};

struct ComponentDecomposition
{
    Eigen::VectorXd eigenvalues;  // descending
    Eigen::MatrixXd eigenvectors; // column i belongs to eigenvalue i; its sum is positive
    Eigen::VectorXd mean;         // the subtracted mean (centred), else empty
    bool ok = false;              // the solver converged
};

// The eigen-decomposition of DᵀD of `rows` rows, or, when centred, of the scatter matrix about
// the rows' mean: DᵀD − rows · m mᵀ with m = columnSums / rows.
ComponentDecomposition decomposeGram(const GramSum &sum, bool centred);

// λ / Σλ of each eigenvalue (all 0 when the sum is not positive).
QVector<double> varianceFractions(const Eigen::VectorXd &eigenvalues);

// IND(n) = RE(n) / (c − n)², RE(n) = sqrt(Σ_{j>n} λ_j / (r · (c − n))), for n = 1 … c − 1 (entry
// n − 1), with r the larger and c the smaller of rows and energies; the sum runs over the first c
// eigenvalues and is taken as 0 when rounding makes it negative.
QVector<double> indicatorFunction(const Eigen::VectorXd &eigenvalues, qint64 rows);
// The n of the smallest IND (the first on ties); 1 when there is none.
int suggestedComponents(const QVector<double> &ind);
// The scree elbow over the first m = min(25, c − 1) eigenvalues: on the points (i, ln λ_i) the
// one farthest from the chord between the first and the m-th (the first on ties; 1 when m < 3).
// Eigenvalues that are not positive are taken as the smallest positive double.
int screeElbow(const Eigen::VectorXd &eigenvalues, qint64 rows);

// The scores of one spectrum `values` (energies long) on the first `count` eigenvectors,
// after subtracting `mean` when it is not empty.
void projectScores(const double *values, const ComponentDecomposition &d, int count, double *scores);

#endif
