#ifndef SORBENTINE_LCFFIT_H
#define SORBENTINE_LCFFIT_H

// One LCF or MLCF fit of a spectrum against the used references, as plain computation: the
// analysis worker's slots and the pool threads of a 2D run share it, so both give the same
// numbers to the last bit. An LCFFit holds what is the same for every spectrum of a run (the
// used references and their common window); prepareFor() adds, for spectra whose fitting
// energies are known in advance (the stack's energies without an energy correction), the
// references' values at those energies and the normal matrix with its decomposition, which
// then depend on the references only. Every spectrum with other energies is fitted the long
// way, with the same arithmetic in the same order.
//
// LCF: the sample's preBaseDoubleNormalized as Σ c_k · (the references' same curve).
// MLCF: the sample's raw values as c₀ + c₁·E + Σ c_k · (the references' postBaseDoubleNormalized),
// negative c_k set to 0, fractions c_k / Σ c_k (the sum taken before clamping).
//
// Under a constraint (LCFConstraint other than None) only the solve step differs: the same
// normal equations go to ConstrainedFit (weights ≥ 0, or ≥ 0 and summing to 1; MLCF's
// constant and linear term free), and the fit's squared R-factor and reduced χ² are computed
// from the solution over the fit window. With None the fit is the one above, step for step.

#include "analysis/AnalyzeProc.h"
#include "analysis/ConstrainedFit.h"
#include "analysis/RowSnapshots.h"
#include "spectrum/Spectrum.h"

#include <QVector>

#include <vector>

class XafsSpectrum;

class LCFFit
{
public:
    LCFFit() = default;
    LCFFit(bool mlcf, const LCFRefSnapshots &rows, double sE0, double eE0,
           LCFConstraint constraint = LCFConstraint::None);

    // Working storage of one thread: kept from fit to fit, so a fit allocates nothing.
    struct Scratch
    {
        QVector<double> energies;
        QVector<double> cells; // A, L, U of order m, one block
        QVector<double *> A, L, U;
        QVector<double> b, y, x, v;
        QVector<int> perm;
        QVector<double> curve; // fitFlat's curve values, at the points inside the curve window
        std::vector<double> terms; // fitFlat's residual terms
        std::vector<double> groupCurves; // the curves of the samples fitted together
        ConstrainedFit::Matrix cA; // a constrained solve's system and solution
        ConstrainedFit::Vector cb, cx;
        std::vector<char> cFree;
        QVector<double> solution; // the solved unknowns in their order, for the fit's statistics
        int order = -1;
        void prepare(int m);
    };

    // The tables for spectra whose fitting energies are exactly `energies`.
    void prepareFor(const QVector<double> &energies);

    // Fits s. result gets status, rows, coef, amount and Z (request untouched); curve the fitted
    // curve's points (empty for a fit without result; the residual is read from it); failure
    // the reason of a fit without result for the debug line, else null.
    void fit(const XafsSpectrum &s, Scratch &w, LCFResult &result, Spectrum &curve, const char *&failure) const;

    // A sample on exactly the energies of prepareFor, as flat arrays of its points: the raw
    // values y (in the points' y), the pre-base double-normalised values and the edge jump.
    struct FlatSample
    {
        int points = 0;
        const QPointF *raw = nullptr;
        const double *dnorm = nullptr;
        double dMut = 0;
    };
    // Whether fitFlat may fit spectra on these energies: prepareFor took exactly them.
    bool tableMatches(const QVector<double> &energies) const;
    // What fitFlat reads of the table's energies, found once for a run (by flatPlan()): where a
    // curve value at a point's own energy is that point's value (FlatNormalize::ownValueBounds),
    // the points of the fit window and how many of them are inner points.
    struct FlatPlan
    {
        std::vector<double> ownBound;
        int fitFrom = 0, fitTo = 0; // the fit window's points lie in [fitFrom, fitTo)
        int innerInFit = 0;
        bool windowWhole = false; // every point in [fitFrom, fitTo) is in the fit window
    };
    FlatPlan flatPlan() const;
    // What fit gives for the unshifted spectrum without energy correction that s stands for,
    // to the bit (defined in LCFFitFlat.cpp), with plan made by this fit; only the curve values
    // the residual reads are built, in w, and only the sample's dnorm values in the fit window
    // are read.
    void fitFlat(const FlatPlan &plan, const FlatSample &s, Scratch &w, LCFResult &result, const char *&failure) const;
    // fitFlat of the samples s[0 … count − 1] (count at most 4) into result[j] and failure[j],
    // each to the bit as alone; the long sums of the common fit go through the points for all
    // of them at once.
    void fitFlat(const FlatPlan &plan, const FlatSample *s, int count, Scratch &w, LCFResult *result,
                 const char **failure) const;

    bool isMLCF() const { return mlcf; }
    LCFConstraint constraint() const { return bound; }
    // The squared R-factor and reduced χ² are computed for every fit, also without constraint
    // (they are by default only under one).
    void keepStatistics(bool f) { statistics = f || bound != LCFConstraint::None; }
    // The fit window after the references' ranges, eV.
    double windowStart() const { return fitStart; }
    double windowEnd() const { return fitEnd; }
    // The debug line of a fit without result, as the worker writes it.
    void logFailure(const char *failure) const;

