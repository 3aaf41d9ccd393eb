#include "analysis/LCFFit.h"

#include "app/Log.h"
#include "spectrum/MatrixUtil.h"
#include "spectrum/XafsSpectrum.h"


#include <algorithm>
#include <cmath>

namespace {
const double notANumber = std::nan("");
} // namespace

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
    std::fill(cells.begin(), cells.begin() + m * m, 0.0);
    std::fill(b.begin(), b.end(), 0.0);
}

LCFFit::LCFFit(bool mlcf, const LCFRefSnapshots &rows, double sE0, double eE0)
    : mlcf(mlcf)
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
    for (const LCFRefSnapshot &r : qAsConst(used)) {
        fitStart = std::max(fitStart, r.windowStart());
        fitEnd = std::min(fitEnd, r.windowEnd());
        curveStart = std::max(curveStart, r.windowStart());
        curveEnd = std::min(curveEnd, r.windowEnd());
    }
}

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
    const int first = mlcf ? 2 : 0;
    const int m = n + first;
    Scratch w;
    w.prepare(m);
    tableInWindow = 0;
    for (int i = 0; i < points; ++i) {
        if (!inFit[i])
            continue;
        ++tableInWindow;
        double *v = w.v.data();
        if (mlcf) {
            v[0] = 1;
            v[1] = energies[i];
            for (int j = 0; j < n; ++j)
                v[j + 2] = postValues[i * n + j];
        } else {
            for (int j = 0; j < n; ++j)
                v[j] = preValues[i * n + j];
        }
        for (int j = 0; j < m; ++j) {
            double *row = w.A[j];
            const double vj = v[j];
            for (int k = 0; k < m; ++k)
                row[k] += vj * v[k];
        }
    }
    tableDecomposed = m > 0 ? MatrixUtil().luDecompose(m, w.A.data(), w.L.data(), w.U.data(), w.perm.data()) : true;
    tableL = QVector<double>(w.cells.begin() + m * m, w.cells.begin() + 2 * m * m);
    tableU = QVector<double>(w.cells.begin() + 2 * m * m, w.cells.end());
    tablePerm = w.perm;
    hasTable = true;
}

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
    debugLine(QStringLiteral("%1 without result: %2").arg(QLatin1String(mlcf ? "MLCF" : "LCF"), QLatin1String(failure)));
}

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
    const int n = used.size();
    const LCFRefSnapshot *refs = used.constData();
    const bool table = tableFits(s);

    // Fitting energy of sample point i: its effective energy less the energy correction.
    const int points = s.points.size();
    const QPointF *p = s.points.constData();
    const double *energy;
    if (table) {
        energy = tableEnergies.constData();
    } else {
        w.energies.resize(points);
        double *e = w.energies.data();
        for (int i = 0; i < points; ++i)
            e[i] = s.effectiveX(i) - s.eCorr;
        energy = e;
    }

    const Spectrum &D = s.preBaseDoubleNormalized;
    const QPointF *d = D.points.constData();
    const int dPoints = D.points.size();

    const int first = mlcf ? 2 : 0; // solution index of the first reference coefficient
    const int m = n + first;
    w.prepare(m);
    double *v = w.v.data();
    int inWindow = 0;
    if (table) {
        // The normal matrix is the table's; only the right-hand side depends on the sample.
        inWindow = tableInWindow;
        for (int i = 0; i < points; ++i) {
            if (!inFit[i])
                continue;
            double target;
            if (mlcf) {
                v[0] = 1;
                v[1] = energy[i];
                for (int j = 0; j < n; ++j)
                    v[j + 2] = postValues[i * n + j];
                target = p[i].y();
            } else {
                for (int j = 0; j < n; ++j)
                    v[j] = preValues[i * n + j];
                target = i < dPoints ? d[i].y() : 0;
            }
            for (int j = 0; j < m; ++j)
                w.b[j] += v[j] * target;
        }
    } else {
        for (int i = 0; i < points; ++i) {
            const double E = energy[i];
            if (!(fitStart <= E && E <= fitEnd))
                continue;
            ++inWindow;
            double target;
            if (mlcf) {
                v[0] = 1;
                v[1] = E;
                for (int j = 0; j < n; ++j)
                    v[j + 2] = refs[j].doubleNormalizedPostBase(E);
                target = p[i].y();
            } else {
                for (int j = 0; j < n; ++j)
                    v[j] = refs[j].doubleNormalizedPreBase(E);
                target = i < dPoints ? d[i].y() : 0;
            }
            for (int j = 0; j < m; ++j) {
                double *row = w.A[j];
                const double vj = v[j];
                for (int k = 0; k < m; ++k)
                    row[k] += vj * v[k];
                w.b[j] += vj * target;
            }
        }
    }

    // A fit without points, a singular system or a non-positive MLCF sum has no coefficients:
    // NaN says so, where the arithmetic would leave numbers that look like results.
    if (inWindow == 0)
        failure = "no sample point in the fit window";
    QVector<double> &c = result.coef;
    QVector<double> &a = result.amount;
    c.fill(0, n);
    a.fill(0, n);
    if (!failure && m > 0) {
        // All three steps run whatever the previous one returned, as every solver of the
        // program does.
        const MatrixUtil mu;
        bool lu;
        if (table) {
            std::copy(tableL.begin(), tableL.end(), w.L[0]);
            std::copy(tableU.begin(), tableU.end(), w.U[0]);
            std::copy(tablePerm.begin(), tablePerm.end(), w.perm.begin());
            lu = tableDecomposed;
        } else {
            lu = mu.luDecompose(m, w.A.data(), w.L.data(), w.U.data(), w.perm.data());
        }
        const bool fwd = mu.forwardSubstitute(m, w.L.data(), w.b.constData(), w.y.data(), w.perm.constData());
        const bool back = mu.backSubstitute(m, w.U.data(), w.y.constData(), w.x.data(), w.perm.constData());
        const bool solved = lu && fwd && back;
        bool finite = true;
        for (int k = 0; k < n; ++k) {
            c[k] = w.x[w.perm[k + first]];
            finite = finite && std::isfinite(c[k]);
        }
        if (n > 0 && (!solved || !finite))
            failure = "singular system";
    }
    if (!failure) {
        if (mlcf) {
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
            const double jump = std::max(s.dMut, 0.0);
            for (int k = 0; k < n; ++k)
                a[k] = c[k] * jump;
        }
    } else {
        c.fill(notANumber);
        a.fill(notANumber);
    }

    result.status = failure ? LCFResult::NoResult : LCFResult::Fitted;
    result.rows = usedRows;

    // The fitted curve, from the references' preBaseDoubleNormalized for both fits; a fit
    // without result draws nothing.
    if (!failure) {
        curve.points.reserve(points);
        for (int i = 0; i < points; ++i) {
            const double E = energy[i];
            if (table ? !inCurve[i] : !(curveStart <= E && E <= curveEnd))
                continue;
            double f = 0;
            for (int j = 0; j < n; ++j)
                f += (table ? preValues[i * n + j] : refs[j].doubleNormalizedPreBase(E)) * c[j];
            curve.append(E, f);
        }
    }

    // Residual: mean relative square deviation over the inner points of D in the fit window,
    // divided once more by the number of sample points. The fitted spectrum made of the curve
    // is never shifted and keeps the curve's points, so the curve itself is read.
    double sum = 0;
    int count = 0;
    if (!failure && dPoints >= 3) {
        for (int j = 1; j <= dPoints - 2; ++j) {
            const double E = D.effectiveX(j) - s.eCorr;
            if (!(fitStart <= E && E <= fitEnd))
                continue;
            const double dj = d[j].y();
            double term = 1;
            if (dj != 0) {
                const double r = (curve.valueAt(E) - dj) / dj;
                term = r * r;
            }
            sum += term;
            ++count;
        }
    }
    // Without a single term there is no residual to report.
    result.Z = count > 0 ? sum / count / points : notANumber;
}
