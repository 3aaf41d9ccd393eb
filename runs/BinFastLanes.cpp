// The flat normalisation's first pass on several bins at once, one per vector lane.
#include "runs/BinFastLanes.h"

#include <algorithm>

// The four-lane helpers are inlined into the AVX2 function only (always_inline): no call passes
// a vector between code built for different instruction sets.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

template<int W> struct Lanes;
template<> struct Lanes<2>
{
    using V = double __attribute__((vector_size(16)));
};
template<> struct Lanes<4>
{
    using V = double __attribute__((vector_size(32)));
};

// Value i of each lane's bin.
template<int W> inline __attribute__((always_inline)) typename Lanes<W>::V gather(const double *const *y, int i)
{
    typename Lanes<W>::V v;
    for (int l = 0; l < W; ++l)
        v[l] = y[l][i];
    return v;
}

template<int W> inline __attribute__((always_inline)) typename Lanes<W>::V broadcast(double d)
{
    typename Lanes<W>::V v;
    for (int l = 0; l < W; ++l)
        v[l] = d;
    return v;
}

// The pass of FlatNormalize::smoothAndSum on W bins, lane l the bin of w[l] (the lanes past
// count repeat bin 0 and store nothing): every value by the scalar pass's operation, in its
// order, lane by lane.
template<int W>
inline __attribute__((always_inline)) void lanePass(const double *e, int n, FlatNormalize::Scratch *const *w, int count,
                                                    int guess, FlatNormalize::PassSums *out)
{
    using V = typename Lanes<W>::V;
    const double *y[W];
    QPointF *p[W];
    double *s[W], *preSy[W], *preSxy[W];
    for (int l = 0; l < W; ++l) {
        FlatNormalize::Scratch &x = *w[l < count ? l : 0];
        y[l] = x.values.data();
        p[l] = x.spectrum.points.data();
        s[l] = x.smoothed.data();
        preSy[l] = x.preSy.data();
        preSxy[l] = x.preSxy.data();
    }
    V sum = broadcast<W>(0.0);
    int points = 0;
    for (int j = 0; j <= 2 && j < n; ++j) {
        sum += gather<W>(y, j);
        ++points;
    }
    V sy = broadcast<W>(0.0), sxy = broadcast<W>(0.0), guessSy = broadcast<W>(0.0), guessSxy = broadcast<W>(0.0);
    for (int i = 0; i < n; ++i) {
        const V yi = gather<W>(y, i);
        const V mean = sum / broadcast<W>(double(points));
        for (int l = 0; l < count; ++l) {
            p[l][i].setY(yi[l]);
            s[l][i] = mean[l];
            preSy[l][i] = sy[l];
            preSxy[l][i] = sxy[l];
        }
        if (i - 2 >= 0) {
            sum -= gather<W>(y, i - 2);
            --points;
        }
        if (i + 3 < n) {
            sum += gather<W>(y, i + 3);
            ++points;
        }
        const V ey = broadcast<W>(e[i]) * yi;
        sy += yi;
        sxy += ey;
        if (i >= guess && i < n - 1) {
            guessSy += yi;
            guessSxy += ey;
        }
    }
    for (int l = 0; l < count; ++l) {
        preSy[l][n] = sy[l];
        preSxy[l][n] = sxy[l];
        out[l].guess = guess;
        out[l].guessSy = guessSy[l];
        out[l].guessSxy = guessSxy[l];
    }
}

void pass2(const double *e, int n, FlatNormalize::Scratch *const *w, int count, int guess, FlatNormalize::PassSums *out)
{
    lanePass<2>(e, n, w, count, guess, out);
}

__attribute__((target("avx2"))) void pass4(const double *e, int n, FlatNormalize::Scratch *const *w, int count,
                                           int guess, FlatNormalize::PassSums *out)
{
    lanePass<4>(e, n, w, count, guess, out);
}

} // namespace

int BinFastLanes::widest()
{
    static const int lanes = __builtin_cpu_supports("avx2") ? 4 : 2;
    return lanes;
}

void BinFastLanes::smoothAndSum(const FlatNormalize &norm, FlatNormalize::Scratch *const *w, int count, int width,
                                int guess, FlatNormalize::PassSums *out)
{
    count = std::clamp(count, 0, std::max(width, 1));
    if (count == 0)
        return;
    if (width == 4 && widest() == 4) {
        pass4(norm.energyData(), norm.points(), w, count, guess, out);
    } else if (width == 2 || width == 4) {
        // Four lanes without AVX2: two passes of two.
        pass2(norm.energyData(), norm.points(), w, std::min(count, 2), guess, out);
        if (count > 2)
            pass2(norm.energyData(), norm.points(), w + 2, count - 2, guess, out + 2);
    } else {
        for (int l = 0; l < count; ++l) {
            w[l]->postGuess = guess;
            norm.smoothAndSum(*w[l], out[l]);
        }
    }
}
