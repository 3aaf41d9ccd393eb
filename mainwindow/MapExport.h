#ifndef SORBENTINE_MAPEXPORT_H
#define SORBENTINE_MAPEXPORT_H

// The image and map export of the main window and its HDF5 results file:
//   - the view's picture with its colour scale (tag "cBar"), and the pictures of the used
//     reference rows' maps (tag "<row>-<kind>");
//   - the shown result map as the save panel chooses (Choice): a 16-bit TIFF with its colour
//     scale, a 32-bit float TIFF, or text, each named dir/base-<row>.<suffix> for the first
//     shown reference row; a save by hand names the files written on the status line;
//   - the flat image of ones and the dark image of zeros of the image size ("flat.dat",
//     "dark.dat" in the working folder, 16-bit TIFFs);
//   - the results file: every map of the last runs that holds data with the energies, files and
//     metadata of the stack each run read, the runs' settings and references
//     (analysis/ResultsH5.h).
//
// It owns nothing: every export writes what it reads at the moment it is asked, through
// SafeWrite (a file written whole or not at all), and a failure is a red line naming the file.
// It refers to, and outlives none of,
//   - the residual-absorption run and the energy-shift map with its region, whose maps and
//     settings the results file writes;
//   - what the window shows (the shown result map, the view's and the colour bar's pictures,
//     the reference rows' pictures) and what it holds (the stacks): through Hooks, which the
//     window fills before the first call; the panels are read only as value snapshots.
//
// Threads: every function is called on the main thread and ends its work before it returns.

#include <QImage>
#include <QPair>
#include <QSize>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class Analyzed2DRes;
class MapData;
class ResidualAbsorption;
class TiffData;
struct AnalyzeCond;
struct ResultsEntry;
struct ResultsInputs;

class MapExport
{
public:
    // The save panel's choices, as SaveDataCfg::choice() gives them.
    struct Choice
    {
        bool tiff = false; // 16-bit TIFF
        bool floatTiff = false; // 32-bit float TIFF (else text)
        bool asAnalyzed = false; // one value per block
        bool fixedScale = false; // the 16-bit TIFF's scale as entered
        double scaleMin = 0;
        double scaleMax = 0;
        bool commaSeparated = false; // text: commas between values
        bool xyVal = false; // text: "x y value" lines
    };

    // A picture and the tag its file name takes.
    using TaggedPicture = QPair<QString, QImage>;

    // What the results file is made of besides the maps this export knows.
    struct Stacks
    {
        QVector<TiffData *> i1, i0;
        const TiffData *dark = nullptr;
    };

    struct Hooks
    {
        std::function<Choice()> choice;
        // The result map the view shows and the map exports save; null when there is none.
        std::function<Analyzed2DRes *()> shownMap;
        // The first reference row whose Show button is checked, 0 when none is.
        std::function<int()> firstShownReference;
        // The view's picture, and the range it labels the colour bar with.
        std::function<QImage()> viewPicture;
        std::function<void(double &lo, double &hi)> viewRange;
        // The colour scale labelled with [lo, hi], painted anew; false when there is none.
        std::function<bool(double lo, double hi, QImage &picture)> colourScale;
        // The pictures of the used reference rows' maps that are valid, tagged "<row>-<kind>".
        std::function<QVector<TaggedPicture>()> referencePictures;
        // The window's image size, (−1, −1) before any image.
        std::function<QSize()> imageSize;
        std::function<Stacks()> stacks;
        // The entries of the 2D and phase runs (lcf, elements, pca, clusters), those that hold
        // maps, in this order.
        std::function<void(QVector<ResultsEntry> &entries)> runEntries;
        // The stack the energy-shift map was made from (null: none known, the map is written
        // with the loaded stack's inputs).
        std::function<std::shared_ptr<const ResultsInputs>()> shiftMapInputs;
        // A map was saved (the shown one, by "Save Data"), or every result (null: the results
        // file).
        std::function<void(const MapData *saved)> resultsSaved;
        // The status line after a save by hand that wrote files.
        std::function<void(const QString &line)> showSaved;
        // The Progress Log's line naming the files a save wrote.
        std::function<void(const QStringList &fileNames)> logSaved;
    };

    MapExport(const ResidualAbsorption &residual, const MapData &shiftMap, const AnalyzeCond &shiftRegion, Hooks hooks);

    // The view's picture to fname and its colour scale to fname tagged "cBar".
    void saveView(const QString &fname) const;
    // The reference rows' map pictures, each to fname with its tag.
    void saveReferencePictures(const QString &fname) const;
    // The save panel's export of the shown map, by hand: the status line names the files
    // written, and the results count as saved when one was.
    void saveData(const QString &fname) const;
    // What saveData writes, without the status line.
    void saveDataFiles(const QString &fname, int n) const;
    // The shown map as a 16-bit TIFF dir/base-ext.tif over the panel's scale.
    void saveTiff(const QString &fname, int ext) const;
    // The shown map as a 32-bit float TIFF dir/base-ext.tif with its values as computed: one
    // per block with asAnalyzed, else one per image pixel, NaN where none was computed. False
    // when nothing was written, with a failure line: "No map to write to …" without a map or
    // its data; an empty name is refused as every writer refuses a file it cannot make.
    bool saveFloatTiff(const QString &fname, int ext) const;
    // The shown map as text dir/base-ext.dat; a map without data writes no file.
    void saveText(const QString &fname, int ext) const;
    // Another map (the edge and white-line maps) as the save panel chooses: a 16-bit TIFF over
    // the panel's scale (without a colour scale picture), a 32-bit float TIFF or text, named
    // dir/base-tag.tif or .dat; a map without data writes no file (a failure line).
    void saveMapFiles(MapData &map, const QString &fname, const QString &tag) const;
    // "flat.dat" and "dark.dat" of the image size; none (a failure line) before an image.
    void saveFlatDark() const;
    // The results file; false when it was not written.
    bool saveResults(const QString &fname) const;
    // The row number the map exports of the batch are named with: the first reference row
    // whose Show button is checked, 0 when none is.
    int firstShownReference() const { return hooks.firstShownReference(); }

    // Writes a picture in the format its suffix names; a null picture or a failed write is a
    // failure line and gives false.
    static bool savePicture(const QImage &picture, const QString &file);

private:
    // The writers of saveTiff, saveFloatTiff and saveText on a map and a file named already.
    void writeTiff(MapData *map, const QString &file) const;
    bool writeFloatTiffOf(const MapData *map, const QString &fname, const QString &file) const;
    void writeText(MapData *map, const QString &file) const;
    void saveColourScale(const QString &file, double lo, double hi) const;

    const ResidualAbsorption &residual;
    const MapData &shift;
    const AnalyzeCond &shiftRegion;
    Hooks hooks;
};

#endif
