/*
 * Fits a sample spectrum by least squares as a linear combination of reference spectra, through
 * the normal equations. The constructor fixes the used references and the energy windows.
 * prepareFor can then tabulate the reference values and the decomposed normal matrix for one
 * energy grid; a fit takes them for a sample on exactly that grid and computes them itself
 * otherwise. In a fit, accumulate sums the equations, solve turns them into coefficients, and the
 * statistics, curve and residual follow from these. The fit's methods are const and work in the
 * caller's Scratch, while prepareFor rewrites the shared table and must come before the fits that
 * use it.
 */
#include "analysis/LCFFit.h"

#include "app/Log.h"
#include "spectrum/MatrixUtil.h"
#include "spectrum/XafsSpectrum.h"


#include <algorithm>
#include <cmath>

namespace {
// Stands in results for a number that does not exist, so that it cannot be read as a value.
const double notANumber = std::nan("");
} // namespace

// Reallocates when the order changes and otherwise reuses the buffers. A, L and U are row pointers
// into one block of 3·m² cells: for m = 2, A's rows start at cells 0 and 2, L's at 4 and 6, U's at
// 8 and 10. They hold as long as cells keeps its buffer.
void LCFFit::Scratch::prepare(int m)
{
    if (m != order) {
        order = m;
        cells.resize(3 * m * m);
        A.resize(m), L.resize(m), U.resize(m);
        b.resize(m), y.resize(m), x.resize(m), v.resize(m), perm.resize(m);
        double *c = cells.data();
        for (int i = 0; i < m; ++i) {
            A[i] = c + i * m;
            L[i] = c + (m + i) * m;
            U[i] = c + (2 * m + i) * m;
        }
    }
    // A and b are summed into by addNormalRow, so they have to start from 0 for each sample.
    std::fill(cells.begin(), cells.begin() + m * m, 0.0);
    std::fill(b.begin(), b.end(), 0.0);
}

// tooFewRows counts all rows given, used or not. The statistics are formed for constrained fits
// alone.
LCFFit::LCFFit(bool mlcf, const LCFRefSnapshots &rows, double sE0, double eE0, LCFConstraint constraint)
    : mlcf(mlcf)
    , bound(constraint)
    , statistics(constraint != LCFConstraint::None)
    , tooFewRows(rows.size() < 2)
{
    for (const LCFRefSnapshot &r : rows) {
        if (r.used) {
            used.append(r);
            usedRows.append(r.row);
        }
    }
    // Fit window: what every used reference covers, inside [sE0, eE0]; curve window: the same
    // inside [0, 1e300].
    fitStart = sE0, fitEnd = eE0, curveStart = 0, curveEnd = 1e300;
    // The windows are intersections. References covering 100–300 and 200–400 with limits 150 and
    // 350 leave 200–300; if they do not overlap, the start lies above the end and no energy is
    // inside.
    for (const LCFRefSnapshot &r : qAsConst(used)) {
        fitStart = std::max(fitStart, r.windowStart());
        fitEnd = std::min(fitEnd, r.windowEnd());
        curveStart = std::max(curveStart, r.windowStart());
        curveEnd = std::min(curveEnd, r.windowEnd());
    }
}

