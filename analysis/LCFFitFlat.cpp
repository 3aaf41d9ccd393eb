// The LCF and MLCF fit of a sample given as flat per-point arrays on the table's energies: the
// steps of LCFFit::fit on its table path, with the fitted curve kept as values only and read
// back at the sample's own energies without a search.
#include "analysis/LCFFit.h"

#include "app/TextUtils.h"
#include "spectrum/FlatNormalize.h"

#include <algorithm>
#include <cmath>

namespace {

// b[k0 + q] = Σ v(i, k0 + q) · t(i) for q < K (at most 4) over the points i in [from, to) with
// in[i] set, each sum from 0 in point order: K sums go through the points together, each in a
// variable of its own.
template<int K, class V, class T>
void sumBlock(int from, int to, const char *in, int k0, const V &v, const T &t, double *b)
{
    static_assert(K >= 1 && K <= 4, "one to four sums");
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (int i = from; i < to; ++i) {
        if (!in[i])
            continue;
        const double ti = t(i);
        s0 += v(i, k0) * ti;
        if constexpr (K > 1)
            s1 += v(i, k0 + 1) * ti;
        if constexpr (K > 2)
            s2 += v(i, k0 + 2) * ti;
        if constexpr (K > 3)
            s3 += v(i, k0 + 3) * ti;
    }
    b[k0] = s0;
    if constexpr (K > 1)
        b[k0 + 1] = s1;
    if constexpr (K > 2)
        b[k0 + 2] = s2;
    if constexpr (K > 3)
        b[k0 + 3] = s3;
}

// The m sums b[k] = Σ v(i, k) · t(i) over the points in [from, to) with in[i] set, four at a
// time.
template<class V, class T>
void sumProducts(int from, int to, const char *in, int m, const V &v, const T &t, double *b)
{
    int k = 0;
    for (; k + 4 <= m; k += 4)
        sumBlock<4>(from, to, in, k, v, t, b);
    if (m - k == 3)
        sumBlock<3>(from, to, in, k, v, t, b);
    else if (m - k == 2)
        sumBlock<2>(from, to, in, k, v, t, b);
    else if (m - k == 1)
        sumBlock<1>(from, to, in, k, v, t, b);
}

} // namespace

void LCFFit::flatStatistics(const FlatPlan &plan, const FlatSample &s, const double *curve, Scratch &w,
                            LCFResult &result) const
{
    const int n = used.size();
    const double *x = w.solution.constData();
    const char *in = inFit.constData();
    double rss = 0, yy = 0;
    if (!mlcf && plan.fitFrom >= curveFirst && plan.fitTo <= curveFirst + curveCount) {
        // LCF: the fit at a point of the window is the fitted curve's value there, built
        // already in curve (the same sum in the same order).
        const double *f = curve - curveFirst;
        for (int i = plan.fitFrom; i < plan.fitTo; ++i) {
            if (!in[i])
                continue;
            const double y = s.dnorm[i], r = y - f[i];
            rss += r * r;
            yy += y * y;
        }
    } else if (!mlcf) {
        const double *pre = preValues.constData();
        for (int i = plan.fitFrom; i < plan.fitTo; ++i) {
            if (!in[i])
                continue;
            double f = 0;
            for (int k = 0; k < n; ++k)
                f += pre[qptrdiff(i) * n + k] * x[k];
            const double y = s.dnorm[i], r = y - f;
            rss += r * r;
            yy += y * y;
        }
    } else {
        // MLCF: c₀ + c₁·E + Σ c_k · (the post-base values).
        const double *post = postValues.constData();
        const double *energy = tableEnergies.constData();
        for (int i = plan.fitFrom; i < plan.fitTo; ++i) {
            if (!in[i])
                continue;
            double f = x[0] + x[1] * energy[i];
            const double *v = post + qptrdiff(i) * n;
            for (int k = 0; k < n; ++k)
                f += v[k] * x[k + 2];
            const double y = s.raw[i].y(), r = y - f;
            rss += r * r;
            yy += y * y;
        }
    }
    setStatistics(rss, yy, tableInWindow, result);
}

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

