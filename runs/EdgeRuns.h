#ifndef SORBENTINE_EDGERUNS_H
#define SORBENTINE_EDGERUNS_H

// The edge and white-line run: per bin of the region, where its normalised spectrum has its
// white line and where its edge rises (analysis/EdgeKernel.h), as eight maps.
//
// The data: the bins of the region exactly as the 2D runs make them (Hooks::region, the form's
// bin size, the same absorption through Hooks::source), each normalised with the 2D LCF run's
// recipe (Hooks::recipe; μn its pre-edge based double-normalised curve, the jump its dMut, the
// pre-edge rms its pre-edge line's), on the stack's own energies: an energy-shift map is not
// applied.
//
// It owns
//   - the settings of the next run (settings(), setSettings());
//   - the result of the last complete run: its settings, region, the features of every bin in
//     region order and the eight maps (analysis/MapData) over the region. A run stopped by a
//     data change or by stop() leaves the result before it as it was.
// and refers to, and outlives none of, the run engine's pass (through Hooks::startPass).
//
// Threads: every function is called on the main thread. The pass's kernels read only the
// snapshot taken when it started (the bin source, the recipe, the plan of the windows with the
// polynomials' weights), never this object; each bin's record is its features, written into
// the run's own maps on the main thread in region order, so the maps are the same to the bit at
// any thread count.
//
// How a run goes: start() takes the region (refused without I1 images, with an empty region or
// windows too small for the method), the settings as they stand, makes the plan (the weights
// of the least-squares polynomials over the windows' energies, made once), and starts the pass.
// Complete, the maps replace the last result, a summary line (bins, left out, masked, seconds)
// goes to the log and Hooks::ended is called with true; refused, the reason is written as a red
// line and Hooks::ended is called with false.

#include "analysis/AnalyzeCond.h"
#include "analysis/EdgeKernel.h"
#include "runs/BinRecipe.h"
#include "runs/BinSpectrumSource.h"
#include "runs/RunEngine.h"

#include <QString>
#include <QVector>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class MapData;
struct ResultsEntry;

class EdgeRuns
{
public:
    using Record = EdgeFeatures;

    // The maps, in the order of their names (mapName) and of the table's columns.
    enum Map {
        WhiteLineEnergy,
        WhiteLineHeight,
        EdgeHalfJump,
        EdgeHalfWhiteLine,
        EdgeDerivative,
        EdgeArea,
        Jump,
        Status,
        MapCount
    };
    // The results file's and the table's names: "white_line_energy", … "status".
    static QString mapName(int map);
    // The map's unit: "eV" for the positions, empty otherwise.
    static QString mapUnit(int map);
    // The value a bin's features give map m (the status as a number).
    static double mapValue(const EdgeFeatures &f, int map);

    struct Hooks
    {
        // The view's region in bins of the form's half sizes; false without I1 images.
        std::function<bool(AnalyzeCond &)> region;
        std::function<BinSpectrumSource()> source;
        std::function<BinRecipe()> recipe;
        // The suggested edge E0 (eV) the windows not set are placed around
        // (EdgeFeatureSettings::around). May be empty: 0.
        std::function<double()> suggestedEdge;
        // Starts the pass (the window: as a holding pass; a test: on its engine).
        std::function<void(RunEngine::Pass<Record>)> startPass;
        // A run ended complete (true) or could not start (false). May be empty.
        std::function<void(bool complete)> ended;
        // A run was stopped. May be empty.
        std::function<void()> stopped;
    };

    struct Result
    {
        EdgeFeatureSettings settings;
        AnalyzeCond region;
        std::vector<EdgeFeatures> bins; // region order
        QVector<int> x, y; // the bins' centres
        int leftOut = 0; // bins with a value that is not finite
        int masked = 0;
        std::array<std::unique_ptr<MapData>, MapCount> maps;
    };

    explicit EdgeRuns(Hooks hooks);
    ~EdgeRuns();

    // The settings of the next run; a window end that is NaN (each is, until set) is taken
    // from the suggested edge as the run starts.
    const EdgeFeatureSettings &settings() const { return next; }
    void setSettings(const EdgeFeatureSettings &s) { next = s; }
    // The settings a run started now would take.
    EdgeFeatureSettings resolvedSettings() const;

    // Starts a run as described above; false when it cannot start.
    bool start();
    bool running() const { return bool(underWay); }

    bool hasResult() const { return bool(last); }
    const Result &result() const { return *last; }
    // Valid while hasResult().
    const MapData &map(int m) const { return *last->maps[size_t(m)]; }
    MapData &map(int m) { return *last->maps[size_t(m)]; } // for the exports
    // The features of the bin whose box holds pixel (x, y); false without a result or outside
    // its region.
    bool featuresAt(int x, int y, EdgeFeatures &out) const;

    // The table as CSV, C locale: "x,y," then the names of the maps, one line a bin in region
    // order, NaN as an empty field; written whole or not at all, false (reported naming the
    // file, or saying there is no result) otherwise.
    bool saveTable(const QString &file) const;
    // The results file's entry "features": the eight maps and the settings as attributes;
    // false without a result.
    bool addEntry(ResultsEntry &e) const;

private:
    struct Run;
    bool refuse(const QString &why);

    Hooks hooks;
    EdgeFeatureSettings next = unsetWindows();
    static EdgeFeatureSettings unsetWindows();
    std::shared_ptr<Run> underWay;
    std::unique_ptr<Result> last;
};

#endif
