// The fast path of a 2D LCF bin: flat spectrum, flat normalisation, flat fit.
#include "runs/BinFastPath.h"

#include "runs/BinAbsorption.h"
#include "runs/BinFastLanes.h"

#include <algorithm>

#include <cmath>
#include <cstring>

BinFastPath::BinFastPath(const BinSpectrumSource &source, const QVector<double> &energies, int bx, int by,
                         const BinFastPathSettings &settings, const LCFFit &fit)
    : bx(bx)
    , by(by)
{
    norm = FlatNormalize(energies, settings.linear, settings.cond);
    ok = settings.available && norm.usable() && fit.tableMatches(energies);
    if (!ok)
        return;
    // The fit reads the double-normalised values in its window only.
    fitPlan = fit.flatPlan();
    norm.setNormalizedRange(fitPlan.fitFrom, fitPlan.fitTo);
    if (source.useI0 && !source.totalI0)
        plan = planI0(source);
    if (!source.fluo && !source.totalI0 && !source.useI0) {
        logs = std::make_shared<Logs>();
        logs->bits.reset(new std::atomic<quint64>[Logs::size]);
        for (int v = 0; v < Logs::size; ++v)
            logs->bits[v].store(Logs::unknown, std::memory_order_relaxed);
        logs->N = binPixelCount(bx, by);
    }
}

void BinFastPath::absorption(const BinSpectrumSource &source, const BinSums &sums, int k, double *mu, int stride) const
{
    const int n = sums.images;
    const double darkSum = sums.dark[size_t(k)];
    const double N = binPixelCount(bx, by);
    if (!source.fluo && !source.totalI0) {
        // binAbsorption in transmission, the differences from the dark two at a time.
        using namespace FlatLanes;
        const double *i1 = sums.i1.data() + size_t(k) * n;
        const double *i0 = source.useI0 ? sums.i0.data() + size_t(k) * n : nullptr;
        if (!i0 && darkSum == 0 && logs && logs->N == N) {
            // N / (v − dark) and its logarithm as below, the logarithm of a whole sum taken
            // from the table (the same call on the same quotient, made once).
            std::atomic<quint64> *table = logs->bits.get();
            const bool wide = BinFastLanes::widest() == 4;
            for (int i = 0; i < n; ++i) {
                // Groups of four known whole sums at once; the value they stop at alone.
                if (wide) {
                    i = BinFastLanes::tableLogs(i1, i, n, table, Logs::size, Logs::unknown, mu, stride);
                    if (i == n)
                        break;
                }
                const double v = i1[i];
                if (v >= 1 && v < Logs::size && v == double(int(v))) {
                    const int at = int(v);
                    quint64 b = table[at].load(std::memory_order_relaxed);
                    if (b == Logs::unknown) {
                        const double m = absorptionOf(N, v, false);
                        std::memcpy(&b, &m, sizeof b);
                        table[at].store(b, std::memory_order_relaxed);
                    }
                    std::memcpy(mu + qptrdiff(i) * stride, &b, sizeof b);
                } else {
                    mu[qptrdiff(i) * stride] = absorptionOf(N, v - darkSum, false);
                }
            }
            return;
        }
        const Pair dark = {darkSum, darkSum};
        const Pair bare = {N, N};
        int i = 0;
        for (; i + 2 <= n; i += 2) {
            const Pair I1 = load(i1 + i) - dark;
            const Pair I0 = i0 ? load(i0 + i) - dark : bare;
            mu[qptrdiff(i) * stride] = absorptionOf(I0[0], I1[0], false);
            mu[qptrdiff(i + 1) * stride] = absorptionOf(I0[1], I1[1], false);
        }
        for (; i < n; ++i)
            mu[qptrdiff(i) * stride] = binAbsorption(source, sums, k, i, darkSum, N);
    } else {
        for (int i = 0; i < n; ++i)
            mu[qptrdiff(i) * stride] = binAbsorption(source, sums, k, i, darkSum, N);
    }
}