// Builds the table for samples with these energies. hasTable is cleared first and set at the very
// end, so a table that is not complete is not used.
void LCFFit::prepareFor(const QVector<double> &energies)
{
    hasTable = false;
    if (tooFewRows)
        return;
    const int points = energies.size();
    const int n = used.size();
    tableEnergies = energies;
    inFit.resize(points);
    inCurve.resize(points);
    // Row-major, one row of n values per energy. The pre-base values are needed for both fits, as
    // the curve is drawn from them; the post-base ones enter the MLCF equations alone.
    preValues.resize(points * n);
    postValues.resize(mlcf ? points * n : 0);
    for (int i = 0; i < points; ++i) {
        const double E = energies[i];
        inFit[i] = fitStart <= E && E <= fitEnd;
        inCurve[i] = curveStart <= E && E <= curveEnd;
        for (int j = 0; j < n; ++j) {
            preValues[i * n + j] = used[j].doubleNormalizedPreBase(E);
            if (mlcf)
                postValues[i * n + j] = used[j].doubleNormalizedPostBase(E);
        }
    }

    // The normal matrix, summed in the order of a fit, and its decomposition.
    const int m = order();
    Scratch w;
    w.prepare(m);
    tableInWindow = 0;
    for (int i = 0; i < points; ++i) {
        if (!inFit[i])
            continue;
        ++tableInWindow;
        designRow(i, energies[i], true, w.v.data());
        // Just the matrix: the right-hand side depends on the sample and is added in accumulate.
        addNormalRow(w, m, 0, true, false);
    }
    // The constrained solver takes the matrix itself and not its decomposition. Above
    // maxStackOrder solveConstrained refuses before it would read this copy.
    if (bound != LCFConstraint::None && m <= ConstrainedFit::maxStackOrder) {
        tableA.resize(m, m);
        for (int j = 0; j < m; ++j)
            for (int k = 0; k < m; ++k)
                tableA(j, k) = w.A[j][k];
    }
    tableDecomposed = m > 0 ? MatrixUtil().luDecompose(m, w.A.data(), w.L.data(), w.U.data(), w.perm.data()) : true;
    // The second and third m² cells are L and U, as laid out by Scratch::prepare.
    tableL = QVector<double>(w.cells.begin() + m * m, w.cells.begin() + 2 * m * m);
    tableU = QVector<double>(w.cells.begin() + 2 * m * m, w.cells.end());
    tablePerm = w.perm;
    // The first unbroken run of points in the curve window. If no point is inside, curveFirst ends
    // at points and curveCount at 0.
    curveFirst = 0;
    while (curveFirst < points && !inCurve[curveFirst])
        ++curveFirst;
    curveCount = 0;
    while (curveFirst + curveCount < points && inCurve[curveFirst + curveCount])
        ++curveCount;
    hasTable = true;
}

// The energies are compared exactly, since the tabulated values belong to these very numbers. They
// are compared with the raw x, so a shifted or corrected sample, whose energies fitEnergies would
// compute, is turned away first.
bool LCFFit::tableFits(const XafsSpectrum &s) const
{
    if (!hasTable || s.shifted || s.eCorr != 0 || s.points.size() != tableEnergies.size())
        return false;
    const QPointF *p = s.points.constData();
    const double *e = tableEnergies.constData();
    for (int i = 0; i < s.points.size(); ++i) {
        if (p[i].x() != e[i])
            return false;
    }
    return true;
}

void LCFFit::logFailure(const char *failure) const
{
    debugLine(
        QStringLiteral("%1 without result: %2").arg(QLatin1String(mlcf ? "MLCF" : "LCF"), QLatin1String(failure)));
}

// One row of the design matrix. For an MLCF with two references it is 1, E, r₁(E), r₂(E), the
// first two being a free straight line; for an LCF just the references. i matters with the table
// alone, so without it the row comes from E.
void LCFFit::designRow(int i, double E, bool table, double *v) const
{
    const int n = used.size();
    if (mlcf) {
        v[0] = 1;
        v[1] = E;
        for (int j = 0; j < n; ++j)
            v[j + 2] = table ? postValues[i * n + j] : used[j].doubleNormalizedPostBase(E);
    } else {
        for (int j = 0; j < n; ++j)
            v[j] = table ? preValues[i * n + j] : used[j].doubleNormalizedPreBase(E);
    }
}

// Adds v·vᵀ to the matrix and v·target to the right-hand side. For v = (2, 3) and target 5 the
// matrix gains 4, 6, 6, 9 and b gains 10, 15.
void LCFFit::addNormalRow(Scratch &w, int m, double target, bool matrix, bool rhs)
{
    const double *v = w.v.constData();
    for (int j = 0; j < m; ++j) {
        const double vj = v[j];
        if (matrix) {
            double *row = w.A[j];
            for (int k = 0; k < m; ++k)
                row[k] += vj * v[k];
        }
        if (rhs)
            w.b[j] += vj * target;
    }
}

// The pointer leads into the table or into w.energies, so it holds until the table is rebuilt or w
// is used for another sample.
const double *LCFFit::fitEnergies(const XafsSpectrum &s, Scratch &w, bool table) const
{
    if (table)
        return tableEnergies.constData();
    const int points = s.points.size();
    w.energies.resize(points);
    double *e = w.energies.data();
    for (int i = 0; i < points; ++i)
        e[i] = s.effectiveX(i) - s.eCorr;
    return e;
}