LCFFit::FlatPlan LCFFit::flatPlan() const
{
    FlatPlan plan;
    const int points = tableEnergies.size();
    plan.ownBound = FlatNormalize::ownValueBounds(tableEnergies.constData(), points);
    plan.fitFrom = points;
    for (int i = 0; i < points; ++i) {
        if (!inFit[i])
            continue;
        plan.fitFrom = std::min(plan.fitFrom, i);
        plan.fitTo = i + 1;
        if (i >= 1 && i <= points - 2)
            ++plan.innerInFit;
    }
    plan.fitTo = std::max(plan.fitTo, plan.fitFrom);
    plan.windowWhole = true;
    for (int i = plan.fitFrom; i < plan.fitTo; ++i)
        plan.windowWhole = plan.windowWhole && inFit[i];
    return plan;
}

bool LCFFit::flatBegin(const FlatSample &s, LCFResult &result, const char *&failure) const
{
    static const double notANumber = std::nan("");
    failure = nullptr;
    result.coef.clear();
    result.amount.clear();
    result.Z = 0;
    result.rFactor = notANumber;
    result.reducedChi2 = notANumber;
    if (s.points == 0) {
        result.rows.clear();
        result.status = LCFResult::NoPoints;
        return false;
    }
    if (tooFewRows) {
        result.rows.clear();
        result.status = LCFResult::TooFewRows;
        return false;
    }
    return true;
}

void LCFFit::flatSums(const FlatPlan &plan, const FlatSample &s, Scratch &w) const
{
    const double *energy = tableEnergies.constData();

    // accumulate() on the table: only the right-hand side depends on the sample, b_k += v_k · t
    // over the points in order, with v the design row (MLCF: 1, E, the post-base values; LCF:
    // the pre-base values) and t the target. Each b_k is summed on its own, in the same order;
    // a few of them go through the points together.
    const int m = order();
    const int n = used.size();
    w.prepare(m);
    double *b = w.b.data();
    const char *in = inFit.constData();
    if (mlcf) {
        const auto t = [&s](int i) { return s.raw[i].y(); };
        const double *post = postValues.constData();
        const auto v = [energy, post, n](int i, int k) {
            return k == 0 ? 1.0 : k == 1 ? energy[i] : post[i * n + k - 2];
        };
        sumProducts(plan.fitFrom, plan.fitTo, in, m, v, t, b);
    } else {
        const double *d = s.dnorm;
        const double *pre = preValues.constData();
        const auto t = [d](int i) { return d[i]; };
        const auto v = [pre, n](int i, int k) { return pre[i * n + k]; };
        int k = 0;
        if (plan.windowWhole) {
            // Two sums in the lanes of one register, each lane its own sum in point order.
            using namespace FlatLanes;
            for (; k + 2 <= m; k += 2) {
                Pair sum = {0.0, 0.0};
                for (int i = plan.fitFrom; i < plan.fitTo; ++i) {
                    const Pair ti = {d[i], d[i]};
                    sum += load(pre + qptrdiff(i) * n + k) * ti;
                }
                b[k] = sum[0];
                b[k + 1] = sum[1];
            }
        }
        if (k < m)
            sumProducts(plan.fitFrom, plan.fitTo, in, m - k, [&v, k](int i, int j) { return v(i, k + j); }, t, b + k);
    }
}

