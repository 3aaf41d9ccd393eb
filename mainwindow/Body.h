#ifndef SORBENTINE_BODY_H
#define SORBENTINE_BODY_H

#include "analysis/AnalyzeCond.h"
#include "widgets/Analyzed2DRes.h"
#include "panels/Analyzer.h"
#include "batch/CmdLine.h"
#include "panels/SelectImgDialog.h"
#include "image/TiffData.h"
#include "panels/XafsFileSelect.h"
#include "mainwindow/BatchAnswers.h"
#include "mainwindow/BinSpectrumSource.h"
#include "mainwindow/Calibration.h"
#include "mainwindow/ImageStacks.h"
#include "mainwindow/ImgProc.h"
#include "mainwindow/MapRuns.h"
#include "mainwindow/RunEngine.h"
#include "spectrum/FFTHelper.h"
#include "spectrum/Spectrum.h"
#include "spectrum/SuggestElm.h"
#include "spectrum/XafsSpectrum.h"
#include "ui_Body.h"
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
class LoadTiff;
class QCloseEvent;
class QFileDialog;
class QTextStream;
class QThread;
class SaveDataCfg;
struct ResultsEntry;
namespace SpectraText {
class Line;
}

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

    // The kind of the 2D run in progress (mainwindow/MapRuns.h).
    using RunKind = MapRuns::RunKind;

    // What the window holds, for the program's start-up and the tests.
    BatchCtrl *batchWindow() const { return batchCtrl; }
    BatchDispatcher *batchInterpreter() const { return dispatcher; }
    ImageStacks &stacks() { return imageStacks; }
    LoadTiff *i1StackLoader() const { return imageStacks.loader(ImageStacks::Stack::I1); }
    LoadTiff *i0StackLoader() const { return imageStacks.loader(ImageStacks::Stack::I0); }
    const QVector<TiffData *> &i1Images() const { return i1Stack; }
    const QVector<TiffData *> &i0Images() const { return i0Stack; }
    const TiffData *darkImage() const { return dark; }
    SelectImgDialog &darkImageDialog() { return darkDialog; }
    Tavrinel *positionSpectrumView() const { return spectrumView; }
    const QVector<QWidget *> &spectrumWindows() const { return windows; }
    const QButtonGroup &viewSelectors() const { return dispModeGroup; }
    CalibCtrl *calibrationPanel() const { return calibCtrl; }
    Analyzed2DRes &shiftMap() { return imageStacks.shiftMap(); }
    const Analyzed2DRes &shiftMap() const { return imageStacks.shiftMap(); }
    // The calibration pass, its region and statistics, the ".emp" map files.
    Calibration &calibration() { return *calib; }
    // The region of the last calibration, the one an ".emp" file is written over.
    AnalyzeCond &calibrationRegion() { return calib->region(); }
    // The bins the last complete calibration pass computed.
    int calibratedBins() const { return calib->binCount(); }
    XafsSpectrum &standardSpectrum() { return calib->standard(); }
    int imageWidth() const { return imgW; }
    int imageHeight() const { return imgH; }
    // The current point: the pixel whose spectrum is shown.
    QPoint currentPoint() const { return QPoint(cx, cy); }
    Analyzer *analysisPanel() const { return analyzer; }
    Analyzer2 *analyzer2Panel() const { return analyzer2; }
    // The 2D LCF and element runs; built with the analysis panel.
    MapRuns &mapRuns() { return *runs; }
    const MapRuns &mapRuns() const { return *runs; }
    // A 2D LCF or element run is under way.
    bool runInProgress() const { return runs && runs->running(); }
    RunKind currentRunKind() const { return runs ? runs->currentKind() : RunKind::None; }
    const AnalyzeCond &lcfRunRegion() const { return runs->lcfRegion(); }
    // The element run's region; recordElemsResForAPoint records the latest answer at its bin.
    AnalyzeCond &elemsRunRegion() { return runs->elemsRegion(); }
    const QVector<Analyzed2DRes *> &lcfRunMaps() const { return runs->lcfMaps(); }
    const QVector<Analyzed2DRes *> &elemsRunMaps() const { return runs->elemsMaps(); }
    // The residual-absorption maps of the last run (the panel's maps), null before one.
    Analyzed2DRes *raDMutResult() const { return raDMutMap; }
    Analyzed2DRes *raRestResult() const { return raRestMap; }
    Analyzed2DRes *raRatioResult() const { return raRatiMap; }
    double raRunFactor() const { return raFactor; }
    double raRunEnergy() const { return raEnergy; }
    QFileDialog *saveImageFileDialog() const { return saveImageDialog; }
    QFileDialog *saveDataFileDialog() const { return saveDataDialog; }
    QFileDialog *saveEachFileDialog() const { return saveEachDialog; }
    SaveDataCfg *saveDataPanel() const { return saveDataCfg; }
    ImgProc &registrationPanel() { return imgProc; }
    XafsFileSelect &bgSpectrumPicker() { return bgFileSelect; }
    Tavrinel &bgSpectrumView() { return bgView; }
    RunEngine &passEngine() { return runEngine; }

