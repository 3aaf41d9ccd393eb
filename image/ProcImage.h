#ifndef SORBENTINE_PROCIMAGE_H
#define SORBENTINE_PROCIMAGE_H

#include <QPoint>
#include <QVector>

class TiffData;

// An image of doubles for the registration panel: edge images, their binarised forms and the
// reference. min and max cover every value; an image that is 0 everywhere reports the smallest
// positive double as its maximum, the start value of the search.
class ProcImage
{
public:
    ProcImage(int w, int h);

    QVector<double> data; // w x h, row by row from the top
    int w;
    int h;
    double min;
    double max;

    double at(int x, int y) const { return data[y * w + x]; }
    double &at(int x, int y) { return data[y * w + x]; }
    bool sameSize(const ProcImage &o) const { return w == o.w && h == o.h; }
    void findMinMax();
};

// edge(x, y) = max(|Gx|, |Gy|) of the unweighted 3 x 3 difference operator on the image's
// shifted pixels over w x h; positions outside the stored image count as 0.
void detectEdges(const TiffData &source, ProcImage &edge);

// 1 where edge > th (strictly), else 0; min and max found.
void binarize(const ProcImage &edge, double th, ProcImage &binary);

// Normalised scalar product of the binary image laid over the reference at the shift (sx, sy):
// binary (x, y) meets reference (x + sx, y + sy), over the pixels where both exist;
// Σ g·h / √(Σ g² · Σ h²), 0 when the product under the root is not positive.
double matchScore(const ProcImage &reference, const ProcImage &binary, int sx, int sy);

// The hill climb over whole-pixel shifts from start: each step tries the eight neighbours in
// the order (1, 1), (1, 0), (1, −1), (0, −1), (−1, −1), (−1, 0), (−1, 1), (0, 1) and moves to
// the first one with the highest score strictly above best; it ends where no neighbour beats
// best. best is the score the climb has to beat at start (not recomputed there).
QPoint climbToBestShift(const ProcImage &reference, const ProcImage &binary, QPoint start, double best);

#endif
