#ifndef SORBENTINE_BODY_H
#define SORBENTINE_BODY_H

#include "analysis/AnalyzeCond.h"
#include "batch/BatchAnswers.h"
#include "batch/CmdLine.h"
#include "image/TiffData.h"
#include "mainwindow/Calibration.h"
#include "mainwindow/ElementRun.h"
#include "mainwindow/ImageStacks.h"
#include "mainwindow/LcfRun.h"
#include "mainwindow/MapRunFrame.h"
#include "mainwindow/PhaseWiring.h"
#include "mainwindow/WindowCare.h"
#include "mainwindow/WindowParts.h"
#include "mainwindow/Workflows.h"
#include "panels/Analyzer.h"
#include "panels/ImgProc.h"
#include "panels/SelectImgDialog.h"
#include "panels/StackAnalysis.h"
#include "panels/XafsFileSelect.h"
#include "runs/BinSpectrumSource.h"
#include "runs/EdgeRuns.h"
#include "runs/PhaseRuns.h"
#include "runs/RunEngine.h"
#include "spectrum/FFTHelper.h"
#include "spectrum/Spectrum.h"
#include "spectrum/SuggestElm.h"
#include "spectrum/XafsSpectrum.h"
#include "ui_Body.h"
#include "widgets/Analyzed2DRes.h"
#include "widgets/Tavrinel.h"

#include <QButtonGroup>
#include <QMainWindow>
#include <QPainter>
#include <QPoint>
#include <QPair>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class Analyzer2;
class BatchCtrl;
class BatchDispatcher;
class CalibCtrl;
class EdgeWhiteLine;
class LoadTiff;
class WorkProgress;
class QCloseEvent;
class QFileDialog;
class QTextStream;
class QThread;
class SaveDataCfg;

// The main window: it holds the image stacks (mainwindow/ImageStacks.h) and the background
// spectrum, builds every panel, window and worker thread, wires them together and hosts the
// work that no panel does itself. Its definitions are spread over the mainwindow/Body*.cpp
// files, one per workflow; the constructor and the wiring are in Body.cpp.
class Body : public QMainWindow
{
    Q_OBJECT

public:
    explicit Body(QWidget *parent = nullptr);
    ~Body() override;

