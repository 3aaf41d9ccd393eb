#ifndef SORBENTINE_SUMUP_H
#define SORBENTINE_SUMUP_H

// The sum-up image of the main window: per bin of the region, the bin values of the I1 images
// of the listed index ranges added up (analysis/SumUpKernel.h), into the "Sum Up Img" map,
// whose picture is then written as "sumUpImg.png" in the working folder.
//
// It owns nothing but its hooks: the map is the analysis panel's, held here as its values
// (analysis/MapData); its picture is made through Hooks::renderMap.
// It reads, when a sum-up starts, a value snapshot (Input): the region (the view's selection,
// else its visible window, in bins of the form's half sizes), the panel's ranges and the I1
// stack's images.
//
// Threads: start() is called on the main thread. The pass runs on the window's run engine as a
// holding pass (a batch line that arrives meanwhile waits for its end); its kernels read only
// the snapshot. The map is written only by the pass's record callback, on the main thread, in
// region order, with the line "Sum Up : <cy> <lo> <hi>" at the start of each row.
//
// How a sum-up ends: complete, the map's picture is made and written ("sumUpImg.png", a
// failure line when there is no picture); stopped by a data change, the map keeps what was
// recorded and nothing is written. Without I1 images nothing happens.

#include "analysis/AnalyzeCond.h"
#include "analysis/SumUpKernel.h"
#include "runs/RunEngine.h"

#include <QImage>
#include <QVector>

#include <functional>

class MapData;
class TiffData;

class SumUp
{
public:
    // What a sum-up reads, taken when it starts.
    struct Input
    {
        AnalyzeCond region;
        QVector<SumUpSpan> ranges;
        QVector<TiffData *> images;
    };

    struct Hooks
    {
        // The view's region in bins of the form's half sizes; false without I1 images.
        std::function<bool(AnalyzeCond &)> region;
        // The panel's ranges as listed.
        std::function<QVector<SumUpSpan>()> ranges;
        std::function<QVector<TiffData *>()> images;
        // Stops the pass under way before the map it may write is reset.
        std::function<void()> stopPassBeforeDataChange;
        // Starts the pass as one that holds the batch.
        std::function<void(RunEngine::Pass<double>)> startHoldingPass;
        // The map's image made anew from its values, and its picture (null when none is valid).
        std::function<QImage()> renderMap;
        // The Progress Log's line naming the picture written.
        std::function<void(const QStringList &fileNames)> logSaved;
    };

    SumUp(MapData &map, Hooks hooks);

    // Starts a sum-up as described above.
    void start();

private:
    MapData &map;
    Hooks hooks;
};

#endif
