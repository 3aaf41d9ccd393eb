// The fast path of a 2D LCF bin: flat spectrum, flat normalisation, flat fit.
#include "mainwindow/BinFastPath.h"

#include "mainwindow/BinAbsorption.h"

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

bool BinFastPath::fit(const BinSpectrumSource &source, const LCFFit &lcf, const BinSums &sums, int k, int x, int y,
                      double shift, Scratch &w, LCFFit::Scratch &fw, LCFResult &result, const char *&failure) const
{
    // A shifted bin is fitted off the table; a bin outside the image has no points.
    if (!ok || shift != 0 || x < 0 || x >= source.imgW || y < 0 || y >= source.imgH)
        return false;
    if (!w.prepared) {
        norm.prepare(w.norm);
        w.prepared = true;
    }
    const int n = norm.points();
    const double darkSum = sums.dark[size_t(k)];
    const double N = binPixelCount(bx, by);
    for (int i = 0; i < n; ++i)
        w.norm.setValue(i, binAbsorption(source, sums, k, i, darkSum, N));
    if (!norm.normalize(w.norm))
        return false;
    LCFFit::FlatSample s;
    s.points = n;
    s.raw = w.norm.pointData();
    s.dnorm = w.norm.dnorm.data();
    s.dMut = w.norm.dMut;
    lcf.fitFlat(fitPlan, s, fw, result, failure);
    return true;
}