    // What the window builds (mainwindow/WindowParts.h): valid from the end of the
    // constructor until the destructor begins.
    const WindowParts &parts() const { return *bundle; }

private:
    // The stacks, the dark image, the I0 sources, the energy-shift map and the loaders
    // (mainwindow/ImageStacks.h); its hooks reach this window's slots.
    ImageStacks imageStacks{stackHooks()};
    ImageStacks::Hooks stackHooks();
    QString dataFolder; // where the window's own file dialogs open: the data folder at start
    OnFirstUse<SelectImgDialog> darkDialog;
    Tavrinel *spectrumView = nullptr; // "Spectrum at the position"; deleted through windows
    QVector<QWidget *> windows;
    QButtonGroup dispModeGroup;
    CalibCtrl *calibCtrl = nullptr;
    std::unique_ptr<Calibration> calib; // made with the panel, in setupCalibCtrl
    WorkProgress *workProgress = nullptr; // the status line's bar; made in setupLoaders
    // What the calibration reads of this window and asks of it.
    Calibration::Hooks calibrationHooks();
    int cx = 0;
    int cy = 0;
    Analyzer *analyzer = nullptr;
    Analyzer2 *analyzer2 = nullptr;
    OnFirstUse<QFileDialog> saveImageDialog;
    OnFirstUse<QFileDialog> saveDataDialog;
    SaveDataCfg *saveDataCfg = nullptr;
    OnFirstUse<QFileDialog> saveEachDialog;
    QThread *batchThread = nullptr;
    BatchDispatcher *dispatcher = nullptr;
    BatchCtrl *batchCtrl = nullptr;
    ImgProc imgProc;
    FFTHelper fft;
    XafsFileSelect bgFileSelect;
    XafsSpectrum bgSpectrum;
    Tavrinel bgView;

public:
    // The form's suggestion of this build's type: the edge-search conditions in Sorbentine;
    // in the earlier builds SuggestElm checked ? the number in SuggestingEeV (0 when it is
    // none) : -1.0 (no suggestion).
    FitSuggestion readSuggestElm() const { return formSuggestion(); }
    // Spectra and profiles of a bin of (2|bx| + 1) x (2|by| + 1) pixels around (x, y).
    Spectrum binSpectrumAt(int x, int y, int bx, int by);
    // What binSpectrumAt and rawBinSpectrumAt read, as values for the pool threads of a pass.
    BinSpectrumSource binSpectrumSource() const;
    // binSpectrumSource with a copy of the energy-shift map: what a pass's kernels read.
    BinSpectrumSource passSource() const;
    Spectrum rawBinSpectrumAt(int x, int y, int bx, int by);
    Spectrum verticalProfileAt(int x, int dx, int dy, bool absorbance);
    Spectrum horizontalProfileAt(int y, int dx, int dy, bool absorbance);
    // The current image of the shown stack.
    TiffData *currentImage();

private:
    // The kind of the 2D run in progress (mainwindow/MapRunFrame.h).
    using RunKind = MapRunFrame::RunKind;
    FitSuggestion formSuggestion() const; // what readSuggestElm reads
    // The energy-shift map's value at a pixel (eV); 0 outside the map and while it is empty.
    double energyShiftAt(int x, int y) const;
    // The shown stack (I1 while ShowData is checked) and its panel.
    const QVector<TiffData *> &shownStack() const;
    SelectDataFiles *shownPanel();
    // The per-bin passes run on this engine, one pass at a time (runs/RunEngine.h).
    RunEngine runEngine;

public:
    // The per-bin passes: the region (the view's selection, else its visible window) in bins
    // of (2 bx + 1) x (2 by + 1) pixels; false without I1 images.
    bool fillAnalyzeCond(AnalyzeCond &ac);
    // How the 2D runs make the spectrum of a bin (runs/BinRecipe.h), read from the form and the
    // calibration panel at once.
    BinRecipe binRecipe();
    // The edge and white-line run, built with the other runs, and its panel (a window of its own,
    // a child of this one's).
    std::unique_ptr<EdgeRuns> edges;
    EdgeWhiteLine *edgePanel = nullptr;
    // The spectrum of the bin centred on (ac.cx, ac.cy), handed to the analysis panel.
    void analyzeAPoint(AnalyzeCond &ac);
    void runRA2DAnalysis();

signals:
#if SORBENTINE_BUILD >= 1
    void loadI1Files(QStringList files, int skip, int cutFirst, int cutLast);
    void loadI0Files(QStringList files, int skip, int cutFirst, int cutLast);
#else
    void loadI1Files(QStringList files, bool ignoreLive, int skip, int cutFirst, int cutLast);
    void loadI0Files(QStringList files, bool ignoreLive, int skip, int cutFirst, int cutLast);
#endif
    void finishing();
    void finishBatchExec();
    void doCollectQInfo(AnalyzeCond ac);
    void doCalibNextPoint();

public slots:
    void clearI1Files();
    void clearI0Files();
    void readI1Files(QStringList files, bool newFile);
    void readI0Files(QStringList files, bool newFile);
    void finishedLoadI1Files();
    void selectedDataI0(bool f);
    void showData(int no);
    void selectedDark(QString fname);
    void clearDark();
    void prev();
    void next();
    void sliderMoved(int idx);
    void draw(QPainter *p);
    void showXafsSpectrum(double x, double y);
    void showXafsSpectrum();
    void newStdFile();
    void execCalibration();
    void calibNextPoint();
    void saveEMap(QString fname);
    void saveEMap(QString fname, Analyzed2DRes &map); // a QObject: by reference
    void loadEMap(QString fname);
    void loadMap(QString fname, Analyzed2DRes &map, EMPHeader &empH);
    EMPHeader loadMapHeader(QTextStream &in);
    void askAnalyzeCond(AnalyzeCond &ac);
    void cBarUpdating();
    void cBarUpdated();
    void onMouseMovedInDispA();
    void loadedI1(TiffData *data, int fNo);
    void loadedI0(TiffData *data, int fNo);
    void startLCF2DAnalysis();
    void stop2DAnalysis();
    void generateResImages();
    void startRA2DAnalysis();
    // The edge and white-line maps (runs/EdgeRuns.h, mainwindow/BodyEdge.cpp): a run from the
    // settings as they stand, false when it cannot start; the panel shows the run's settings
    // anew.
    bool startEdgeRun();
    void showEdgeSettings();
    void showEdgeBinAt(int x, int y); // the panel's values of the bin under the pointer
    void generateRAResImage();
    void startElems2DAnalysis();
    void stopElems2DAnalysis();
    void recordElemsResForAPoint();
    void generateElemsResImages();
    void showShiftMap(bool f);
    void showResAnalysis(bool f);
    void selectedNewRef();
    void setupResAnalysisImage();
    void clearShiftMap();
    void seekImage(int imgNo);
    void saveImage(QString fname);
    void saveImageWNum(QString fname, QString num);
    void saveAllImages(QString fname);
    void showSaveDataDialog();
    void saveData(QString fname);
    void saveDataAsTiff(QString fname, int ext);
    void saveDataAsText(QString fname, int ext);
    void saveFlatDark();
    void saveEachSpectrum(QString fname);
    void saveEachNormalizedXafsSpectrum(QString fname);
    void saveEachRawXafsSpectrum(QString fname);
    void saveEachRawSpectrum(QString fname);
    void execCmdSlot(CmdLine cmd, bool inRem);
    void deglitch();
    void showProcImg(bool f);
    void normalizeEShift();
    void giveProcData();
    void setImgShift(int dx, int dy);
    void clearAllShifts();
    void showAnalyzedVals();
    void execFourierA();
    void doSumUp();
    void clearedBG();
    void selectedBG(QString fnaem);
    void newTotalI0ofI1File(QString fname);
    void newTotalI0ofI0File(QString fname);
    void newEdgeSuggested(int);
    void newElmSuggested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // A Stop clicked beside a bar: for the run engine, the pass ends as its own Stop ends it;
    // for a loader, its stack's loads stop (ImageStacks::stopLoad).
    void stopFromBar(const QObject *task);
    // The result map the view shows and the map exports save (PhaseWiring::shownResultMap).
    Analyzed2DRes *shownResultMap();
    // Everything that loads, clears or changes what a pass reads (the stacks, their offsets,
    // the dark image, the total-I0 spectrum, the energy-shift map) calls this first: the pass
    // under way is stopped as its Stop does, and no pool thread reads the data any more.
    void stopPassBeforeDataChange();
    // The image view with square pixels (on) or stretched over the view (off); the profiles
    // follow it.
    void setSquarePixels(bool on);
    void showPixelSize();
    Ui_Body ui{};