private:
    // The stacks, the dark image, the I0 sources, the energy-shift map and the loaders
    // (mainwindow/ImageStacks.h); its hooks reach this window's slots.
    ImageStacks imageStacks{stackHooks()};
    ImageStacks::Hooks stackHooks();
    // Names under which the other workflows' code reads the stacks' data (the size and the
    // shift map are also written there: a map file read before any image sets the size).
    const QVector<TiffData *> &i1Stack = imageStacks.images(ImageStacks::Stack::I1);
    const QVector<TiffData *> &i0Stack = imageStacks.images(ImageStacks::Stack::I0);
    TiffData *const &dark = imageStacks.darkSlot();
    int &imgW = imageStacks.imageSize().w;
    int &imgH = imageStacks.imageSize().h;
    Analyzed2DRes &energyShiftMap = imageStacks.shiftMap();
    SelectImgDialog darkDialog;
    Tavrinel *spectrumView = nullptr; // "Spectrum at the position"; deleted through windows
    QVector<QWidget *> windows;
    QButtonGroup dispModeGroup;
    CalibCtrl *calibCtrl = nullptr;
    std::unique_ptr<Calibration> calib; // made with the panel, in setupCalibCtrl
    // What the calibration reads of this window and asks of it.
    Calibration::Hooks calibrationHooks();
    int cx = 0;
    int cy = 0;
    Analyzer *analyzer = nullptr;
    Analyzed2DRes *raDMutMap = nullptr;
    Analyzed2DRes *raRestMap = nullptr;
    Analyzed2DRes *raRatiMap = nullptr;
    double raFactor = 0;
    AnalyzeCond raCond;
    double raEnergy = 0;
    Analyzer2 *analyzer2 = nullptr;
    QFileDialog *saveImageDialog = nullptr;
    QFileDialog *saveDataDialog = nullptr;
    SaveDataCfg *saveDataCfg = nullptr;
    QFileDialog *saveEachDialog = nullptr;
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
    // none) : -1.0 (no suggestion). readSuggestElm is the same reading.
    FitSuggestion formSuggestion() const;
    FitSuggestion readSuggestElm() const { return formSuggestion(); }
    // Spectra and profiles of a bin of (2|bx| + 1) x (2|by| + 1) pixels around (x, y).
    // The energy-shift map's value at a pixel (eV); 0 outside the map and while it is empty.
    double energyShiftAt(int x, int y) const;
    Spectrum binSpectrumAt(int x, int y, int bx, int by);
    // What binSpectrumAt and rawBinSpectrumAt read, as values for the pool threads of a pass.
    BinSpectrumSource binSpectrumSource() const;
    // binSpectrumSource with a copy of the energy-shift map: what a pass's kernels read.
    BinSpectrumSource passSource() const;
    Spectrum rawBinSpectrumAt(int x, int y, int bx, int by);
    // A bin's spectrum normalised as this build's pass does it, with the bin's energy
    // correction; made from value snapshots on the main thread, called on pool threads.
    using BinNormalizer = std::function<XafsSpectrum(const Spectrum &points, double shift)>;
    Spectrum verticalProfileAt(int x, int dx, int dy, bool absorbance);
    Spectrum horizontalProfileAt(int y, int dx, int dy, bool absorbance);

    // The shown stack (I1 while ShowData is checked), its panel and its current image.
    const QVector<TiffData *> &shownStack() const;
    SelectDataFiles *shownPanel();
    TiffData *currentImage();

private:
    // The per-bin passes run on this engine, one pass at a time (mainwindow/RunEngine.h).
    RunEngine runEngine;