    // The steps of fit, in its order. table: s is fitted on prepareFor's tables (tableFits: its
    // energies are exactly theirs, it is not shifted and has no energy correction).
    bool tableFits(const XafsSpectrum &s) const;
    // The fitting energy of every sample point: its effective energy less the energy correction.
    const double *fitEnergies(const XafsSpectrum &s, Scratch &w, bool table) const;
    // The normal equations w.A · x = w.b summed over the points in the fit window (on the table
    // only w.b: the matrix is the table's); returns how many points are in the window.
    int accumulate(const XafsSpectrum &s, Scratch &w, const double *energy, bool table) const;
    // Solves them: c the coefficients (MLCF: the fractions of the clamped coefficients, their
    // sum taken before clamping), a the amounts (LCF: c × the edge jump; MLCF: the clamped
    // coefficients). Returns the reason when there is no result (c NaN), else null.
    const char *solve(const XafsSpectrum &s, Scratch &w, bool table, QVector<double> &c, QVector<double> &a) const;
    // The same with the sample's edge jump given.
    const char *solve(double dMut, Scratch &w, bool table, QVector<double> &c, QVector<double> &a) const;
    // The fitted curve Σ c_k · (the references' preBaseDoubleNormalized) at the sample's
    // fitting energies inside the curve window.
    void makeCurve(const XafsSpectrum &s, const double *energy, bool table, const QVector<double> &c,
                   Spectrum &curve) const;
    // Z: the mean of ((curve − D) / D)² over the inner points of D = the sample's
    // preBaseDoubleNormalized in the fit window (a term 1 where D is 0), divided by the number
    // of sample points; NaN without a term.
    double residual(const XafsSpectrum &s, const Spectrum &curve) const;

    // result.rFactor and result.reducedChi2 of the solution in w.solution, over the fit
    // window's points of s (at fitting energies `energy`).
    void statisticsOf(const XafsSpectrum &s, const double *energy, bool table, int inWindow, Scratch &w,
                      LCFResult &result) const;

private:
    // The constrained solve into w.solution: the reference weights into c; the reason when
    // there is no result.
    const char *solveConstrained(Scratch &w, bool table, QVector<double> &c) const;
    // statisticsOf for fitFlat's sample, its fitted curve at the points of the curve window.
    void flatStatistics(const FlatPlan &plan, const FlatSample &s, const double *curve, Scratch &w,
                        LCFResult &result) const;
    // fitFlat's steps: the result set up (false: there is nothing to fit, the result is
    // final); the right-hand side into w.b; the solve, with the fitted curve into f (curveCount
    // values) and the statistics (false: no result, final); the residual Z from the curve.
    // flatInnerResidual: whether the residual's points all lie in the fit window and inside
    // the curve, none its last.
    bool flatBegin(const FlatSample &s, LCFResult &result, const char *&failure) const;
    void flatSums(const FlatPlan &plan, const FlatSample &s, Scratch &w) const;
    bool flatSolve(const FlatPlan &plan, const FlatSample &s, Scratch &w, double *f, LCFResult &result,
                   const char *&failure) const;
    bool flatInnerResidual(const FlatPlan &plan, int points) const;
    void flatResidual(const FlatPlan &plan, const FlatSample &s, const double *f, Scratch &w, LCFResult &result) const;
    // The statistics from the sum of squared residuals and of squared targets over N points.
    void setStatistics(double rss, double yy, int N, LCFResult &result) const;

    int order() const { return used.size() + (mlcf ? 2 : 0); } // unknowns of the normal equations
    // Row i of the design matrix at fitting energy E (MLCF: 1, E, the references' post-base
    // values; LCF: their pre-base values) into v; from the tables when table.
    void designRow(int i, double E, bool table, double *v) const;
    // Adds the design row w.v to the matrix (matrix) and its product with target to the
    // right-hand side (rhs).
    static void addNormalRow(Scratch &w, int m, double target, bool matrix, bool rhs);

    bool mlcf = false;
    LCFConstraint bound = LCFConstraint::None;
    bool statistics = false;
    bool tooFewRows = true;
    LCFRefSnapshots used;
    QVector<int> usedRows;
    double fitStart = 0, fitEnd = 0, curveStart = 0, curveEnd = 0;

    // prepareFor: energies, per point whether it is in the fit and the curve window, the
    // references' values there (pre-base for LCF and the curve, post-base for MLCF; point-major),
    // the normal matrix and its decomposition.
    bool hasTable = false;
    QVector<double> tableEnergies;
    QVector<char> inFit, inCurve;
    QVector<double> preValues, postValues;
    int tableInWindow = 0;
    QVector<double> tableL, tableU; // m × m, row-major
    ConstrainedFit::Matrix tableA;  // the normal matrix itself, for a constrained solve
    QVector<int> tablePerm;
    bool tableDecomposed = false;
    int curveFirst = 0, curveCount = 0; // the table's points in the curve window, for fitFlat
};

#endif