bool BinFastPath::fit(const BinSpectrumSource &source, const LCFFit &lcf, const BinSums &sums, int k, int x, int y,
                      double shift, Scratch &w, LCFFit::Scratch &fw, LCFResult &result, const char *&failure) const
{
    // A shifted bin is fitted off the table; a bin outside the image has no points.
    if (!ok || shift != 0 || x < 0 || x >= source.imgW || y < 0 || y >= source.imgH || sums.images != norm.points())
        return false;
    if (!w.prepared) {
        norm.prepare(w.norm);
        w.prepared = true;
    }
    absorption(source, sums, k, w.norm.valueData());
    if (!norm.normalize(w.norm))
        return false;
    return fitNormalized(lcf, w.norm, fw, result, failure);
}

LCFFit::FlatSample BinFastPath::sampleOf(const FlatNormalize::Scratch &nw) const
{
    LCFFit::FlatSample s;
    s.points = norm.points();
    s.raw = nw.pointData();
    s.dnorm = nw.dnorm.data();
    s.dMut = nw.dMut;
    return s;
}

bool BinFastPath::fitNormalized(const LCFFit &lcf, FlatNormalize::Scratch &nw, LCFFit::Scratch &fw, LCFResult &result,
                                const char *&failure) const
{
    lcf.fitFlat(fitPlan, sampleOf(nw), fw, result, failure);
    return true;
}

bool BinFastPath::fit(const BinSpectrumSource &source, const LCFFit &lcf, const BinSums &sums, int k, int x, int y,
                      double shift, qint64 gathering, int lanes, Scratch &w, LCFFit::Scratch &fw, LCFResult &result,
                      const char *&failure) const
{
    const int width = lanes > 0 ? std::min(lanes, BinFastLanes::widest()) : BinFastLanes::widest();
    if (gathering < 0 || width < 2)
        return fit(source, lcf, sums, k, x, y, shift, w, fw, result, failure);
    if (!ok || shift != 0 || x < 0 || x >= source.imgW || y < 0 || y >= source.imgH || sums.images != norm.points())
        return false;
    if (w.laneGathering != gathering || k < w.laneFirst || k >= w.laneFirst + w.laneCount) {
        // This bin and the next ones of the gathering, one per lane; a bin among them that
        // the fast path declines never reads its lane.
        if (w.group.width != width) {
            BinFastLanes::prepare(norm, w.group, width);
            w.lanes.resize(size_t(w.group.width));
            for (FlatNormalize::Scratch &lane : w.lanes)
                norm.prepare(lane);
        }
        const int count = std::max(1, std::min(w.group.width, sums.count - k));
        FlatNormalize::Scratch *lane[4];
        for (int l = 0; l < count; ++l) {
            lane[l] = &w.lanes[size_t(l)];
            absorption(source, sums, k + l, w.group.valueData(l), w.group.width);
        }
        // The MLCF fit reads the values at the points.
        BinFastLanes::normalize(norm, w.group, count, lane, lcf.isMLCF(), w.laneTaken);
        // The bins taken fitted together.
        LCFFit::FlatSample samples[4];
        LCFResult *results[4];
        int fitted = 0;
        for (int l = 0; l < count; ++l) {
            if (w.laneTaken[l]) {
                samples[fitted] = sampleOf(*lane[l]);
                results[fitted] = &w.laneResults[l];
                ++fitted;
            }
        }
        if (fitted == count) {
            lcf.fitFlat(fitPlan, samples, count, fw, w.laneResults, w.laneFailures);
        } else {
            for (int j = 0; j < fitted; ++j)
                lcf.fitFlat(fitPlan, samples[j], fw, *results[j], w.laneFailures[results[j] - w.laneResults]);
        }
        w.laneGathering = gathering;
        w.laneFirst = k;
        w.laneCount = count;
    }
    const size_t l = size_t(k - w.laneFirst);
    if (!w.laneTaken[l])
        return false;
    // Swapped, not copied: the lane's lists go on to the caller unshared, the caller's come
    // back to be written in place; the request is the caller's.
    const quint64 request = result.request;
    std::swap(result, w.laneResults[l]);
    result.request = request;
    failure = w.laneFailures[l];
    return true;
}