// Sums the sample's equations into w and returns the number of points in the fit window. The
// energies must come from fitEnergies with the same table flag.
int LCFFit::accumulate(const XafsSpectrum &s, Scratch &w, const double *energy, bool table) const
{
    const int points = s.points.size();
    const QPointF *p = s.points.constData();
    const QPointF *d = s.preBaseDoubleNormalized.points.constData();
    const int dPoints = s.preBaseDoubleNormalized.points.size();
    const int m = order();
    w.prepare(m);
    int inWindow = table ? tableInWindow : 0;
    for (int i = 0; i < points; ++i) {
        const double E = energy[i];
        // Written as a negation so that a NaN energy is left out too.
        if (table ? !inFit[i] : !(fitStart <= E && E <= fitEnd))
            continue;
        if (!table)
            ++inWindow;
        designRow(i, E, table, w.v.data());
        // An MLCF fits the sample's own ordinates, an LCF its double-normalized ones, with 0 where
        // that spectrum is shorter than the sample.
        const double target = mlcf ? p[i].y() : (i < dPoints ? d[i].y() : 0);
        // On the table the normal matrix is the table's; only the right-hand side depends on
        // the sample.
        addNormalRow(w, m, target, !table, true);
    }
    return inWindow;
}

const char *LCFFit::solve(const XafsSpectrum &s, Scratch &w, bool table, QVector<double> &c, QVector<double> &a) const
{
    return solve(s.dMut, w, table, c, a);
}

// Expects the sums of accumulate in w. Returns null or the reason for a failure, in which case c
// is all NaN. On success c holds the coefficients and a the amounts.
const char *LCFFit::solve(double dMut, Scratch &w, bool table, QVector<double> &c, QVector<double> &a) const
{
    const int n = used.size();
    const int first = mlcf ? 2 : 0; // solution index of the first reference coefficient
    const int m = order();
    const char *failure = nullptr;
    c.fill(0, n);
    a.fill(0, n);
    if (bound != LCFConstraint::None) {
        failure = solveConstrained(w, table, c);
    } else if (m > 0) {
        // All three steps run whatever the previous one returned, as every solver of the
        // program does.
        const MatrixUtil mu;
        bool solved;
        if (table && m == 2) {
            // The table's decomposition of order 2, substituted forward and back as
            // forwardSubstitute and backSubstitute do it: the same divisions and products in
            // the same order, read from the table in place.
            const double *L = tableL.constData();
            const double *U = tableU.constData();
            const int p0 = tablePerm[0], p1 = tablePerm[1];
            double *y = w.y.data();
            double *x = w.x.data();
            // The coefficients are read through w.perm further down, on this path as on the other.
            w.perm[0] = p0;
            w.perm[1] = p1;
            y[0] = w.b[0];
            y[1] = w.b[1];
            bool fwd = true;
            // With p0 = 0, p1 = 1, a first column of L of (1, 0.5), rows of U of (4, 2) and (0, 2)
            // and b = (8, 8): y becomes (8, 4), x₁ = 4 / 2 = 2 and x₀ = (8 − 2·2) / 4 = 1.
            const double l = L[p0 * 2];
            if (l == 0) {
                fwd = false;
            } else {
                y[p0] = y[p0] / l;
                y[p1] = y[p1] - y[p0] * L[p1 * 2];
            }
            x[0] = y[0];
            x[1] = y[1];
            bool back = true;
            const double u1 = U[p1 * 2 + 1];
            if (u1 == 0) {
                back = false;
            } else {
                x[p1] = x[p1] / u1;
                x[p0] = x[p0] - x[p1] * U[p0 * 2 + 1];
            }
            const double u0 = U[p0 * 2];
            if (u0 == 0)
                back = false;
            else
                x[p0] = x[p0] / u0;
            solved = tableDecomposed && fwd && back;
        } else {
            bool lu;
            if (table) {
                // The rows of L lie one after another from w.L[0], so the whole table goes over in
                // one copy; the same holds for U.
                std::copy(tableL.begin(), tableL.end(), w.L[0]);
                std::copy(tableU.begin(), tableU.end(), w.U[0]);
                std::copy(tablePerm.begin(), tablePerm.end(), w.perm.begin());
                lu = tableDecomposed;
            } else {
                lu = mu.luDecompose(m, w.A.data(), w.L.data(), w.U.data(), w.perm.data());
            }
            const bool fwd = mu.forwardSubstitute(m, w.L.data(), w.b.constData(), w.y.data(), w.perm.constData());
            const bool back = mu.backSubstitute(m, w.U.data(), w.y.constData(), w.x.data(), w.perm.constData());
            solved = lu && fwd && back;
        }
        // The steps may report success and still overflow, so the numbers themselves are tested
        // too.
        bool finite = true;
        for (int k = 0; k < n; ++k) {
            // The solution lies in permuted order. first skips the straight line of an MLCF, which
            // is not a coefficient of a reference.
            c[k] = w.x[w.perm[k + first]];
            finite = finite && std::isfinite(c[k]);
        }
        if (n > 0 && (!solved || !finite))
            failure = "singular system";
        if (statistics) {
            w.solution.resize(m);
            for (int k = 0; k < m; ++k)
                w.solution[k] = w.x[w.perm[k]];
        }
    }
    if (!failure) {
        if (mlcf) {
            // The coefficients are turned into shares of their sum, with the undivided values kept
            // as amounts: 1 and 3 give amounts 1 and 3 and shares 0.25 and 0.75.
            double sum = 0;
            for (int k = 0; k < n; ++k)
                sum += c[k];
            for (int k = 0; k < n; ++k) {
                if (c[k] < 0)
                    c[k] = 0;
                a[k] = c[k];
            }
            if (n > 0 && !(sum > 0)) {
                failure = "sum of the coefficients not positive";
                c.fill(notANumber);
            } else {
                for (int k = 0; k < n; ++k)
                    c[k] = c[k] / sum;
            }
        } else {
            // An LCF's coefficients stay as solved, not divided by their sum. The amount scales
            // them by dMut, a negative one counting as 0: 0.25 with dMut = 2 gives 0.5.
            const double jump = std::max(dMut, 0.0);
            for (int k = 0; k < n; ++k)
                a[k] = c[k] * jump;
        }
    } else {
        c.fill(notANumber);
        a.fill(notANumber);
    }
    return failure;
}