bool LCFFit::flatSolve(const FlatPlan &plan, const FlatSample &s, Scratch &w, double *f, LCFResult &result,
                       const char *&failure) const
{
    static const double notANumber = std::nan("");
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
        return false;
    }

    // makeCurve(): the curve at the points curveFirst … curveFirst + curveCount − 1.
    // Two references, the common case, with the coefficients held.
    const int n = used.size();
    const double *c = result.coef.constData();
    const double *pre = preValues.constData() + qptrdiff(curveFirst) * n;
    if (n == 2) {
        const double c0 = c[0], c1 = c[1];
        // Two points at a time, the same operations lane by lane.
        using namespace FlatLanes;
        const Pair zero = {0.0, 0.0}, C0 = {c0, c0}, C1 = {c1, c1};
        int q0 = 0;
        for (; q0 + 2 <= curveCount; q0 += 2) {
            const Pair a = load(pre + 2 * q0), b = load(pre + 2 * q0 + 2);
            // The lanes gathered by element (the same in every compiler's vector extension):
            // the first reference's values of the two points, then the second's.
            const Pair first = {a[0], b[0]};
            const Pair second = {a[1], b[1]};
            store(f + q0, (zero + first * C0) + second * C1);
        }
        for (int q = q0; q < curveCount; ++q) {
            double v = 0;
            v += pre[2 * q] * c0;
            v += pre[2 * q + 1] * c1;
            f[q] = v;
        }
    } else {
        for (int q = 0; q < curveCount; ++q) {
            double v = 0;
            for (int j = 0; j < n; ++j)
                v += pre[q * n + j] * c[j];
            f[q] = v;
        }
    }
    if (statistics)
        flatStatistics(plan, s, f, w, result);
    return true;
}

namespace {

// Spectrum::valueAt of the fitted curve f (at the cn points from the table's energies ce) at
// the energy E of its point q: beyond either end and at the ends the end segments, inside the
// segment that starts at the point. At the point's own energy (q inside the curve but not its
// last point) that is (f[q + 1] − f[q]) / (E[q + 1] − E[q]) · 0 + f[q], read without the
// division where that is exact (FlatNormalize::ownValue).
__attribute__((noinline)) double curveAt(int cn, const double *ce, const double *f, const double *bound, int q,
                                         double E)
{
    if (cn == 0)
        return 0.0;
    if (cn == 1)
        return f[0];
    double own;
    if (q >= 0 && q < cn - 1 && FlatNormalize::ownValue(f[q], f[q + 1], bound[q], own))
        return own;
    if (E <= ce[0])
        return lerp(E, ce[0], f[0], ce[1], f[1]);
    if (E >= ce[cn - 1])
        return lerp(E, ce[cn - 2], f[cn - 2], ce[cn - 1], f[cn - 1]);
    return lerp(E, ce[q], f[q], ce[q + 1], f[q + 1]);
}

// The residual's terms of the points k, k + 1 of a window whose every point lies inside the
// curve, none its last: each from the curve at its own point, ((curve − D) / D)², 1 where D
// is 0 (the same operations lane by lane).
inline FlatLanes::Pair innerTerms(int cn, const double *ce, const double *f, const double *bound, int qFrom,
                                  const double *energy, int from, const double *d, int k)
{
    using namespace FlatLanes;
    const Pair one = {1.0, 1.0};
    const Pair zero = {0.0, 0.0};
    Pair value;
    if (!FlatNormalize::ownValues(f + qFrom + k, bound + qFrom + k, value))
        value = Pair {curveAt(cn, ce, f, bound, qFrom + k, energy[from + k]),
                      curveAt(cn, ce, f, bound, qFrom + k + 1, energy[from + k + 1])};
    const Pair dj = load(d + k);
    const Pair r = (value - dj) / dj;
    return select(dj != zero, r * r, one);
}

// The right-hand sides of C samples (their dnorm values d[j]) against two references' table
// values pre, over the points [from, to): both sums of a sample in the lanes of one register,
// in point order, the samples' chains side by side in registers of their own.
template<int C> void sumsTogether(const double *pre, const double *const *d, int from, int to, FlatLanes::Pair *sum)
{
    using namespace FlatLanes;
    Pair s[C];
#pragma GCC unroll 4
    for (int j = 0; j < C; ++j)
        s[j] = Pair {0.0, 0.0};
    for (int i = from; i < to; ++i) {
        const Pair p = load(pre + qptrdiff(i) * 2);
#pragma GCC unroll 4
        for (int j = 0; j < C; ++j) {
            const Pair ti = {d[j][i], d[j][i]};
            s[j] += p * ti;
        }
    }
    for (int j = 0; j < C; ++j)
        sum[j] = s[j];
}

// The residual's sums of C samples over their pairs of inner terms k < 2 · (terms / 2), each
// in point order (innerTerms), the samples' chains side by side; d[j] the sample's dnorm
// values from the first term's point.
template<int C>
void residualsTogether(int cn, const double *ce, const double *const *f, const double *bound, int qFrom,
                       const double *energy, int from, const double *const *d, int terms, double *z)
{
    double s[C];
#pragma GCC unroll 4
    for (int j = 0; j < C; ++j)
        s[j] = 0;
    for (int k = 0; k + 2 <= terms; k += 2) {
#pragma GCC unroll 4
        for (int j = 0; j < C; ++j) {
            const FlatLanes::Pair t = innerTerms(cn, ce, f[j], bound, qFrom, energy, from, d[j], k);
            s[j] += t[0];
            s[j] += t[1];
        }
    }
    for (int j = 0; j < C; ++j)
        z[j] = s[j];
}

} // namespace

