// The fast path of a 2D LCF bin: flat spectrum, flat normalisation, flat fit.
#include "mainwindow/BinFastPath.h"

#include "mainwindow/BinAbsorption.h"

#include <cmath>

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
}

void BinFastPath::absorption(const BinSpectrumSource &source, const BinSums &sums, int k, double *mu) const
{
    const int n = sums.images;
    const double darkSum = sums.dark[size_t(k)];
    const double N = binPixelCount(bx, by);
    if (!source.fluo && !source.totalI0) {
        // binAbsorption in transmission, the quotients I0 / I1 two at a time.
        using namespace FlatLanes;
        const double *i1 = sums.i1.data() + size_t(k) * n;
        const double *i0 = source.useI0 ? sums.i0.data() + size_t(k) * n : nullptr;
        const Pair dark = {darkSum, darkSum};
        const Pair bare = {N, N};
        int i = 0;
        for (; i + 2 <= n; i += 2) {
            const Pair I1 = load(i1 + i) - dark;
            const Pair I0 = i0 ? load(i0 + i) - dark : bare;
            const Pair q = I0 / I1;
            const Pair product = I0 * I1;
            mu[i] = product[0] > 0 ? std::log(q[0]) : 1.0;
            mu[i + 1] = product[1] > 0 ? std::log(q[1]) : 1.0;
        }
        for (; i < n; ++i)
            mu[i] = binAbsorption(source, sums, k, i, darkSum, N);
    } else {
        for (int i = 0; i < n; ++i)
            mu[i] = binAbsorption(source, sums, k, i, darkSum, N);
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
    LCFFit::FlatSample s;
    s.points = norm.points();
    s.raw = w.norm.pointData();
    s.dnorm = w.norm.dnorm.data();
    s.dMut = w.norm.dMut;
    lcf.fitFlat(fitPlan, s, fw, result, failure);
    return true;
}