// Solves the same equations under the constraint, leaving the full solution in w.solution for
// statisticsOf. The test of the order has to come before tableA is read, as prepareFor fills that
// up to maxStackOrder alone.
const char *LCFFit::solveConstrained(Scratch &w, bool table, QVector<double> &c) const
{
    const int n = used.size();
    const int first = mlcf ? 2 : 0;
    const int m = order();
    if (n == 0)
        return "no used reference";
    if (m > ConstrainedFit::maxStackOrder)
        return "too many references for a constrained fit";
    if (table) {
        w.cA = tableA;
    } else {
        w.cA.resize(m, m);
        for (int j = 0; j < m; ++j)
            for (int k = 0; k < m; ++k)
                w.cA(j, k) = w.A[j][k];
    }
    w.cb.resize(m);
    for (int j = 0; j < m; ++j)
        w.cb(j) = w.b[j];
    // Marks the constant and the slope of an MLCF apart from the reference columns; for an LCF all
    // marks stay 0.
    w.cFree.assign(m, 0);
    for (int j = 0; j < first; ++j)
        w.cFree[j] = 1;
    const bool ok = ConstrainedFit::solve(bound, w.cA, w.cb, w.cFree, w.cx);
    w.solution.resize(m);
    for (int j = 0; j < m; ++j)
        w.solution[j] = w.cx(j);
    for (int k = 0; k < n; ++k)
        c[k] = w.cx(k + first);
    return ok ? nullptr : "constrained fit without solution";
}

// With rss = 2, yy = 50, N = 12 and p = 2 the R factor is 0.04 and the reduced χ² 0.2. Without any
// signal, or with no more points than free parameters, the quotient is NaN.
void LCFFit::setStatistics(double rss, double yy, int N, LCFResult &result) const
{
    const int p = ConstrainedFit::freeParameters(bound, order());
    result.rFactor = yy > 0 ? rss / yy : notANumber;
    result.reducedChi2 = N > p ? rss / (N - p) : notANumber;
}

void LCFFit::statisticsOf(const XafsSpectrum &s, const double *energy, bool table, int inWindow, Scratch &w,
                          LCFResult &result) const
{
    const int points = s.points.size();
    const QPointF *p = s.points.constData();
    const QPointF *d = s.preBaseDoubleNormalized.points.constData();
    const int dPoints = s.preBaseDoubleNormalized.points.size();
    const int m = order();
    // The full solution and not result.coef: an MLCF's coefficients there are divided by their sum
    // and lack the straight line, so they would not reproduce the fitted ordinates.
    const double *x = w.solution.constData();
    double rss = 0, yy = 0;
    for (int i = 0; i < points; ++i) {
        const double E = energy[i];
        // The same test as in accumulate, so inWindow is also the number of terms summed here.
        if (table ? !inFit[i] : !(fitStart <= E && E <= fitEnd))
            continue;
        designRow(i, E, table, w.v.data());
        const double y = mlcf ? p[i].y() : (i < dPoints ? d[i].y() : 0);
        double f = 0;
        for (int k = 0; k < m; ++k)
            f += w.v[k] * x[k];
        rss += (y - f) * (y - f);
        yy += y * y;
    }
    setStatistics(rss, yy, inWindow, result);
}

