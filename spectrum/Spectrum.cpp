#include "spectrum/Spectrum.h"

#include "app/TextUtils.h"

#include <algorithm>

void Spectrum::resetRange()
{
    minX = 1e300;
    minY = 1e300;
    maxX = -1e300;
    maxY = -1e300;
    minYIndex = noMinYIndex;
    maxYIndex = noMaxYIndex;
}

void Spectrum::resetMembers()
{
    use = true;
    resetRange();
    shifted = false;
    shift = 0;
}

namespace {

// Interpolation over the first n points with values v(i): linear between the neighbours of E,
// linear extrapolation through the two end points beyond either end. Energies are the
// effective ones, xᵢ − shift.
template<typename Value>
double interpolate(const QPointF *p, int n, double shift, const Value &v, double E)
{
    if (n == 0)
        return 0;
    if (n == 1)
        return v(0);
    if (E <= p[0].x() - shift)
        return lerp(E, p[0].x() - shift, v(0), p[1].x() - shift, v(1));
    if (E >= p[n - 1].x() - shift)
        return lerp(E, p[n - 2].x() - shift, v(n - 2), p[n - 1].x() - shift, v(n - 1));
    int lo = 0;
    int hi = n - 1;
    while (lo < hi - 1) {
        const int mid = (lo + hi) / 2;
        if (E < p[mid].x() - shift)
            hi = mid;
        else
            lo = mid;
    }
    return lerp(E, p[lo].x() - shift, v(lo), p[hi].x() - shift, v(hi));
}

} // namespace

double Spectrum::valueAt(double E) const
{
    const QPointF *p = points.constData();
    const auto y = [p](int i) { return p[i].y(); };
    // x − 0 is x exactly, so one path serves the shifted and the unshifted spectrum.
    return interpolate(p, points.size(), shifted ? shift : 0.0, y, E);
}

double Spectrum::smoothedValueAt(double E) const
{
    // After the points changed and before smoothing again the two lists may differ in length;
    // the lookup then keeps to the points that have a smoothed value, so it never reads past
    // either list.
    const int n = std::min(points.size(), smoothed.size());
    const double *s = smoothed.constData();
    const auto v = [s](int i) { return s[i]; };
    return interpolate(points.constData(), n, shifted ? shift : 0.0, v, E);
}

void Spectrum::smooth(int k)
{
    smoothed.clear();
    const int n = points.size();
    if (n == 0)
        return;
    smoothed.resize(n);
    runningMean(points.constData(), n, k, smoothed.data());
}

void Spectrum::runningMean(const QPointF *p, int n, int k, double *out)
{
    k = std::max(k, 0);
    // One running sum over the window [i − k, i + k], clipped at both ends.
    double sum = 0;
    int count = 0;
    for (int j = 0; j <= k && j < n; ++j) {
        sum += p[j].y();
        ++count;
    }
    for (int i = 0; i < n; ++i) {
        out[i] = sum / count;
        if (i - k >= 0) {
            sum -= p[i - k].y();
            --count;
        }
        if (i + k + 1 < n) {
            sum += p[i + k + 1].y();
            ++count;
        }
    }
}