bool LCFFit::flatInnerResidual(const FlatPlan &plan, int points) const
{
    const int from = std::max(plan.fitFrom, 1);
    const int count = std::max(std::min(plan.fitTo, points - 1) - from, 0);
    const int qFrom = from - curveFirst;
    return plan.windowWhole && count > 0 && qFrom >= 0 && qFrom + count < curveCount;
}

void LCFFit::flatResidual(const FlatPlan &plan, const FlatSample &s, const double *f, Scratch &w,
                          LCFResult &result) const
{
    static const double notANumber = std::nan("");
    const int points = s.points;
    const double *energy = tableEnergies.constData();
    const char *in = inFit.constData();
    const int cn = curveCount;
    const double *ce = energy + curveFirst;
    const double *bound = plan.ownBound.data() + curveFirst;

    // residual(): the terms ((curve − D) / D)², 1 where D is 0, over the inner points of the fit
    // window (two at a time, the same operations lane by lane), summed in point order.
    const int from = std::max(plan.fitFrom, 1);
    const int count = std::max(std::min(plan.fitTo, points - 1) - from, 0);
    const double *d = s.dnorm + from;
    const int qFrom = from - curveFirst;
    if (flatInnerResidual(plan, points)) {
        // Every point of the terms in the fit window and inside the curve, none its last:
        // each term from the curve at its own point as soon as it is read, summed in point
        // order.
        double sum = 0;
        int k = 0;
        for (; k + 2 <= count; k += 2) {
            const FlatLanes::Pair t = innerTerms(cn, ce, f, bound, qFrom, energy, from, d, k);
            sum += t[0];
            sum += t[1];
        }
        for (; k < count; ++k) {
            const double dj = d[k];
            const double r = (curveAt(cn, ce, f, bound, qFrom + k, energy[from + k]) - dj) / dj;
            sum += dj != 0 ? r * r : 1.0;
        }
        result.Z = plan.innerInFit > 0 ? sum / plan.innerInFit / points : notANumber;
        return;
    }
    w.terms.resize(count);
    double *term = w.terms.data();
    for (int k = 0; k < count; ++k) {
        const int j = from + k;
        const int q = j - curveFirst;
        // Two points inside the curve, neither its last, at once where that reading holds.
        FlatLanes::Pair two;
        if (k + 2 <= count && in[j] && in[j + 1] && q >= 0 && q + 2 < cn
            && FlatNormalize::ownValues(f + q, bound + q, two)) {
            FlatLanes::store(term + k, two);
            ++k;
            continue;
        }
        term[k] = in[j] ? curveAt(cn, ce, f, bound, q, energy[j]) : 0.0;
    }
    {
        using namespace FlatLanes;
        const Pair one = {1.0, 1.0};
        const Pair zero = {0.0, 0.0};
        int k = 0;
        for (; k + 2 <= count; k += 2) {
            const Pair dj = load(d + k);
            const Pair r = (load(term + k) - dj) / dj;
            store(term + k, select(dj != zero, r * r, one));
        }
        for (; k < count; ++k) {
            const double dj = d[k];
            const double r = (term[k] - dj) / dj;
            term[k] = dj != 0 ? r * r : 1.0;
        }
    }
    double sum = 0;
    for (int k = 0; k < count; ++k) {
        if (in[from + k])
            sum += term[k];
    }
    result.Z = plan.innerInFit > 0 ? sum / plan.innerInFit / points : notANumber;
}