// Appends to the curve, so fit empties it first. The curve window is not cut by the fit limits, so
// the curve may reach beyond the fitted range.
void LCFFit::makeCurve(const XafsSpectrum &s, const double *energy, bool table, const QVector<double> &c,
                       Spectrum &curve) const
{
    const int n = used.size();
    const int points = s.points.size();
    curve.points.reserve(points);
    for (int i = 0; i < points; ++i) {
        const double E = energy[i];
        if (table ? !inCurve[i] : !(curveStart <= E && E <= curveEnd))
            continue;
        double f = 0;
        for (int j = 0; j < n; ++j)
            f += (table ? preValues[i * n + j] : used[j].doubleNormalizedPreBase(E)) * c[j];
        curve.append(E, f);
    }
}

double LCFFit::residual(const XafsSpectrum &s, const Spectrum &curve) const
{
    const Spectrum &D = s.preBaseDoubleNormalized;
    const QPointF *d = D.points.constData();
    const int dPoints = D.points.size();
    double sum = 0;
    int count = 0;
    // The first and last points are left out; with fewer than three the loop does not run and the
    // result is NaN.
    for (int j = 1; j <= dPoints - 2; ++j) {
        const double E = D.effectiveX(j) - s.eCorr;
        if (!(fitStart <= E && E <= fitEnd))
            continue;
        const double dj = d[j].y();
        // A relative deviation cannot be formed at an ordinate of 0, so such a point counts as 1,
        // that is 100 %. A curve at 1.1 over an ordinate of 1 gives 0.01.
        double term = 1;
        if (dj != 0) {
            const double r = (curve.valueAt(E) - dj) / dj;
            term = r * r;
        }
        sum += term;
        ++count;
    }
    // Without a single term there is no residual to report.
    return count > 0 ? sum / count / s.points.size() : notANumber;
}

// All outputs are reset first, so the same result and curve can serve one sample after another.
// The two early returns leave failure null, and status alone tells why there are no coefficients.
void LCFFit::fit(const XafsSpectrum &s, Scratch &w, LCFResult &result, Spectrum &curve, const char *&failure) const
{
    failure = nullptr;
    curve.points.clear();
    curve.resetRange();
    result.rows.clear();
    result.coef.clear();
    result.amount.clear();
    result.Z = 0;
    if (s.points.isEmpty()) {
        result.status = LCFResult::NoPoints;
        return;
    }
    if (tooFewRows) {
        result.status = LCFResult::TooFewRows;
        return;
    }
    // Decided once and handed on, so that all steps take energies and reference values from the
    // same source.
    const bool table = tableFits(s);
    const double *energy = fitEnergies(s, w, table);
    // A fit without points, a singular system or a non-positive MLCF sum has no coefficients:
    // NaN says so, where the arithmetic would leave numbers that look like results.
    result.rFactor = notANumber;
    result.reducedChi2 = notANumber;
    const int inWindow = accumulate(s, w, energy, table);
    // Without a point in the window the right-hand side is all 0 and there is nothing to solve.
    if (inWindow == 0) {
        failure = "no sample point in the fit window";
        result.coef.fill(notANumber, used.size());
        result.amount.fill(notANumber, used.size());
    } else {
        failure = solve(s, w, table, result.coef, result.amount);
        if (statistics && !failure)
            statisticsOf(s, energy, table, inWindow, w, result);
    }
    result.status = failure ? LCFResult::NoResult : LCFResult::Fitted;
    // Also set when the fit has no result, so the NaN coefficients can still be matched to their
    // rows.
    result.rows = usedRows;
    // The fitted curve, from the references' preBaseDoubleNormalized for both fits; a fit
    // without result draws nothing. Residual: mean relative square deviation over the inner
    // points of D in the fit window, divided once more by the number of sample points. The
    // fitted spectrum made of the curve is never shifted and keeps the curve's points, so the
    // curve itself is read.
    if (!failure) {
        // The curve has to be complete before the residual, which reads its values.
        makeCurve(s, energy, table, result.coef, curve);
        result.Z = residual(s, curve);
    } else {
        result.Z = notANumber;
    }
}
