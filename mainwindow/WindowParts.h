#ifndef SORBENTINE_WINDOWPARTS_H
#define SORBENTINE_WINDOWPARTS_H

// What the main window builds, as one bundle of references: the form, the image stacks, the
// run engine, the panels and windows, the file dialogs and the workflow objects. The batch
// command table, the program's start-up and the tests reach the window's parts through it.
//
// Ownership and lifetime: the bundle owns nothing. Body builds every part and the bundle once,
// at the end of its constructor, and keeps both as they are until its destructor begins; the
// destructor deletes the panels and the workflows, so no reference is used from then on. A
// part never changes during the window's life: the references and the pointers stay valid
// together.

#include "widgets/FileDialogs.h"

#include <QVector>

class Analyzed2DRes;
class Analyzer;
class Analyzer2;
class BatchAnswers;
class BatchCtrl;
class BatchDispatcher;
class CalibCtrl;
class Calibration;
class ImageStacks;
class ImgProc;
class PhaseRuns;
class PhaseWiring;
class WorkProgress;
class QButtonGroup;
class QFileDialog;
class QWidget;
class RunEngine;
class SaveDataCfg;
class SelectImgDialog;
class StackAnalysis;
class Tavrinel;
class WindowCare;
class Ui_Body;
class XafsFileSelect;
struct Workflows;
class ElementRun;
class LcfRun;
class MapRunFrame;

struct WindowParts
{
    // The window's form: every widget of the main window by its object name.
    Ui_Body &ui;
    // The I1 and I0 stacks, the dark image, the total-I0 spectra, the energy-shift map and the
    // loaders with their threads.
    ImageStacks &stacks;
    // The per-bin passes, one at a time.
    RunEngine &runEngine;
    // The batch answering: when a line is answered, and the lines a holding pass keeps.
    BatchAnswers &batch;

    // The workflow objects.
    Calibration &calibration; // the calibration pass, its region, statistics and map files
    Workflows &workflows; // the sum-up, Fourier diagnostic, residual absorption and exports
    PhaseRuns &phaseRuns; // the phase analysis
    // The 2D runs: the frame they share (whether and which one is under way), the LCF / MLCF
    // run and the element run (mainwindow/MapRunFrame.h, LcfRun.h, ElementRun.h).
    MapRunFrame &runFrame;
    LcfRun &lcfRun;
    ElementRun &elementRun;

    // The panels and windows; each one without a parent unless said.
    Analyzer *const analyzer;
    Analyzer2 *const analyzer2;
    CalibCtrl *const calibCtrl;
    StackAnalysis *const stackAnalysis;
    SaveDataCfg *const saveDataCfg;
    ImgProc &imgProc; // the image registration panel, "Image Processor"
    XafsFileSelect &bgFileSelect; // "BG File"
    Tavrinel &bgView; // the background spectrum's view
    Tavrinel *const spectrumView; // "Spectrum at the position"
    // The windows the window deletes when it goes (the spectrum view).
    const QVector<QWidget *> &windows;
    // The view selectors ShowData, ShowI0, ShowShiftMap and ShowResAnalysis, ids 0 to 3.
    const QButtonGroup &dispModeGroup;
    BatchCtrl *const batchCtrl; // the batch window
    BatchDispatcher *const dispatcher; // the batch interpreter, in its own thread
    // The status line's bar of the loads and passes; its Stop (stopRequested) stops the task it
    // names: the run engine's pass as the pass's own Stop ends it, or a loader's stack's loads.
    WorkProgress *const workProgress;
    // The windows' places, the status line, the Progress Log's lines of saves and summaries,
    // the About box and the question at close.
    WindowCare &windowCare;

    // The file dialogs, each with the window it is opened from as its parent.
    // Each is made when first opened (or asked for).
    OnFirstUse<SelectImgDialog> &darkDialog;
    OnFirstUse<QFileDialog> &saveImageDialog;
    OnFirstUse<QFileDialog> &saveDataDialog;
    OnFirstUse<QFileDialog> &saveEachDialog;
    OnFirstUse<QFileDialog> &saveResultsDialog; // over the save panel

    // The current point: the pixel whose spectrum is shown.
    const int &cx;
    const int &cy;
    // The phase map the image view shows when the phase panel asked for one.
    const Analyzed2DRes &phaseMap;
    // The phase panel wired to the runs: its steps, the maps it shows, the clusters as references.
    PhaseWiring &phaseWiring;
};

#endif
