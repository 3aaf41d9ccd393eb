#ifndef SORBENTINE_ANALYZED2DRES_H
#define SORBENTINE_ANALYZED2DRES_H

#include "analysis/AnalyzeCond.h"
#include "analysis/MapCells.h"
#include "widgets/ColorMapping.h"

#include <QFileInfo>
#include <QImage>
#include <QObject>
#include <QString>
#include <QVector>

#include <vector>

// One named result map over the region of one 2D run, written block by block, with its range
// and where it was reached, a processed copy made by the deglitch filters, display-scale
// settings, a false-colour image through the global colour bar, and the 16-bit and text
// exports. GUI thread only.
//
// The values are held one per bin where the bins do not overlap, else one per pixel (MapCells);
// every reader asks by pixel (valueAt), and a pixel that no bin covers reads 0, as it would in a
// map of one value per pixel.
//
// genImg fixes what the image shows (the values, the active range and the colour bar's handles
// at that moment) without making it: the image view renders the part it shows (renderPart,
// renderView), img() makes the whole picture when an export asks for it. Only when values
// change after genImg are their colours kept, one per cell, so that the image stays as genImg
// made it.
//
// NaN marks a bin without a result (a failed fit): it never enters the extremes, is coloured
// with the first table entry and is exported as 0.
class Analyzed2DRes : public QObject
{
    Q_OBJECT

public:
    explicit Analyzed2DRes(const QString &name);
    ~Analyzed2DRes() override;

    int number = 0;
    QString name;
    AnalyzeCond cond; // W and H give the image's size
    bool imgValid = false;
    QImage *image = nullptr;   // the whole picture over pixels, made by img() (owned)
    uchar *pixels = nullptr;   // owned display buffer of image
    double *data = nullptr;    // one value per cell of cellLayout() (owned); read with valueAt
    double dataMin = 1e300;
    double dataMax = -1e300;
    int minX = 0, minY = 0;    // block centre at which dataMin was written (Sorbentine only)
    int maxX = 0, maxY = 0;
    double scaleMin = 1e300;
    double scaleMax = -1e300;
    bool fixedScale = false;
    int imageFormat = 24;
    int valuesWritten = 0;     // values filled by the last 16-bit export
    double procMin = 0.0;
    double procMax = 1.0;
    double *proc = nullptr;    // processed copy, a value per cell (owned); made, all 0, when first needed
    double deglitchF = 2.0;    // times the mean second difference a block must exceed
    double deglitchR = 0.9;    // band ratio
    bool showProc = false;     // display and export proc instead of data

    void resetToRegion(const AnalyzeCond &ac);
    // What resetToRegion(ac) and a first genImg() allocate, and what the map holds now.
    qint64 bytesFor(const AnalyzeCond &ac) const;
    qint64 bytesHeld() const;
    // The value of pixel (x, y), of the processed copy when processed: NaN without the array or
    // outside the image, 0 where no bin of the region covers the pixel.
    double valueAt(int x, int y, bool processed = false) const;
    const MapCells &cellLayout() const { return cells; }
    // The image genImg fixed, over the image pixels of part (inside the image), in imageFormat;
    // a null image when none is valid.
    QImage renderPart(const QRect &part) const;
    // The image genImg fixed as a painter shows its view window (image pixels) stretched over
    // size pixels: each pixel takes the image pixel under its centre, pixels off the image are
    // transparent. A null image when none is valid.
    QImage renderView(const QRectF &view, const QSize &size) const;
    // The whole picture of renderPart, for the picture exports (made anew at each call).
    QImage picture() const { return renderPart(QRect(0, 0, cond.W, cond.H)); }
    void updateColorBar();
    // The range the colours span and the colour bar is labelled with: the fixed scale, the
    // processed values' or the values'.
    void activeRange(double &lo, double &hi) const;
    void copyFrom(const Analyzed2DRes *src);
    // Writes the text export whole or not at all; false (reported naming the file) when the
    // file cannot be written, the old file then being as it was.
    bool saveAsText(const QFileInfo &fi, bool comma, bool xyz);
    // The call as the main window's export makes it: asAnalyzed, a choice of its save dialog
    // that matters to the 16-bit export, leaves the text the same.
    bool saveAsText(const QFileInfo &fi, bool asAnalyzed, bool comma, bool xyz);

public slots:
    void clear();
    void setNo(int n) { number = n; }
    int no() { return number; }
    void setData(int ix, int iy, int xw, int yw, double t);
    void genImg();
    QImage *img();
    // W × H values (at least one per block when asAnalyzed); the caller frees it with delete[].
    quint16 *tiffDataForSave(bool fixedScale, double scaleMin, double scaleMax, bool asAnalyzed);
    void deglitch();
    void setDeglitchConds(double f, double r);
    void selectProcImg(bool f);
    void deglitch2(double limit);
    void copyProc2Data();
    void setFixedScale(bool f);
    void setScale(double min, double max);

private:
    void writeText(QIODevice &device, bool comma, bool xyz);
    void freeArrays();
    void freeImage();
    // The processed copy, made (all 0) for a map with data that has none yet.
    double *ensureProc();
    const double *shownValues() { return showProc ? ensureProc() : data; }
    bool inside(int x, int y) const { return x >= 0 && x < cond.W && y >= 0 && y < cond.H; }
    double dataAt(int x, int y) const { return valueAt(x, y); }
    // Writes t into every pixel of the block centred at (ix, iy) with half sizes |xw|, |yw|
    // that lies inside the image (a map without data keeps nothing).
    void writeBlock(int ix, int iy, int xw, int yw, double t);
    // Writes v as the value of the bin c is at, in values (data or proc).
    void fillBin(double *values, const AnalyzeCond &c, double v);
    // Before values (data or proc) change: an image genImg fixed over them keeps its colours.
    void keepImageBefore(const double *values);
    // Turns a map of one value per bin into one of a value per pixel; false (reported) when the
    // memory cannot be had, the map then being as it was.
    bool spreadToPixels();
    // Colours count pixels of row y, columns xs[0 .. count), as genImg fixed them.
    void colourPixels(int y, const int *xs, int count, uchar *out) const;

    MapCells cells;
    // What genImg fixed: the colour rule, the range and the array shown; while live the image
    // is coloured from the values, else from cellColours (and zeroColour where no bin is).
    bool liveImage = false;
    ColorMapping shownMapping;
    double shownLo = 0, shownHi = 1;
    bool shownProc = false;
    std::vector<uchar> cellColours;
    uchar zeroColour[3] = {0, 0, 0};
};

// True when the maps, reset to the region, fit in the memory available (what they hold now is
// let go first); else false after the failure line naming `what` and the sizes.
bool mapsFitInMemory(const QVector<Analyzed2DRes *> &maps, const AnalyzeCond &ac, const QString &what);

#endif
