#ifndef SORBENTINE_ANALYZED2DRES_H
#define SORBENTINE_ANALYZED2DRES_H

#include "analysis/AnalyzeCond.h"

#include <QFileInfo>
#include <QImage>
#include <QObject>
#include <QString>
#include <QVector>

// One named result map: a value per image pixel over the region of one 2D run, written block
// by block, with its range and where it was reached, a processed copy made by the deglitch
// filters, display-scale settings, a false-colour image through the global colour bar, and the
// 16-bit and text exports. GUI thread only.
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
    AnalyzeCond cond; // W and H give the size of the arrays
    bool imgValid = false;
    QImage *image = nullptr;   // owned, over pixels
    uchar *pixels = nullptr;   // owned display buffer
    double *data = nullptr;    // W × H values, index y × W + x (owned)
    double dataMin = 1e300;
    double dataMax = -1e300;
#if SORBENTINE_BUILD == 0
    int minX = 0, minY = 0;    // block centre at which dataMin was written
    int maxX = 0, maxY = 0;
#endif
    double scaleMin = 1e300;
    double scaleMax = -1e300;
    bool fixedScale = false;
    int imageFormat = 24;
    int valuesWritten = 0;     // values filled by the last 16-bit export
    double procMin = 0.0;
    double procMax = 1.0;
    double *proc = nullptr;    // processed copy, W × H (owned); made, all 0, when first needed
    double deglitchF = 2.0;    // times the mean second difference a block must exceed
    double deglitchR = 0.9;    // band ratio
    bool showProc = false;     // display and export proc instead of data

    void resetToRegion(const AnalyzeCond &ac);
    // What resetToRegion(ac) and a first genImg() allocate, and what the map holds now.
    qint64 bytesFor(const AnalyzeCond &ac) const;
    qint64 bytesHeld() const;
    void updateColorBar();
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
    QImage *img() { return image; }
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
    // The processed copy, made (all 0) for a map with data that has none yet.
    double *ensureProc();
    const double *shownValues() { return showProc ? ensureProc() : data; }
    bool inside(int x, int y) const { return x >= 0 && x < cond.W && y >= 0 && y < cond.H; }
    double dataAt(int x, int y) const;
    void activeRange(double &lo, double &hi) const;
};

// True when the maps, reset to the region, fit in the memory available (what they hold now is
// let go first); else false after the failure line naming `what` and the sizes.
bool mapsFitInMemory(const QVector<Analyzed2DRes *> &maps, const AnalyzeCond &ac, const QString &what);

#endif