public:
    // Everything that loads, clears or changes what a pass reads (the stacks, their offsets,
    // the dark image, the total-I0 spectrum, the energy-shift map) calls this first: the pass
    // under way is stopped as its Stop does, and no pool thread reads the data any more.
    void stopPassBeforeDataChange();

    // The per-bin passes: the region (the view's selection, else its visible window) in bins
    // of (2 bx + 1) x (2 by + 1) pixels; false without I1 images.
    bool fillAnalyzeCond(AnalyzeCond &ac);
    // How the 2D runs make the spectrum of a bin (mainwindow/MapRuns.h), read from the form
    // and the calibration panel at once.
    using BinRecipe = ::BinRecipe;
    BinRecipe binRecipe();
    // The spectrum of the bin centred on (ac.cx, ac.cy), handed to the analysis panel.
    void analyzeAPoint(AnalyzeCond &ac);
    void runRA2DAnalysis();

    // Answers to the batch (mainwindow/BatchAnswers.h). A line whose work ends later (a load,
    // a 2D run) is answered when that very work ends; work started by hand while a script
    // waits never answers it.
    using BatchWait = BatchAnswers::Wait;
    void awaitLoad(BatchWait stack);
    void awaitRun();
    BatchAnswers &batchAnswers() { return batch; }

public:
    // The batch executor's handlers, one group each (mainwindow/BodyCommands*.cpp): they carry
    // out a command on this window's form and data.
    struct FileCommands;
    struct DisplayCommands;
    struct AnalyzerCommands;
    struct CalibCommands;
    struct ExportCommands;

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

private slots:
    // The end of every loader call, counted so that a superseded load is recognised.
    void i1LoadEnded();
    void i0LoadEnded();

private:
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
    void stopWorkerThreads();

    const TiffData *profileImage(bool absorbance);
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
    void loadEnded(BatchWait kind, quint64 call);

    // The 2D runs, built with the analysis panel (setupRunConnections) and gone before it.
    std::unique_ptr<MapRuns> runs;
    void setupRunConnections();
    bool closing = false; // the destructor has begun: late images are only deleted

    // --- export, spectra export, sum-up: helpers of their workflow ---
public:
    // The first reference row whose Show button is checked, 0 when none is.
    int firstShownReference() const;
    // The map saveData saves, as a 32-bit float TIFF dir/base-ext.tif with its values as
    // computed: one per block with TiffAsAnalyzed, else one per image pixel, NaN where none
    // was computed. False when nothing was written (no map or data: nothing reported).
    bool saveDataAsFloatTiff(const QString &fname, int ext);
    // Every map of the last runs with their energies, references, settings and input files
    // as an HDF5 file; false when it was not written.
    bool saveResultsH5(const QString &fname);
    // Writes a picture in the format its suffix names; a failed write is named on the
    // debug output and gives false.
    static bool savePicture(const QImage &picture, const QString &file);
    // One block of a per-pixel spectra file: writes what follows the block centre's "cx cy" into
    // the line. Called on the pool threads of the export, side by side: it reads only what it
    // took when the export started.
    struct SpectraBlockWriter
    {
        struct Bin
        {
            const BinSpectrumSource *source;
            int cx, cy, bx, by;
            double shift; // the energy-shift map's value at the centre
        };
        virtual ~SpectraBlockWriter() = default;
        virtual void append(const Bin &bin, SpectraText::Line &line) const = 0;
    };
    // The region, the file, the seven header lines and the walk over the blocks shared by the
    // three spectra forms; the blocks are computed on the run engine and written in region
    // order into a temporary file that replaces the old one only when it is complete. False
    // when nothing is written (no image, the file cannot be opened).
    bool saveEachSpectrumWith(const QString &fname, const char *formatLine,
                              std::shared_ptr<const SpectraBlockWriter> block);
    // The normalised form with the build's normalisation.
    void saveEachNormalizedWith(const QString &fname, BinNormalizer normalize);

    // --- the passes that hold the batch (residual absorption, calibration, spectra export,
    // sum-up, Fourier diagnostic) ---
    // They run on the run engine; a batch line that arrives while one runs waits for its end,
    // and a line that started it may be answered at its end (BatchAnswers::startHoldingPass).
    template<class Record>
    void startHoldingPass(RunEngine::Pass<Record> pass) { batch.startHoldingPass(std::move(pass)); }
    // The residual-absorption loop over raCond with the build's normalisation.
    void startRAPass(BinNormalizer normalize);
    // The text of qDebug() << label << value: the line a pass writes at the start of a row.
    static QString rowDebugLine(const char *label, double value);

private:
    // The batch answering; its hooks carry a line out through the command table and send the
    // answers to the interpreter.
    BatchAnswers::Hooks batchHooks();
    BatchAnswers batch{runEngine, batchHooks()};

    // --- image registration: helpers of its workflow ---
};

#endif
