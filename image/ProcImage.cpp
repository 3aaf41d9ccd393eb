/*
 * Turns an image into an edge map, reduces that to 0 and 1, and searches for the whole-pixel shift
 * at which it best matches a reference. detectEdges and binarize write into images their caller
 * has already sized, and both finish by refreshing min and max, which direct writes to data leave
 * stale. climbToBestShift calls matchScore for each candidate shift and changes neither image.
 */
#include "image/ProcImage.h"

#include "image/TiffData.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
constexpr double largestDouble = 1.7976931348623157e308;
constexpr double smallestPositiveDouble = 2.2250738585072014e-308;

// Entries with the same index in both tables form one step. Their order settles ties, because a
// later neighbour must score strictly higher to replace an earlier one.
constexpr int neighbourDx[8] = {1, 1, 1, 0, -1, -1, -1, 0};
constexpr int neighbourDy[8] = {1, 0, -1, -1, -1, 0, 1, 1};
} // namespace

ProcImage::ProcImage(int w, int h)
    : data(qMax(0, w) * qMax(0, h), 0.0)
    , w(qMax(0, w))
    , h(qMax(0, h))
    , min(largestDouble)
    , max(smallestPositiveDouble)
{
}

void ProcImage::findMinMax()
{
    // Starting afresh drops the extremes of earlier contents; an empty image keeps these start
    // values.
    min = largestDouble;
    max = smallestPositiveDouble;
    for (double v : qAsConst(data)) {
        if (v < min)
            min = v;
        if (v > max)
            max = v;
    }
}

void detectEdges(const TiffData &source, ProcImage &edge)
{
    const int W = edge.w;
    const int H = edge.h;
    if (W == 0 || H == 0) {
        edge.findMinMax();
        return;
    }
    // The shifted pixels once, with a border one pixel wide: every neighbour is then a plain
    // read. A shifted image has stored pixels under the border too.
    const int P = W + 2;
    std::vector<double> v(size_t(P) * size_t(H + 2), 0.0);
    for (int y = -1; y <= H; ++y) {
        // Points at column 0 inside the border, so row[-1] and row[W] are valid; y = -1 lands on
        // the buffer's first row.
        double *row = v.data() + size_t(y + 1) * P + 1;
        for (int x = -1; x <= W; ++x)
            row[x] = source.pixelValue(x, y);
    }
    for (int y = 0; y < H; ++y) {
        const double *up = v.data() + size_t(y) * P + 1;
        const double *mid = up + P;
        const double *down = mid + P;
        double *out = edge.data.data() + size_t(y) * W;
        for (int x = 0; x < W; ++x) {
            // A vertical step from 0 to 10 gives gx = 30 and gy = 0, so 30 is stored.
            const double gx = (up[x + 1] + mid[x + 1] + down[x + 1]) - (up[x - 1] + mid[x - 1] + down[x - 1]);
            const double gy = (down[x - 1] + down[x] + down[x + 1]) - (up[x - 1] + up[x] + up[x + 1]);
            out[x] = std::max(std::fabs(gx), std::fabs(gy));
        }
    }
    edge.findMinMax();
}

void binarize(const ProcImage &edge, double th, ProcImage &binary)
{
    // Pixels are paired by index, not by position, so both images need the same width for the
    // result to line up.
    const int n = std::min(edge.data.size(), binary.data.size());
    const double *in = edge.data.constData();
    double *out = binary.data.data();
    for (int i = 0; i < n; ++i)
        out[i] = in[i] > th ? 1.0 : 0.0;
    binary.findMinMax();
}

double matchScore(const ProcImage &reference, const ProcImage &binary, int sx, int sy)
{
    // Binary columns x with 0 <= x < binary.w and 0 <= x + sx < reference.w, rows alike.
    const qint64 x0 = std::max<qint64>(0, -qint64(sx));
    // With widths 8 (binary) and 10 (reference), sx = 5 gives columns 0 to 4, and sx = -3 gives 3
    // to 7. Without overlap the loops do not run and the score is 0.
    const qint64 x1 = std::min<qint64>(binary.w, qint64(reference.w) - sx);
    const qint64 y0 = std::max<qint64>(0, -qint64(sy));
    const qint64 y1 = std::min<qint64>(binary.h, qint64(reference.h) - sy);
    double gh = 0;
    double gg = 0;
    double hh = 0;
    for (qint64 y = y0; y < y1; ++y) {
        const double *b = binary.data.constData() + y * binary.w;
        const double *r = reference.data.constData() + (y + sy) * reference.w + sx;
        for (qint64 x = x0; x < x1; ++x) {
            const double g = r[x];
            const double h = b[x];
            gh += g * h;
            gg += g * g;
            hh += h * h;
        }
    }
    const double product = gg * hh;
    return product > 0 ? gh / std::sqrt(product) : 0.0;
}

QPoint climbToBestShift(const ProcImage &reference, const ProcImage &binary, QPoint start, double best)
{
    QPoint at = start;
    for (;;) {
        int chosen = -1;
        for (int i = 0; i < 8; ++i) {
            // All eight are scored from the same position; at moves only after the loop.
            const double s = matchScore(reference, binary, at.x() + neighbourDx[i], at.y() + neighbourDy[i]);
            if (s > best) {
                best = s;
                chosen = i;
            }
        }
        // best grows strictly with every move, so the climb ends.
        if (chosen < 0)
            return at;
        at += QPoint(neighbourDx[chosen], neighbourDy[chosen]);
    }
}