void LCFFit::fitFlat(const FlatPlan &plan, const FlatSample &s, Scratch &w, LCFResult &result,
                     const char *&failure) const
{
    if (!flatBegin(s, result, failure))
        return;
    flatSums(plan, s, w);
    w.curve.resize(curveCount);
    if (!flatSolve(plan, s, w, w.curve.data(), result, failure))
        return;
    flatResidual(plan, s, w.curve.constData(), w, result);
}

void LCFFit::fitFlat(const FlatPlan &plan, const FlatSample *s, int count, Scratch &w, LCFResult *result,
                     const char **failure) const
{
    // Together where the sums of the common fit (LCF of two references over a whole window,
    // the residual's points inside the curve) are; else one by one.
    count = std::clamp(count, 0, 4);
    bool together = count > 1 && !tooFewRows && !mlcf && used.size() == 2 && order() == 2 && plan.windowWhole;
    for (int j = 0; j < count; ++j)
        together = together && s[j].points == s[0].points;
    together = together && flatInnerResidual(plan, s[0].points);
    if (!together) {
        for (int j = 0; j < count; ++j)
            fitFlat(plan, s[j], w, result[j], failure[j]);
        return;
    }
    bool going[4] = {};
    for (int j = 0; j < count; ++j)
        going[j] = flatBegin(s[j], result[j], failure[j]);

    // The right-hand side of each sample, as flatSums sums it.
    using namespace FlatLanes;
    Pair sum[4] = {};
    const double *pre = preValues.constData();
    const double *d[4];
    for (int j = 0; j < 4; ++j)
        d[j] = s[j < count ? j : 0].dnorm;
    if (count == 2)
        sumsTogether<2>(pre, d, plan.fitFrom, plan.fitTo, sum);
    else if (count == 3)
        sumsTogether<3>(pre, d, plan.fitFrom, plan.fitTo, sum);
    else
        sumsTogether<4>(pre, d, plan.fitFrom, plan.fitTo, sum);
    w.groupCurves.resize(size_t(4) * std::max(curveCount, 1));
    double *f[4];
    for (int j = 0; j < count; ++j) {
        f[j] = w.groupCurves.data() + size_t(j) * std::max(curveCount, 1);
        if (!going[j])
            continue;
        w.prepare(2);
        w.b[0] = sum[j][0];
        w.b[1] = sum[j][1];
        going[j] = flatSolve(plan, s[j], w, f[j], result[j], failure[j]);
    }

    // The residual of each sample, as flatResidual sums it, the samples' chains side by side.
    static const double notANumber = std::nan("");
    const int points = s[0].points;
    const double *energy = tableEnergies.constData();
    const int cn = curveCount;
    const double *ce = energy + curveFirst;
    const double *bound = plan.ownBound.data() + curveFirst;
    const int from = std::max(plan.fitFrom, 1);
    const int terms = std::max(std::min(plan.fitTo, points - 1) - from, 0);
    const int qFrom = from - curveFirst;
    // A sample without result sums its stale curve beside the others, for nothing.
    const double *df[4];
    for (int j = 0; j < count; ++j)
        df[j] = s[j].dnorm + from;
    double z[4] = {};
    if (count == 2)
        residualsTogether<2>(cn, ce, f, bound, qFrom, energy, from, df, terms, z);
    else if (count == 3)
        residualsTogether<3>(cn, ce, f, bound, qFrom, energy, from, df, terms, z);
    else
        residualsTogether<4>(cn, ce, f, bound, qFrom, energy, from, df, terms, z);
    const int k = terms - terms % 2;
    for (int j = 0; j < count; ++j) {
        if (!going[j])
            continue;
        const double *dj = s[j].dnorm + from;
        for (int q = k; q < terms; ++q) {
            const double r = (curveAt(cn, ce, f[j], bound, qFrom + q, energy[from + q]) - dj[q]) / dj[q];
            z[j] += dj[q] != 0 ? r * r : 1.0;
        }
        result[j].Z = plan.innerInFit > 0 ? z[j] / plan.innerInFit / points : notANumber;
    }
}