    // The value types of the main window's queued signals.
    static void registerMetaTypes();
    void setupBatch();
    void setupLoaders();
    void setupViewConnections();
    void setupCalibCtrl();
    void setupSpectrumView();
    void setupAnalyzer();
    void setupAnalyzer2();
    void setupSaveDialogs();
    void setupSaveEachDialog();
    void setupProcButtons();
    void setupImgProc();
    void setupFourierButton();
    void setupSumUp();
    void setupStackAnalysis();
    // The bars of the pass under way in the analysis and calibration panels, and the Stop
    // beside each bar (mainwindow/BodyRunProgress.cpp).
    void setupRunProgress();
    // The tick values and quantity beside the colour bar, in the bar's own grid cell's neighbour.
    void addColorBarScale();
    void stopWorkerThreads();

    const TiffData *profileImage(bool absorbance);
    // The profiles' position axes as the image view shows the image beside them, and the
    // captions of what they show (BodyStacks.cpp).
    void alignProfilesWithView();
    void captionProfiles(int x, int y, bool absorbance, int dxH, int dyV);
    // The suggested edge energy from the element and edge fields (both refill slots).
    void suggestEdgeEnergy();
    // Size, slider and selection after I1 images have arrived.
    void refreshI1Stack();
    void rebuildDisplayImages(bool all);
    // The stacks' bookkeeping of the request, then the request with the panel's load options to
    // the stack's loader (this build's request signal).
    void requestLoad(ImageStacks::Stack s, const QStringList &files, bool newFile);
    // Images a loader hands over before the window has dealt with them: each one arrives in a
    // turn of the event loop of its own (with its registration), and a close finds only these
    // few queued.
    static constexpr int imagesHandedOver = 2;
    // Load number `call` of a stack has ended: a batch line waiting for it is answered.
    using BatchWait = BatchAnswers::Wait;
    void loadEnded(BatchWait kind, quint64 call);

    // The 2D runs, built with the analysis panel (setupRunConnections) and gone before it.
    struct MapRunParts
    {
        std::unique_ptr<MapRunFrame> frame; // the one run at a time of the two
        std::unique_ptr<LcfRun> lcf;
        std::unique_ptr<ElementRun> elements;
        // The runs first: each lets go of its frame.
        void reset();
    } runs;
    std::unique_ptr<PhaseRuns> phases;
    void setupRunConnections();
    void setupEdgeRun(); // mainwindow/BodyEdge.cpp
    void showEdgeMap(); // the panel's chosen map of the last run
    // The workflows built with the analysis panel after the runs (mainwindow/BodyWorkflows.cpp).
    Workflows flows;
    void setupWorkflows();
    void setupMapExport(); // mainwindow/BodyExport.cpp

    // The phase analysis's panel, built after the runs, and its wiring with the map it shows in
    // the view (mainwindow/PhaseWiring.h), gone before the panel.
    StackAnalysis *stackAnalysis = nullptr;
    std::unique_ptr<PhaseWiring> phaseWiring;
    quint64 panelRun = 0; // the serial of the last 2D run a panel's button started
    // The maps the 2D run of this kind made are unsaved until saved.
    void noteMapsMade(RunKind kind);
    bool closing = false; // the destructor has begun: late images are only deleted

private:
    // The windows' places, the status line and the question at close (mainwindow/WindowCare.h),
    // built with the shortcuts (mainwindow/BodyWindows.cpp) once every window it places exists.
    std::unique_ptr<WindowCare> care;
    // The save panel's "Save Results (HDF5)": a file dialog, then what save_results_h5 does.
    OnFirstUse<QFileDialog> saveResultsDialog;
    void setupWindowCare();

    // The passes that hold the batch (residual absorption, calibration, spectra export, sum-up,
    // Fourier diagnostic) start through BatchAnswers::startHoldingPass. The text of
    // qDebug() << label << value: the line such a pass writes at the start of a row.
    static QString rowDebugLine(const char *label, double value);

private:
    // The batch answering; its hooks carry a line out through the command table and send the
    // answers to the interpreter.
    BatchAnswers::Hooks batchHooks();
    BatchAnswers batch{runEngine, batchHooks()};

    // The bundle of the parts above, built at the end of the constructor.
    std::unique_ptr<WindowParts> bundle;

    // --- image registration: helpers of its workflow ---
};

#endif
