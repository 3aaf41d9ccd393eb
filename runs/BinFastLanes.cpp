// The flat normalisation of several bins at once, one per vector lane.
#include "runs/BinFastLanes.h"

#include "app/TextUtils.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// The four-lane helpers are inlined into the AVX2 function only (always_inline): no call passes
// a vector between code built for different instruction sets.
#pragma GCC diagnostic ignored "-Wpsabi"

#define LANES_INLINE inline __attribute__((always_inline))

namespace {

template<int W> struct Lanes;
template<> struct Lanes<2>
{
    using V = double __attribute__((vector_size(16)));
    using M = long long __attribute__((vector_size(16)));
};
template<> struct Lanes<4>
{
    using V = double __attribute__((vector_size(32)));
    using M = long long __attribute__((vector_size(32)));
};

template<int W> LANES_INLINE typename Lanes<W>::V load(const double *p)
{
    typename Lanes<W>::V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template<int W> LANES_INLINE void store(double *p, typename Lanes<W>::V v)
{
    std::memcpy(p, &v, sizeof v);
}

template<int W> LANES_INLINE typename Lanes<W>::V broadcast(double d)
{
    typename Lanes<W>::V v;
    for (int l = 0; l < W; ++l)
        v[l] = d;
    return v;
}

template<int W> LANES_INLINE typename Lanes<W>::M broadcastInt(long long i)
{
    typename Lanes<W>::M v;
    for (int l = 0; l < W; ++l)
        v[l] = i;
    return v;
}

// The lanes of a where m is set, else those of b.
template<int W>
LANES_INLINE typename Lanes<W>::V select(typename Lanes<W>::M m, typename Lanes<W>::V a, typename Lanes<W>::V b)
{
    using V = typename Lanes<W>::V;
    using M = typename Lanes<W>::M;
    return V((M(a) & m) | (M(b) & ~m));
}

template<int W> LANES_INLINE bool any(typename Lanes<W>::M m)
{
    long long set = m[0];
    for (int l = 1; l < W; ++l)
        set |= m[l];
    return set != 0;
}

// The lanes of a and b picked by constant indices, 0 … W − 1 those of a, W … 2W − 1 those of b
// (GCC's and Clang's builtins for it differ).
#if defined(__clang__)
#define LANES_SHUFFLE(a, b, M, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
#define LANES_SHUFFLE(a, b, M, ...) __builtin_shuffle(a, b, M {__VA_ARGS__})
#endif

// The values of lane l at W points in a row, from the W vectors of those points (a transpose:
// the values moved, not computed).
template<int W> LANES_INLINE void transpose(typename Lanes<W>::V *v);
template<> LANES_INLINE void transpose<2>(Lanes<2>::V *v)
{
    using M [[maybe_unused]] = Lanes<2>::M;
    const Lanes<2>::V a = v[0], b = v[1];
    v[0] = LANES_SHUFFLE(a, b, M, 0, 2);
    v[1] = LANES_SHUFFLE(a, b, M, 1, 3);
}
template<> LANES_INLINE void transpose<4>(Lanes<4>::V *v)
{
    using M [[maybe_unused]] = Lanes<4>::M;
    const Lanes<4>::V t0 = LANES_SHUFFLE(v[0], v[1], M, 0, 4, 2, 6);
    const Lanes<4>::V t1 = LANES_SHUFFLE(v[0], v[1], M, 1, 5, 3, 7);
    const Lanes<4>::V t2 = LANES_SHUFFLE(v[2], v[3], M, 0, 4, 2, 6);
    const Lanes<4>::V t3 = LANES_SHUFFLE(v[2], v[3], M, 1, 5, 3, 7);
    v[0] = LANES_SHUFFLE(t0, t2, M, 0, 1, 4, 5);
    v[1] = LANES_SHUFFLE(t1, t3, M, 0, 1, 4, 5);
    v[2] = LANES_SHUFFLE(t0, t2, M, 2, 3, 6, 7);
    v[3] = LANES_SHUFFLE(t1, t3, M, 2, 3, 6, 7);
}

} // namespace

// FlatNormalize's steps on W bins side by side, lane l the bin of lane l of the group: every
// value by the scalar normalisation's operation, in its order, lane by lane (the comments name
// the scalar step each loop follows).
struct FlatNormalizeLanes
{
    template<int W>
    static LANES_INLINE void normalize(const FlatNormalize &norm, BinFastLanes::Group &g, int count,
                                       FlatNormalize::Scratch *const *out, bool points, bool *taken)
    {
        using V = typename Lanes<W>::V;
        using M = typename Lanes<W>::M;
        const int n = norm.n;
        const double *e = norm.energies.constData();
        double *y = g.values.data();
        double *s = g.smoothed.data();
        double *own = g.own.data();
        double *preSy = g.preSy.data();
        double *preSxy = g.preSxy.data();
        double *pv = g.pre.data();
        double *qv = g.post.data();
        // The lanes past count repeat lane 0, so that they compute on ordinary values.
        for (int l = count; l < W; ++l)
            for (int i = 0; i < n; ++i)
                y[i * W + l] = y[i * W];

        // FlatNormalize::smoothAndSum: the running mean, the pre line's sums at every point and
        // the post line's from the group's guess.
        const int guess = g.postGuess;
        V guessSy = broadcast<W>(0.0), guessSxy = broadcast<W>(0.0);
        {
            V sum = broadcast<W>(0.0);
            int points = 0;
            for (int j = 0; j <= 2 && j < n; ++j) {
                sum += load<W>(y + j * W);
                ++points;
            }
            V sy = broadcast<W>(0.0), sxy = broadcast<W>(0.0);
            for (int i = 0; i < n; ++i) {
                const V yi = load<W>(y + i * W);
                store<W>(s + i * W, sum / broadcast<W>(double(points)));
                if (i - 2 >= 0) {
                    sum -= load<W>(y + (i - 2) * W);
                    --points;
                }
                if (i + 3 < n) {
                    sum += load<W>(y + (i + 3) * W);
                    ++points;
                }
                store<W>(preSy + i * W, sy);
                store<W>(preSxy + i * W, sxy);
                const V ey = broadcast<W>(e[i]) * yi;
                sy += yi;
                sxy += ey;
                if (i >= guess && i < n - 1) {
                    guessSy += yi;
                    guessSxy += ey;
                }
            }
            store<W>(preSy + n * W, sy);
            store<W>(preSxy + n * W, sxy);
        }

        // steepestRiseOf over the search window: the first of the steepest rises.
        M c = broadcastInt<W>(0);
        if (norm.search.search) {
            V best = broadcast<W>(0.0);
            for (int i = norm.search.from; i < norm.search.to; ++i) {
                const V rise = load<W>(s + (i + 1) * W) - load<W>(s + i * W);
                const M higher = rise > best;
                c = (broadcastInt<W>(i) & higher) | (c & ~higher);
                best = select<W>(higher, rise, best);
            }
        }

        // ownValue at every point but the last where it holds, else (and at the last) lerp.
        {
            const M sign = broadcastInt<W>(std::numeric_limits<long long>::min());
            const double *bound = norm.ownBound.data();
            const auto lerpAt = [&](int i, int l) {
                const int q = std::min(i, n - 2);
                own[i * W + l] = lerp(e[i], e[q], s[q * W + l], e[q + 1], s[(q + 1) * W + l]);
            };
            for (int i = 0; i + 1 < n; ++i) {
                const V y0 = load<W>(s + i * W);
                const V rise = load<W>(s + (i + 1) * W) - y0;
                const M below = V(M(rise) & ~sign) < broadcast<W>(bound[i]);
                store<W>(own + i * W, V(M(rise) & sign) + y0);
                if (any<W>(~below)) {
                    for (int l = 0; l < W; ++l)
                        if (!below[l])
                            lerpAt(i, l);
                }
            }
            for (int l = 0; l < W; ++l)
                lerpAt(n - 1, l);
        }

        // The straight lines of each bin from its sums (FlatNormalize::solveStraight); a bin
        // whose lines are fitted otherwise is left to the scalar steps.
        bool scalar[W] = {};
        FlatNormalize::StraightLines lines[W];
        V aSlope = broadcast<W>(0.0), aC0 = broadcast<W>(0.0), bSlope = broadcast<W>(0.0), bC0 = broadcast<W>(0.0);
        M preN = broadcastInt<W>(0), postFrom = broadcastInt<W>(n);
        int mostPre = 0, leastPost = n;
        for (int l = 0; l < count; ++l) {
            const int cl = int(c[l]);
            const FlatNormalize::Window &win = norm.windows[size_t(cl)];
            scalar[l] = !(norm.linear && win.bounds);
            if (scalar[l])
                continue;
            XafsSpectrum &x = out[l]->spectrum;
            x.pre = VictLine();
            x.post = VictLine();
            FlatNormalize::PassSums sums;
            sums.guess = guess;
            sums.guessSy = guessSy[l];
            sums.guessSxy = guessSxy[l];
            lines[l] = norm.solveStraight(x, cl, y + l, W, preSy[win.preTo * W + l], preSxy[win.preTo * W + l], sums);
            aSlope[l] = x.pre.slope;
            aC0[l] = x.pre.c0;
            bSlope[l] = x.post.slope;
            bC0[l] = x.post.c0;
            preN[l] = lines[l].preN;
            postFrom[l] = n - 1 - lines[l].postN;
            mostPre = std::max(mostPre, lines[l].preN);
            leastPost = std::min(leastPost, n - 1 - lines[l].postN);
            if (l == 0)
                g.postGuess = win.postFrom;
        }

        // The squares of the residuals of both lines over their windows, each in point order.
        V preSum = broadcast<W>(0.0), postSum = broadcast<W>(0.0);
        for (int i = 0; i < mostPre; ++i) {
            const V r = load<W>(y + i * W) - (aSlope * broadcast<W>(e[i]) + aC0);
            preSum = select<W>(broadcastInt<W>(i) < preN, preSum + r * r, preSum);
        }
        for (int i = leastPost; i < n - 1; ++i) {
            const V t = load<W>(y + i * W) - (bSlope * broadcast<W>(e[i]) + bC0);
            postSum = select<W>(broadcastInt<W>(i) >= postFrom, postSum + t * t, postSum);
        }
        bool lanesLeft = false;
        for (int l = 0; l < count; ++l) {
            if (scalar[l])
                continue;
            XafsSpectrum &x = out[l]->spectrum;
            norm.finishStraight(x, int(c[l]), lines[l], preSum[l], postSum[l]);
            taken[l] = !(x.pre.junctionActive || x.post.junctionActive);
            lanesLeft = lanesLeft || taken[l];
            aSlope[l] = x.pre.slope;
            aC0[l] = x.pre.c0;
            bSlope[l] = x.post.slope;
            bC0[l] = x.post.c0;
        }

        if (lanesLeft) {
            // The lines without junctions at every point (straight: c0 + slope · E).
            for (int i = 0; i < n; ++i) {
                const V E = broadcast<W>(e[i]);
                store<W>(pv + i * W, aC0 + aSlope * E);
                store<W>(qv + i * W, bC0 + bSlope * E);
            }

            // refineEdge: the steepest rise of the smoothed values across the midline.
            V best = broadcast<W>(0.0);
            M bestIndex = broadcastInt<W>(0);
            const V two = broadcast<W>(2.0);
            for (int i = 1; i <= n - 2; ++i) {
                const V mid = (load<W>(pv + i * W) + load<W>(qv + i * W)) / two;
                const V sPrev = load<W>(own + (i - 1) * W);
                const V sNext = load<W>(own + (i + 1) * W);
                const V rise = sNext - sPrev;
                const M better = (sPrev < mid) & (mid < sNext) & (rise > best);
                best = select<W>(better, rise, best);
                bestIndex = (broadcastInt<W>(i) & better) | (bestIndex & ~better);
            }

            // The double-normalised values over the normalised range, into each bin's own
            // array W points at a time.
            double *dl[W];
            for (int l = 0; l < W; ++l)
                dl[l] = out[l < count ? l : 0]->dnorm.data();
            const auto dnormAt = [&](int i) {
                const V lo = load<W>(pv + i * W);
                return (load<W>(y + i * W) - lo) / (load<W>(qv + i * W) - lo);
            };
            int i = norm.normalizedFrom;
            for (; i + W <= norm.normalizedTo; i += W) {
                V v[W];
                for (int j = 0; j < W; ++j)
                    v[j] = dnormAt(i + j);
                transpose<W>(v);
                for (int l = count - 1; l >= 0; --l)
                    if (!scalar[l] && taken[l])
                        store<W>(dl[l] + i, v[l]);
            }
            for (; i < norm.normalizedTo; ++i) {
                const V v = dnormAt(i);
                for (int l = 0; l < count; ++l)
                    if (!scalar[l] && taken[l])
                        dl[l][i] = v[l];
            }

            for (int l = 0; l < count; ++l) {
                if (scalar[l] || !taken[l])
                    continue;
                FlatNormalize::Scratch &w = *out[l];
                const int b = int(bestIndex[l]);
                w.edge = e[b];
                w.dMut = qv[b * W + l] - pv[b * W + l];
                const XafsSpectrum &x = w.spectrum;
                if (norm.cond.use && edgeRejected(norm.cond, w.edge, w.dMut, x.pre.rms, x.post.rms)) {
                    w.edge = norm.cond.E0;
                    w.dMut = 0;
                }
            }
        }

        // The points' values; the bins left to the scalar steps take them with the pass's
        // arrays and go on from there.
        for (int l = 0; l < count; ++l) {
            FlatNormalize::Scratch &w = *out[l];
            if (points || scalar[l]) {
                QPointF *p = w.spectrum.points.data();
                for (int i = 0; i < n; ++i)
                    p[i].setY(y[i * W + l]);
            }
            if (!scalar[l])
                continue;
            for (int i = 0; i < n; ++i) {
                w.values[size_t(i)] = y[i * W + l];
                w.smoothed[size_t(i)] = s[i * W + l];
            }
            for (int i = 0; i <= n; ++i) {
                w.preSy[size_t(i)] = preSy[i * W + l];
                w.preSxy[size_t(i)] = preSxy[i * W + l];
            }
            taken[l] = norm.normalizeSummed(w, FlatNormalize::PassSums());
        }
    }
};

namespace {

void normalize2(const FlatNormalize &norm, BinFastLanes::Group &g, int count, FlatNormalize::Scratch *const *out,
                bool points, bool *taken)
{
    FlatNormalizeLanes::normalize<2>(norm, g, count, out, points, taken);
}

__attribute__((target("avx2"))) void normalize4(const FlatNormalize &norm, BinFastLanes::Group &g, int count,
                                                FlatNormalize::Scratch *const *out, bool points, bool *taken)
{
    FlatNormalizeLanes::normalize<4>(norm, g, count, out, points, taken);
}

__attribute__((target("avx2"))) int tableLogs4(const double *v, int i, int n, const std::atomic<quint64> *table,
                                               int size, quint64 unknown, double *mu, int stride)
{
    // x + 2^52 rounds x to a whole number in the low bits of its mantissa (0 ≤ x < 2^52): x is
    // whole when taking 2^52 away again gives x back, and the low bits are then x itself.
    const __m256d magic = _mm256_set1_pd(4503599627370496.0);
    const __m256d one = _mm256_set1_pd(1.0), top = _mm256_set1_pd(double(size));
    for (; i + 4 <= n; i += 4) {
        const __m256d x = _mm256_loadu_pd(v + i);
        const __m256d t = _mm256_add_pd(x, magic);
        const __m256d whole = _mm256_cmp_pd(_mm256_sub_pd(t, magic), x, _CMP_EQ_OQ);
        const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(x, one, _CMP_GE_OQ), _mm256_cmp_pd(x, top, _CMP_LT_OQ));
        if (_mm256_movemask_pd(_mm256_and_pd(whole, inside)) != 15)
            break;
        const __m256i at = _mm256_sub_epi64(_mm256_castpd_si256(t), _mm256_castpd_si256(magic));
        // The entries by four loads of their own: quicker here than one gather.
        alignas(32) qint64 place[4];
        _mm256_store_si256(reinterpret_cast<__m256i *>(place), at);
        quint64 got[4];
        for (int l = 0; l < 4; ++l)
            got[l] = table[place[l]].load(std::memory_order_relaxed);
        if (got[0] == unknown || got[1] == unknown || got[2] == unknown || got[3] == unknown)
            break;
        for (int l = 0; l < 4; ++l)
            std::memcpy(mu + qptrdiff(i + l) * stride, &got[l], sizeof got[l]);
    }
    return i;
}

} // namespace

