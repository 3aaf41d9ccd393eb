#ifndef SORBENTINE_MAPDATA_H
#define SORBENTINE_MAPDATA_H

#include "analysis/AnalyzeCond.h"
#include "analysis/MapCells.h"

#include <QFileInfo>
#include <QString>
#include <QVector>

class QIODevice;

// The values of one named result map over the region of one 2D run, written block by block,
// with their range and where it was reached, a processed copy made by the deglitch filters,
// and the 16-bit and text exports. The result map (widgets/Analyzed2DRes) adds its picture.
//
// The values are held one per bin where the bins do not overlap, else one per pixel (MapCells);
// every reader asks by pixel (valueAt), and a pixel that no bin covers reads 0, as it would in a
// map of one value per pixel.
//
// NaN marks a bin without a result (a failed fit): it never enters the extremes and is
// exported as 0.
class MapData
{
public:
    explicit MapData(const QString &name);
    virtual ~MapData();
    MapData(const MapData &) = delete;
    MapData &operator=(const MapData &) = delete;

    int number = 0;
    QString name;
    AnalyzeCond cond; // W and H give the map's size
    double *data = nullptr;    // one value per cell of cellLayout() (owned); read with valueAt
    double dataMin = 1e300;
    double dataMax = -1e300;
    int minX = 0, minY = 0;    // block centre at which dataMin was written (Sorbentine only)
    int maxX = 0, maxY = 0;
    int valuesWritten = 0;     // values filled by the last 16-bit export
    double procMin = 0.0;
    double procMax = 1.0;
    double *proc = nullptr;    // processed copy, a value per cell (owned); made, all 0, when first needed
    double deglitchF = 2.0;    // times the mean second difference a block must exceed
    double deglitchR = 0.9;    // band ratio
    bool showProc = false;     // display and export proc instead of data

    // Back to the default region without values; the name, the number, showProc and the
    // deglitch conditions stay.
    virtual void clear();
    // The region ac with all values 0 and no processed copy, before every run that fills it.
    virtual void resetToRegion(const AnalyzeCond &ac);
    void setNo(int n) { number = n; }
    int no() const { return number; }
    // What resetToRegion(ac) allocates, and what the map holds now.
    qint64 bytesFor(const AnalyzeCond &ac) const;
    virtual qint64 bytesHeld() const;
    // The value of pixel (x, y), of the processed copy when processed: NaN without the array or
    // outside the image, 0 where no bin of the region covers the pixel.
    double valueAt(int x, int y, bool processed = false) const;
    const MapCells &cellLayout() const { return cells; }
    // One block with the running extremes (a value that is not finite never is one): t in
    // every pixel of the block centred at (ix, iy) with half sizes |xw|, |yw| inside the image;
    // a map without data records only the extremes.
    void setData(int ix, int iy, int xw, int yw, double t);
    // W × H values (at least one per block when asAnalyzed) scaled to 0 .. 65535 over
    // [scaleMin, scaleMax] when fixedScale, else over the range of the values shown; null
    // without values. The caller frees it with delete[].
    quint16 *tiffDataForSave(bool fixedScale, double scaleMin, double scaleMax, bool asAnalyzed);
    // The two filters, writing the processed copy with its range.
    virtual void deglitch();
    virtual void deglitch2(double limit);
    void setDeglitchConds(double f, double r);
    void copyProc2Data();
    // Writes the text export whole or not at all; false (reported naming the file) when the
    // file cannot be written, the old file then being as it was.
    bool saveAsText(const QFileInfo &fi, bool comma, bool xyz);
    // The call as the main window's export makes it: asAnalyzed, a choice of its save dialog
    // that matters to the 16-bit export, leaves the text the same.
    bool saveAsText(const QFileInfo &fi, bool asAnalyzed, bool comma, bool xyz);

protected:
    // Takes src's name, number, region and ranges, and its values when withValues; a copy
    // stands on its own, so its processed copy is made now, as src's or all 0.
    void copyValuesFrom(const MapData &src, bool withValues);
    // The processed copy, made (all 0) for a map with data that has none yet.
    double *ensureProc();
    const double *shownValues() { return showProc ? ensureProc() : data; }
    // The range of the values shown: that of the processed copy while shown, else the data's.
    void shownRange(double &lo, double &hi) const;
    bool inside(int x, int y) const { return x >= 0 && x < cond.W && y >= 0 && y < cond.H; }
    void freeValues();
    // Names a map whose values (or picture) could not be given memory.
    void reportNoRoom() const;

    // What a picture over the values keeps: told before values (data or proc) change, and
    // asked, when the map turns into one value per pixel, for the bytes it keeps a cell and to
    // spread them (pixels is the layout to come; cellLayout() is still the old one).
    virtual void valuesChanging(const double *values) { Q_UNUSED(values); }
    virtual qint64 keptBytesPerCell() const { return 0; }
    virtual void spreadKept(const MapCells &pixels) { Q_UNUSED(pixels); }

private:
    double dataAt(int x, int y) const { return valueAt(x, y); }
    void writeBlock(int ix, int iy, int xw, int yw, double t);
    // Writes v as the value of the bin c is at, in values (data or proc).
    void fillBin(double *values, const AnalyzeCond &c, double v);
    // Turns a map of one value per bin into one of a value per pixel; false (reported) when the
    // memory cannot be had, the map then being as it was.
    bool spreadToPixels();
    // Walks the region bin by bin, the debug line "<line> cy" at the first bin of each row,
    // and hands every bin to step.
    template <class Step>
    void walkBins(const char *line, Step step) const;
    // The filters' last pass: the processed copy := value(bin) bin by bin, with its range.
    template <class Value>
    void fillProcessed(Value value);
    void writeText(QIODevice &device, bool comma, bool xyz);

    MapCells cells;
};

// True when the maps, reset to the region, fit in the memory available (what they hold now is
// let go first); else false after the failure line naming `what` and the sizes.
bool mapsFitInMemory(const QVector<MapData *> &maps, const AnalyzeCond &ac, const QString &what);

#endif
