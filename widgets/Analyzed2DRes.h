#ifndef SORBENTINE_ANALYZED2DRES_H
#define SORBENTINE_ANALYZED2DRES_H

#include "analysis/MapData.h"
#include "widgets/ColorMapping.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

class QPainter;

// One named result map: the values of MapData (region, values by pixel and by bin, extremes,
// processed copy, deglitch filters, exports) with display-scale settings and a false-colour
// picture through the global colour bar. GUI thread only.
//
// genImg fixes what the image shows (the values, the active range and the colour bar's handles
// at that moment) without making it: the image view renders the part it shows (renderPart,
// renderView), img() makes the whole picture when an export asks for it. Only when values
// change after genImg are their colours kept, one per cell, so that the image stays as genImg
// made it.
//
// NaN marks a bin without a result (a failed fit): it is coloured with the first table entry.
//
// A map of classes (the cluster map) is painted in a discrete table instead (setClassColours):
// the value i, 0 <= i < the table's size, in entry i; any other value, −1 and NaN included, in
// leftOutColour; pixels outside the bins black. Its image is RGB whatever the colour bar.
class Analyzed2DRes : public QObject, public MapData
{
    Q_OBJECT

public:
    explicit Analyzed2DRes(const QString &name);
    ~Analyzed2DRes() override;

    bool imgValid = false;
    QImage *image = nullptr;   // the whole picture over pixels, made by img() (owned)
    uchar *pixels = nullptr;   // owned display buffer of image
    double scaleMin = 1e300;
    double scaleMax = -1e300;
    bool fixedScale = false;
    int imageFormat = 24;
    // What the values are, for the colour bar's scale ("fraction of refA"); the name when empty.
    QString quantity;
    QString shownQuantity() const { return quantity.isEmpty() ? name : quantity; }

    void resetToRegion(const AnalyzeCond &ac) override;
    // What the map holds now, its picture included.
    qint64 bytesHeld() const override;
    // The image genImg fixed, over the image pixels of part (inside the image), in imageFormat;
    // a null image when none is valid.
    QImage renderPart(const QRect &part) const;
    // The image genImg fixed as a painter shows its view window (image pixels) stretched over
    // size pixels: each pixel takes the image pixel under its centre, pixels off the image are
    // transparent. A null image when none is valid.
    QImage renderView(const QRectF &view, const QSize &size) const;
    // The whole picture of renderPart, for the picture exports (made anew at each call).
    QImage picture() const { return renderPart(QRect(0, 0, cond.W, cond.H)); }
    // The colour bar takes the map's range, quantity and, for a map of classes, its bands.
    void updateColorBar();
    // The range the colours span and the colour bar is labelled with: the fixed scale, the
    // processed values' or the values'.
    void activeRange(double &lo, double &hi) const;
    // The range of the colour bar's scale in the view: activeRange, or for a map of classes half
    // a step below the first number to half a step above the last, so that each band has its
    // number at its middle.
    void barRange(double &lo, double &hi) const;
    void copyFrom(const Analyzed2DRes *src);
    // The discrete table of a map of classes (see above); an empty table paints through the
    // colour bar again. Takes effect at the next genImg.
    void setClassColours(const QVector<QColor> &table);
    const QVector<QColor> &classColours() const { return classTable; }
    static QColor leftOutColour() { return QColor(96, 96, 96); }
    // What each entry of the discrete table stands for, in the legend of the view that shows the
    // map; an entry without a text (or past the list) is left out of it.
    QStringList classNames;
    // The number a map of classes shows for entry 0 of its table, on the colour bar's scale and
    // in the value under the pointer (1: the clusters count from 1).
    int classNumberFrom = 0;
    // A legend in the painter's top left corner: one swatch and text a line, texts[i] beside
    // colours[i] and the texts past the colours beside leftOutColour; empty texts are left out.
    static void drawLegend(QPainter *p, const QVector<QColor> &colours, const QStringList &texts);

public slots:
    void clear() override;
    void setNo(int n) { MapData::setNo(n); }
    int no() { return MapData::no(); }
    void setData(int ix, int iy, int xw, int yw, double t) { MapData::setData(ix, iy, xw, yw, t); }
    void genImg();
    QImage *img();
    // W × H values (at least one per block when asAnalyzed); the caller frees it with delete[].
    quint16 *tiffDataForSave(bool fixedScale, double scaleMin, double scaleMax, bool asAnalyzed)
    {
        return MapData::tiffDataForSave(fixedScale, scaleMin, scaleMax, asAnalyzed);
    }
    void deglitch() override;
    void setDeglitchConds(double f, double r) { MapData::setDeglitchConds(f, r); }
    void selectProcImg(bool f);
    void deglitch2(double limit) override;
    void copyProc2Data() { MapData::copyProc2Data(); }
    void setFixedScale(bool f);
    void setScale(double min, double max);

protected:
    // Before values (data or proc) change: an image genImg fixed over them keeps its colours.
    void valuesChanging(const double *values) override;
    qint64 keptBytesPerCell() const override;
    void spreadKept(const MapCells &pixelCells) override;

private:
    void freeImage();
    // The colour of one value as genImg fixed it, written at out; returns the position after it.
    uchar *colourOfValue(double v, uchar *out) const;
    // Colours count pixels of row y, columns xs[0 .. count), as genImg fixed them.
    void colourPixels(int y, const int *xs, int count, uchar *out) const;

    // What genImg fixed: the colour rule, the range and the array shown; while live the image
    // is coloured from the values, else from cellColours (and zeroColour where no bin is).
    bool liveImage = false;
    ColorMapping shownMapping;
    double shownLo = 0, shownHi = 1;
    bool shownProc = false;
    std::vector<uchar> cellColours;
    uchar zeroColour[3] = {0, 0, 0};
    QVector<QColor> classTable;
};

#endif
