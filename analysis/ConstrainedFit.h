#ifndef SORBENTINE_CONSTRAINEDFIT_H
#define SORBENTINE_CONSTRAINEDFIT_H

// Least squares with bounds on some unknowns, on the normal equations A·x = b of the fit
// (A = XᵀX, b = Xᵀy, A of order m at most a dozen or so): what the cursor fit, the 2D LCF/MLCF
// run and the combinatorial fit share. Unknowns marked free (MLCF's constant and linear term)
// take any value; the others are the references' weights, on which the constraint acts.
//
// Both solvers minimise ½·xᵀAx − bᵀx, which differs from ‖X·x − y‖² / 2 by a constant only.
//   nonNegative: Lawson–Hanson's active-set method (NNLS), weights ≥ 0.
//   onSimplex:   weights ≥ 0 with Σ weights = 1, solved exactly by a primal active-set method:
//                on the weights not held at 0 the equality-constrained problem is solved from
//                one LDLT of their block (two right-hand sides, the multiplier eliminated),
//                a step that would leave the simplex stops at its face, and a weight at 0
//                whose multiplier says the objective falls is set free.
// Both solve the equations scaled to a unit diagonal (unknowns x_i·√A_ii, the sum's coefficients
// scaled alike) and map the solution back: a weight enters when its gradient component exceeds
// 1e-12 of the scaled problem's size, whatever the units of the columns (MLCF's linear term in
// eV beside weights of order 1).
// Each returns false (x NaN) when A or b holds a value that is not a number (a NaN or infinite
// sample value), a subproblem is singular or the iterations run out.
// Same input, same arithmetic, same result: nothing depends on threads or on the order of calls.

#include <Eigen/Core>

#include <vector>

// The fit's constraint on the references' weights: the setting of the analysis panel and of
// analyzer_set_LCF_constraint (the numbers are the word's).
enum class LCFConstraint { None = 0, NonNegative = 1, SumToOne = 2 };

namespace ConstrainedFit {

// Matrices of the solvers: small, on the stack up to order maxStackOrder, so that a fit per bin
// allocates nothing.
constexpr int maxStackOrder = 16;
using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor, maxStackOrder, maxStackOrder>;
using Vector = Eigen::Matrix<double, Eigen::Dynamic, 1, Eigen::ColMajor, maxStackOrder, 1>;

// free[i] != 0: unknown i is not bounded. At most maxStackOrder unknowns. A is symmetric (only its values are read,
// both triangles). x gets the solution.
bool nonNegative(const Matrix &A, const Vector &b, const std::vector<char> &free, Vector &x);
bool onSimplex(const Matrix &A, const Vector &b, const std::vector<char> &free, Vector &x);

// The constraint's solver (None: not handled here, returns false).
bool solve(LCFConstraint c, const Matrix &A, const Vector &b, const std::vector<char> &free, Vector &x);

// Free parameters of a fit with m unknowns under constraint c: m, one less on the simplex.
int freeParameters(LCFConstraint c, int m);

} // namespace ConstrainedFit

#endif
