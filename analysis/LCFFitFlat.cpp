// The LCF and MLCF fit of a sample given as flat per-point arrays on the table's energies: the
// steps of LCFFit::fit on its table path, with the fitted curve kept as values only and read
// back at the sample's own energies without a search.
#include "analysis/LCFFit.h"

#include "app/TextUtils.h"

#include <algorithm>
#include <cmath>

bool LCFFit::tableMatches(const QVector<double> &energies) const
{
    if (!hasTable || energies.size() != tableEnergies.size())
        return false;
    for (int i = 0; i < energies.size(); ++i) {
        if (!(energies[i] == tableEnergies[i]))
            return false;
    }
    // The curve's points follow one another: the energies rise.
    int inside = 0;
    for (char c : inCurve)
        inside += c ? 1 : 0;
    return inside == curveCount;
}

void LCFFit::fitFlat(const FlatSample &s, Scratch &w, LCFResult &result, const char *&failure) const
{
    static const double notANumber = std::nan("");
    failure = nullptr;
    result.coef.clear();
    result.amount.clear();
    result.Z = 0;
    if (s.points == 0) {
        result.rows.clear();
        result.status = LCFResult::NoPoints;
        return;
    }
    if (tooFewRows) {
        result.rows.clear();
        result.status = LCFResult::TooFewRows;
        return;
    }
    const int points = s.points;
    const double *energy = tableEnergies.constData();

    // accumulate() on the table: only the right-hand side depends on the sample, b_k += v_k · t
    // over the points in order, with v the design row (MLCF: 1, E, the post-base values; LCF:
    // the pre-base values) and t the target. Each b_k is summed on its own, in the same order.
    const int m = order();
    const int n = used.size();
    w.prepare(m);
    double *b = w.b.data();
    const char *in = inFit.constData();
    const auto sumOver = [&](const auto &v, const auto &t) {
        double sum = 0.0; // prepare() cleared b
        for (int i = 0; i < points; ++i) {
            if (in[i])
                sum += v(i) * t(i);
        }
        return sum;
    };
    if (mlcf) {
        const auto t = [&s](int i) { return s.raw[i].y(); };
        b[0] = sumOver([](int) { return 1.0; }, t);
        b[1] = sumOver([energy](int i) { return energy[i]; }, t);
        for (int j = 0; j < n; ++j)
            b[j + 2] = sumOver([this, n, j](int i) { return postValues[i * n + j]; }, t);
    } else {
        const double *d = s.dnorm;
        const auto t = [d](int i) { return d[i]; };
        for (int j = 0; j < n; ++j)
            b[j] = sumOver([this, n, j](int i) { return preValues[i * n + j]; }, t);
    }
    if (tableInWindow == 0) {
        failure = "no sample point in the fit window";
        result.coef.fill(notANumber, used.size());
        result.amount.fill(notANumber, used.size());
    } else {
        failure = solve(s.dMut, w, true, result.coef, result.amount);
    }
    result.status = failure ? LCFResult::NoResult : LCFResult::Fitted;
    // Copied into the result's own list: sharing usedRows would have every pool thread count
    // references on the same list.
    result.rows.resize(usedRows.size());
    std::copy(usedRows.cbegin(), usedRows.cend(), result.rows.begin());
    if (failure) {
        result.Z = notANumber;
        return;
    }

    // makeCurve(): the curve at the points curveFirst … curveFirst + curveCount − 1.
    const QVector<double> &c = result.coef;
    w.curve.resize(curveCount);
    double *f = w.curve.data();
    for (int q = 0; q < curveCount; ++q) {
        const int i = curveFirst + q;
        double v = 0;
        for (int j = 0; j < n; ++j)
            v += preValues[i * n + j] * c[j];
        f[q] = v;
    }
    // Spectrum::valueAt of that curve at the energy E of its point q: beyond either end and at
    // the ends the end segments, inside the segment that starts at the point.
    const int cn = curveCount;
    const double *ce = energy + curveFirst;
    const auto curveAt = [cn, ce, f](int q, double E) {
        if (cn == 0)
            return 0.0;
        if (cn == 1)
            return f[0];
        if (E <= ce[0])
            return lerp(E, ce[0], f[0], ce[1], f[1]);
        if (E >= ce[cn - 1])
            return lerp(E, ce[cn - 2], f[cn - 2], ce[cn - 1], f[cn - 1]);
        return lerp(E, ce[q], f[q], ce[q + 1], f[q + 1]);
    };

    // residual()
    double sum = 0;
    int count = 0;
    for (int j = 1; j <= points - 2; ++j) {
        const double E = energy[j];
        if (!(fitStart <= E && E <= fitEnd))
            continue;
        const double dj = s.dnorm[j];
        double term = 1;
        if (dj != 0) {
            const double r = (curveAt(j - curveFirst, E) - dj) / dj;
            term = r * r;
        }
        sum += term;
        ++count;
    }
    result.Z = count > 0 ? sum / count / points : notANumber;
}
