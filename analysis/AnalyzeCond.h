#ifndef SORBENTINE_ANALYZECOND_H
#define SORBENTINE_ANALYZECOND_H

#include <QMetaType>
#include <QRectF>
#include <QString>

// The region of an image that a per-pixel pass works on, walked bin by bin. A bin is a
// (2·bx + 1) × (2·by + 1) rectangle around its centre (cx, cy); the centre moves by dx along
// a row and by dy from row to row. Only the centre is tested against x1 and y1, so the last
// bin of a row may reach past the region (and the image) by up to bx pixels.
//
//   AnalyzeCond ac;  ac.init(...);
//   do { handle(ac.cx, ac.cy); } while (ac.next());
struct AnalyzeCond
{
    int W = 0;  // image (and map) width, pixels
    int H = 0;  // image (and map) height, pixels
    int bx = 0; // half bin width
    int by = 0; // half bin height
    int x0 = 0; // left edge of the region
    int x1 = 0; // centres stay below it
    int dx = 1;
    int y0 = 0; // top edge of the region
    int y1 = 0; // rows stay below it
    int dy = 1;
    int cx = 0; // current bin centre
    int cy = 0;
    bool newRow = true; // the current bin is the first of its row

    AnalyzeCond() = default;
    ~AnalyzeCond() = default;

    void reset();
    // A step of 0 or less means one bin width: bins adjacent, not overlapping. A step of 0
    // taken as given would never leave the current bin.
    void init(int W, int H, int bx, int by, const QRectF &area, int dx, int dy);
    void begin();
    bool next();
    // Writes v into every pixel of the current bin that lies inside a W × H row-major map.
    void fillBlock(double *map, double v) const;
};

Q_DECLARE_METATYPE(AnalyzeCond)

// Bounds for a bin and a region as a user, a script or a file gives them, applied where they are
// read: a half bin size is its magnitude, at most the image's size (no bound but the int range
// while no image fixes it); a region edge lies at most one bin (2·half + 1) outside an image of
// the given size. Walks over such a region stay within a few image sizes and none of their
// sums can overflow.
int boundedHalfSize(qint64 v, int size);
// The half size typed in a field, read as QString::toInt reads it (0 when no number).
int boundedHalfSize(const QString &typed, int size);
double boundedEdge(double v, int size, int half);
// The area unchanged when its edges are within bounds, else with each edge moved to its bound.
QRectF boundedArea(const QRectF &area, int W, int H, int bx, int by);

#endif