int BinFastLanes::tableLogs(const double *v, int from, int n, const std::atomic<quint64> *table, int size,
                            quint64 unknown, double *mu, int stride)
{
    return widest() == 4 ? tableLogs4(v, from, n, table, size, unknown, mu, stride) : from;
}

int BinFastLanes::widest()
{
    static const int lanes = __builtin_cpu_supports("avx2") ? 4 : 2;
    return lanes;
}

void BinFastLanes::prepare(const FlatNormalize &norm, Group &g, int width)
{
    g.width = width == 4 && widest() == 4 ? 4 : 2;
    const size_t n = size_t(norm.points());
    g.values.assign(n * g.width, 0.0);
    g.smoothed.assign(n * g.width, 0.0);
    g.own.assign(n * g.width, 0.0);
    g.preSy.assign((n + 1) * g.width, 0.0);
    g.preSxy.assign((n + 1) * g.width, 0.0);
    g.pre.assign(n * g.width, 0.0);
    g.post.assign(n * g.width, 0.0);
    g.postGuess = -1;
}

void BinFastLanes::normalize(const FlatNormalize &norm, Group &g, int count, FlatNormalize::Scratch *const *out,
                             bool points, bool *taken)
{
    count = std::clamp(count, 0, g.width);
    if (count == 0)
        return;
    if (g.width == 4)
        normalize4(norm, g, count, out, points, taken);
    else
        normalize2(norm, g, count, out, points, taken);
}
