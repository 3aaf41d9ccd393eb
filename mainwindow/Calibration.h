#ifndef SORBENTINE_CALIBRATION_H
#define SORBENTINE_CALIBRATION_H

// The energy calibration of the main window: the pass that fills the energy-shift map with every
// bin's edge energy against the standard's, its region and statistics, the window's copy of the
// standard, and the energy-shift map files (".emp": a text header, then one Bragg-angle offset
// per image pixel).
//
// It owns
//   - the calibration region: set by a calibration (the view's selection, else its visible
//     window, in bins of the form's half sizes) and by every map file read; a map file is
//     written over it;
//   - the statistics of the last complete pass (extremes, mean, population deviation, bins),
//     shown on the panel when the pass is complete;
//   - the window's copy of the panel's standard, taken when a standard file has been read;
//   - the pending flag: set by a request, taken by the pass that request queued;
//   - the inputs of the stack the last pass read, which the results file writes with the map
//     (none once a map file is read or the map cleared).
// It refers to, and outlives none of,
//   - the calibration panel (CalibCtrl): it reads the panel's choices and its standard through
//     the panel's own functions and shows the statistics through its setter;
//   - the energy-shift map, which the window's stacks keep: reset, filled, smoothed, cleared,
//     read from and written to files here;
//   - what the window knows (the images, the form, the view, the batch): through Hooks, which
//     the window fills before the first call.
//
// Threads: every function is called on the main thread. The pass runs on the window's run
// engine as a holding pass (a batch line that arrives meanwhile waits for its end); its
// kernels read only what the pass took when it started (the bin source, the spectrum recipe,
// the region), never this object, the panel or the map. The map and the statistics are written
// only by the pass's record and finished callbacks, on the main thread.
//
// How a calibration goes: request() stops a pass under way (it reads the map about to be reset),
// takes the region, resets the map and the statistics and queues the pass (Hooks::queuePass;
// the window relays it through a queued signal, so the batch line that asked is answered
// before the pass begins). runQueued() starts the pass that request queued; a second request
// before it ran queues a second pass, which finds nothing pending and does nothing, so the
// finished region is not walked again. A pass that completes sets the panel's statistics, the
// map's image and the view; a pass stopped early sets nothing (the bin count stays 0).

#include "analysis/AnalyzeCond.h"
#include "runs/BinRecipe.h"
#include "runs/BinSpectrumSource.h"
#include "runs/RunEngine.h"
#include "spectrum/SuggestElm.h"
#include "spectrum/XafsSpectrum.h"

#include <QElapsedTimer>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class Analyzed2DRes;
class CalibCtrl;
class QTextStream;
struct EMPHeader;
struct ResultsInputs;

class Calibration
{
public:
    // What one bin of the pass gives: its edge energy, eV.
    struct Record
    {
        double edge = 0;
    };

    // Where a calibration takes its region from: the rectangle (the view's selection, else its
    // visible window) and the texts of the half-size fields HWidth and VWidth.
    struct ViewRegion
    {
        QRectF area;
        QString halfWidth;
        QString halfHeight;
    };

    struct Hooks
    {
        // True when I1 images are loaded: no calibration runs without.
        std::function<bool()> hasImages;
        // The window's image size, (−1, −1) before any is known.
        std::function<QSize()> imageSize;
        // A map file read while no image size is known fixes the window's size to its own.
        std::function<void(QSize)> adoptImageSize;
        std::function<ViewRegion()> viewRegion;
        // Repaints the image view.
        std::function<void()> updateView;
        // Stops the pass under way before the map it may read changes.
        std::function<void()> stopPassBeforeDataChange;
        // What the bin spectra of the pass are made of, as values for its pool threads.
        std::function<BinSpectrumSource()> binSource;
        // The form's bin recipe as it stands (the panel's base-line kind, the form's edge
        // suggestion): a bin's edge is found as the 2D runs find it.
        std::function<BinRecipe()> recipe;
        // The line a pass writes at the start of a row, with its progress (percent); called on
        // pool threads.
        std::function<QString(double percent)> progressLine;
        // Starts the pass as one that holds the batch (its end answers what waits for it).
        std::function<void(RunEngine::Pass<Record>)> startHoldingPass;
        // Has runQueued() called from the event loop, after the caller's slot returned.
        std::function<void()> queuePass;
        // A standard was read: the position view takes it as its reference.
        std::function<void(const XafsSpectrum &)> showStandard;
        // The line a complete pass ends with in the Progress Log ("Calibration: 2016 bins in
        // 0.12 s, shifts -0.5 to 1.25 eV"); a pass that was stopped writes none.
        std::function<void(const QString &line)> runSummary;
    };

    Calibration(CalibCtrl &panel, Analyzed2DRes &shiftMap, Hooks hooks);

    // The panel read a standard file: the window's copy and the view's reference follow it.
    void takeStandard();
    // Starts a calibration as described above; nothing without I1 images.
    void request();
    // The pass a request queued; nothing when none is pending.
    void runQueued();
    // The map smoothed (deglitch with a threshold of 40, then its image); an empty map stays.
    void smoothShiftMap();
    // The map emptied: no area, every lookup 0.
    void clearShiftMap();

    // The map files.
    // Writes `map` with the window's standard edge, the panel's crystal spacing and standard
    // file name and the calibration region as the header, one offset per image pixel (0 where
    // the map holds nothing); the suffix "emp" is added to a name without one. Written whole or
    // not at all.
    void saveMap(const QString &fname, const Analyzed2DRes &map) const;
    // The header of a map file, read from the stream's position up to its separator; valid
    // when the magic line and the size, edge and spacing keys were read.
    static EMPHeader readHeader(QTextStream &in);
    // Reads a map file into `map` and its header into `header` (see the window's loadMap); a
    // file read sets the calibration region to its own, and the energy-shift map's pass under
    // way is stopped first.
    void loadMap(const QString &fname, Analyzed2DRes &map, EMPHeader &header);

    AnalyzeCond &region() { return cond; }
    const AnalyzeCond &region() const { return cond; }
    // The bins the last complete pass computed; 0 from a request to the end of its pass.
    int binCount() const { return count; }
    XafsSpectrum &standard() { return stdSpectrum; }
    // The stack the map was made from (analysis/ResultsH5.h); null when none is known.
    const std::shared_ptr<const ResultsInputs> &mapInputs() const { return madeFrom; }

private:
    // The region of a calibration: the view's rectangle in bins of the half sizes HWidth and
    // VWidth (as magnitudes) over the image size.
    void takeRegion();
    // The pass over the region with the build's normalisation; innerNote writes the
    // inner-product mode's line for every bin.
    void startPass(std::function<XafsSpectrum(const Spectrum &points)> normalize, bool innerNote);
    // The end of a complete pass over `walked`: the mean, the deviation read back from the map,
    // the panel's fields, the map's image.
    void finishPass(const AnalyzeCond &walked);
    // The map's value at a pixel (eV); 0 outside the map and while it is empty.
    double shiftAt(int x, int y) const;

    CalibCtrl &panel;
    Analyzed2DRes &shift;
    Hooks hooks;

    AnalyzeCond cond;
    double minimum = 0;
    double maximum = 0;
    double mean = 0;
    double sigma = 0;
    int count = 0;
    XafsSpectrum stdSpectrum;
    bool pending = false;
    QElapsedTimer passClock; // since the pass under way started
    std::shared_ptr<const ResultsInputs> madeFrom;
};

#endif
