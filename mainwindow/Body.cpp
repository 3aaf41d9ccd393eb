// Construction of the main window, the wiring of its panels and threads, and shutdown.
#include "mainwindow/Body.h"

#include "app/Globals.h"
#include "app/Startup.h"
#include "batch/BatchDispatcher.h"
#include "gui/FileDialogSettings.h"
#include "image/LoadTiff.h"
#include "mainwindow/BodyCommands.h"
#include "mainwindow/LcfRun.h"
#include "mainwindow/WindowCare.h"
#include "panels/AElemsConds.h"
#include "panels/Analyzer2.h"
#include "panels/BatchCtrl.h"
#include "panels/CalibCtrl.h"
#include "panels/EOFSetup.h"
#include "panels/ElemCtrl.h"
#include "panels/LCFReference.h"
#include "panels/SaveDataCfg.h"
#include "panels/SelectDataFiles.h"
#include "panels/SelectImgDialog.h"
#include "spectrum/ElementTable.h"
#include "widgets/ColorBarScale.h"
#include "widgets/ColorTables.h"
#include "widgets/FileDialogs.h"
#include "widgets/WindowFit.h"
#include "widgets/WorkProgress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QFileDialog>
#include <QGridLayout>
#include <QThread>
#include <QToolBox>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {
QFileDialog *newSaveDialog(QWidget *parent, const QStringList &filters, const QString &folder, const QString &title)
{
    auto *d = new QFileDialog(parent, QString(), QString(), QString());
    d->setWindowTitle(title);
    d->setDirectory(folder);
    d->setFileMode(QFileDialog::AnyFile);
    d->setAcceptMode(QFileDialog::AcceptSave);
    setUpFileDialog(d);
    if (!filters.isEmpty())
        d->setNameFilters(filters);
    return d;
}

// The tool box takes the room its largest page needs: no page is squeezed behind scroll bars,
// and opening another page never makes the window grow.
void fitToolBoxPages(QToolBox *box)
{
    QSize page;
    // The pages are hidden, so their layouts still hold the hints of the untranslated texts.
    for (QWidget *w : box->findChildren<QWidget *>())
        w->updateGeometry();
    for (QLayout *l : box->findChildren<QLayout *>())
        l->invalidate();
    for (int i = 0; i < box->count(); ++i)
        page = page.expandedTo(box->widget(i)->sizeHint().expandedTo(box->widget(i)->minimumSizeHint()));
    // The page titles and frames: what the box needs beyond its open page.
    const int titles = box->sizeHint().height() - box->currentWidget()->sizeHint().height();
    box->setMinimumSize(box->minimumSize().expandedTo(QSize(page.width(), titles + page.height())));
}

// The program ends within a bounded time whatever its threads do. A thread still busy when
// the time is up (a read from a file that never ends, a line of millions of items) still uses
// the objects the destructor would delete, and the statics that exit would destroy: the
// process then ends at once, its output flushed, without destroying anything.
constexpr int shutdownWaitMs = 1500;

void waitForThreadsOrEnd(std::initializer_list<QThread *> threads)
{
    QDeadlineTimer deadline(shutdownWaitMs);
    for (QThread *t : threads)
        if (t)
            t->quit();
    bool allStopped = true;
    for (QThread *t : threads)
        if (t && !t->wait(deadline))
            allStopped = false;
    if (allStopped)
        return;
    qDebug().noquote() << QStringLiteral("A worker thread did not stop within %1 ms: the program ends now")
                              .arg(shutdownWaitMs);
    std::fflush(nullptr);
    std::_Exit(forcedExitStatus());
}
} // namespace

Body::Body(QWidget *parent)
    : QMainWindow(parent, Qt::WindowFlags())
    , dispModeGroup(nullptr)
    , imgProc(nullptr)
    , bgFileSelect(nullptr)
    , bgView(nullptr)
{
    // Every dialog has the window it is opened from as its parent, so that it comes up in front.
    // Each is made when first opened, in the data folder as it is now.
    dataFolder = existingFolderOr(DataRoot);
    darkDialog.makeWith([this] {
        auto *d = new SelectImgDialog(nullptr, dataFolder);
        d->setParent(this, Qt::Dialog);
        d->setFileMode(QFileDialog::ExistingFiles);
        d->setAcceptMode(QFileDialog::AcceptOpen);
        d->setNameFilters(
            {tr("RVNQ Files, IMG Files, Tiff Files (*.dat *.img *.tif *.tiff)"), tr("Any Files (* *.*)")});
        d->setWindowTitle(tr("Dark Image"));
        connect(d, &QFileDialog::fileSelected, this, &Body::selectedDark);
        return d;
    });

    loadVictoreenTable();

    registerMetaTypes();
    // Crossing as bare addresses in the loaders' and the map's signals.
    qRegisterMetaType<TiffData *>("TiffData*");
    qRegisterMetaType<AnalyzeCond>("AnalyzeCond");

    ui.setupUi(this);
    // Laid out tighter than the style's margins and spacings: the window keeps within a full-HD
    // screen's height in both languages, nothing cut.
    ui.gridLayout->setContentsMargins(4, 4, 4, 4);
    ui.gridLayout->setSpacing(3);
    ui.gridLayout_18->setSpacing(3);
    ui.gridLayout_16->setContentsMargins(0, 0, 0, 0);
    ui.ToolBox->layout()->setSpacing(0);
    fitToolBoxPages(ui.ToolBox);
    makeCentralScrollable(this);

    currentColorBar = ui.CBar;
    ui.CBarAll->setText(tr("Set All"));
    connect(ui.CBar, &ColorBar::cBarUpdating, this, &Body::cBarUpdating);
    connect(ui.CBarAll, &QPushButton::clicked, this, &Body::cBarUpdated);
    addColorBarScale();

    dispModeGroup.addButton(ui.ShowData, 0);
    dispModeGroup.addButton(ui.ShowI0, 1);
    dispModeGroup.addButton(ui.ShowShiftMap, 2);
    dispModeGroup.addButton(ui.ShowResAnalysis, 3);

    cx = cy = 0;
    ui.HCross->orientation = 0;
    ui.VCross->orientation = 1;

    suggestEdgeEnergy();
    connect(ui.SuggestingElm, &QLineEdit::editingFinished, this, &Body::newElmSuggested);
    connect(ui.SuggestingEdge, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &Body::newEdgeSuggested);

    setupBatch();
    setupLoaders();
    setupViewConnections();
    setupCalibCtrl();
    setupSpectrumView();
    setupAnalyzer();
    setupAnalyzer2();
    setupSaveDialogs();
    setupSaveEachDialog();
    setupProcButtons();
    setupImgProc();
    setupFourierButton();
    setupSumUp();
    setupStackAnalysis();
    setupRunProgress();
    setupWindowCare();

    connect(ui.CheckVals, &QPushButton::clicked, this, &Body::showAnalyzedVals);

    bgFileSelect.setWindowTitle(tr("BG File"));
    bgFileSelect.dialog.setWindowTitle(tr("BG Spectrum"));
    bgView.setWindowTitle(tr("BG Specturm"));
    bgView.autoScale = true;
    bgView.Normalized->setChecked(false);
    connect(ui.SelectBG, &QPushButton::clicked, &bgFileSelect, &QWidget::show);
    connect(ui.ShowBG, &QPushButton::clicked, &bgView, &QWidget::show);
    connect(&bgFileSelect, &XafsFileSelect::newFile, this, &Body::selectedBG);
    connect(&bgFileSelect, &XafsFileSelect::cleared, this, &Body::clearedBG);

    bundle.reset(new WindowParts {ui,
                                  imageStacks,
                                  runEngine,
                                  batch,
                                  *calib,
                                  flows,
                                  *phases,
                                  *runs.frame,
                                  *runs.lcf,
                                  *runs.elements,
                                  analyzer,
                                  analyzer2,
                                  calibCtrl,
                                  stackAnalysis,
                                  saveDataCfg,
                                  imgProc,
                                  bgFileSelect,
                                  bgView,
                                  spectrumView,
                                  windows,
                                  dispModeGroup,
                                  batchCtrl,
                                  dispatcher,
                                  workProgress,
                                  *care,
                                  darkDialog,
                                  saveImageDialog,
                                  saveDataDialog,
                                  saveEachDialog,
                                  saveResultsDialog,
                                  cx,
                                  cy,
                                  phaseWiring->map(),
                                  *phaseWiring});
}

void Body::setupBatch()
{
    batchThread = new QThread();
    dispatcher = new BatchDispatcher();
    dispatcher->moveToThread(batchThread);
    batchThread->start(QThread::InheritPriority);

    batchCtrl = new BatchCtrl(nullptr);
    batchCtrl->connectDispatcher(dispatcher);

    connect(ui.BatchCtrlB, &QPushButton::clicked, batchCtrl, &QWidget::show);
    connect(dispatcher, &BatchDispatcher::execCmdSig, this, &Body::execCmdSlot, Qt::QueuedConnection);
}

BatchAnswers::Hooks Body::batchHooks()
{
    BatchAnswers::Hooks hooks;
    hooks.carryOut = [this](const CmdLine &cmd) { return BatchCommands::carryOut(*this, cmd); };
    // The answer goes out with the line it is for, so that the answer of a line of a run that
    // Exec has replaced in the meantime does not move the new run on.
    hooks.answered = [this](quint64 line) {
        BatchDispatcher::postAnswer(dispatcher, line);
        emit finishBatchExec();
    };
    return hooks;
}

void Body::setupLoaders()
{
    ui.SelectI1Files->Select->setText(tr("I1 Data"));
    ui.SelectI1Files->eofSetup->setWindowTitle(QStringLiteral("I1 Data"));
    ui.SelectI0Files->Select->setText(tr("I0 Data"));
    ui.SelectI0Files->eofSetup->setWindowTitle(QStringLiteral("I0 Data"));
    ui.SelectI1Files->dialog.setWindowTitle(tr("I1 Images"));
    ui.SelectI0Files->dialog.setWindowTitle(tr("I0 Images"));
    // Beside the image files: files that hold a whole stack, and for I0 an I0 spectrum.
    for (SelectDataFiles *panel : {ui.SelectI1Files, ui.SelectI0Files})
        panel->dialog.change([this, panel](SelectImgDialog *d) {
            QStringList filters = d->nameFilters();
            const int at = qMax(0, filters.size() - 1);
            filters.insert(at, tr("HDF5 Stacks (*.h5 *.hdf5 *.nxs)"));
            filters.insert(at + 1, tr("Stack Headers (*.hdr)"));
            filters.insert(at + 2, tr("Xradia Files (*.txrm *.xrm)"));
            if (panel == ui.SelectI0Files)
                filters.insert(at + 3, tr("I0 Spectra (*.xsp)"));
            // First, one entry for every kind the panel reads.
            QStringList patterns;
            for (int i = 0; i < filters.size() - 1; ++i)
                patterns.append(filters[i]
                                    .section(QLatin1Char('('), -1)
                                    .section(QLatin1Char(')'), 0, 0)
                                    .split(QLatin1Char(' '), Qt::SkipEmptyParts));
            patterns.removeDuplicates();
            filters.prepend(tr("All supported files (%1)").arg(patterns.join(QLatin1Char(' '))));
            d->setNameFilters(filters);
        });
    ui.TotalI0ofI1XAFS->dialog.setWindowTitle(tr("Total I0 of I1"));
    ui.TotalI0ofI0XAFS->dialog.setWindowTitle(tr("Total I0 of I0"));

    imageStacks.start({ui.SelectI1Files, ui.SelectI0Files, ui.CBar}, imagesHandedOver);
    LoadTiff *i1Loader = imageStacks.loader(ImageStacks::Stack::I1);
    LoadTiff *i0Loader = imageStacks.loader(ImageStacks::Stack::I0);
    connect(this, &Body::loadI1Files, i1Loader, &LoadTiff::loadTiffs);
    connect(i1Loader, &LoadTiff::loaded, this, &Body::loadedI1);
    // The end of every loader call, counted so that a superseded load is recognised.
    connect(i1Loader, &LoadTiff::finishLoadFiles, this, [this] { imageStacks.loadEnded(ImageStacks::Stack::I1); });
    connect(this, &Body::loadI0Files, i0Loader, &LoadTiff::loadTiffs);
    connect(i0Loader, &LoadTiff::loaded, this, &Body::loadedI0);
    connect(i0Loader, &LoadTiff::finishLoadFiles, this, [this] { imageStacks.loadEnded(ImageStacks::Stack::I0); });

    auto *progress = workProgress = new WorkProgress(this);
    for (LoadTiff *loader : {i1Loader, i0Loader}) {
        connect(loader, &LoadTiff::progressed, progress, &WorkProgress::progressed);
        connect(loader, &LoadTiff::finishLoadFiles, progress, &WorkProgress::ended);
    }
    connect(&runEngine, &RunEngine::progressed, progress, &WorkProgress::progressed);
    connect(&runEngine, &RunEngine::ended, progress, &WorkProgress::ended);

    connect(ui.SelectI1Files, &SelectDataFiles::filesSelected, this, &Body::readI1Files);
    connect(ui.SelectI0Files, &SelectDataFiles::filesSelected, this, &Body::readI0Files);
    connect(ui.SelectI1Files, &SelectDataFiles::clear, this, &Body::clearI1Files);
    connect(ui.SelectI0Files, &SelectDataFiles::clear, this, &Body::clearI0Files);
    connect(ui.SelectI1Files, &SelectDataFiles::currentIndexChanged, this, &Body::showData);

    connect(ui.SelectDark, &QPushButton::clicked, this, [this] { darkDialog()->show(); });
    connect(ui.ClearDark, &QPushButton::clicked, this, &Body::clearDark);

    for (XafsFileSelect *picker : {ui.TotalI0ofI1XAFS, ui.TotalI0ofI0XAFS}) {
        picker->setMaxSelectBW(50);
        picker->setMaxClearBW(50);
    }
    connect(ui.TotalI0ofI1XAFS, &XafsFileSelect::newFile, this, &Body::newTotalI0ofI1File);
    connect(ui.TotalI0ofI0XAFS, &XafsFileSelect::newFile, this, &Body::newTotalI0ofI0File);
}

void Body::setupViewConnections()
{
    connect(ui.ShowData, &QRadioButton::toggled, this, &Body::selectedDataI0);
    connect(ui.Prev, &QToolButton::clicked, this, &Body::prev);
    connect(ui.Next, &QToolButton::clicked, this, &Body::next);
    connect(ui.SeekBar, &QSlider::sliderMoved, this, &Body::sliderMoved);
    // Keys, clicks on the groove and the wheel move the handle without sliderMoved: they take
    // the same way as a drag. Setting the slider from the program triggers no action.
    connect(ui.SeekBar, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderNoAction && action != QAbstractSlider::SliderMove)
            sliderMoved(ui.SeekBar->sliderPosition());
    });
    connect(ui.ZoomIn, &QPushButton::clicked, ui.dispA, &ImgDispA::setViewWAsSelectedArea);
    connect(ui.ResetScale, &QPushButton::clicked, ui.dispA, &ImgDispA::resetImageViewWindow);
    connect(ui.dispA, &ImgDispA::mouseMoved, this, QOverload<double, double>::of(&Body::showXafsSpectrum));
    connect(ui.dispA, &DispA::drawImage2, this, &Body::draw);
    connect(ui.dispA, &DispA::mouseMoved0, this, &Body::onMouseMovedInDispA);
    connect(ui.SquarePixels, &QCheckBox::toggled, this, &Body::setSquarePixels);
}

void Body::setupCalibCtrl()
{
    imageStacks.shiftMap().setNo(0);
    calibCtrl = new CalibCtrl(nullptr);
    calib = std::make_unique<Calibration>(*calibCtrl, imageStacks.shiftMap(), calibrationHooks());
    calibCtrl->saveDialog.setWindowTitle(tr("Save Energy Shift Map"));
    calibCtrl->loadDialog.setWindowTitle(tr("Load Energy Shift Map"));
    connect(ui.OpenCalibCtrl, &QPushButton::clicked, calibCtrl, &QWidget::show);
    connect(calibCtrl, &CalibCtrl::newStdFileLoaded, this, &Body::newStdFile);
    connect(calibCtrl, &CalibCtrl::execCalibration, this, &Body::execCalibration, Qt::QueuedConnection);
    connect(this, &Body::doCalibNextPoint, this, &Body::calibNextPoint, Qt::QueuedConnection);
    connect(ui.ShowShiftMap, &QRadioButton::toggled, this, &Body::showShiftMap);
    connect(calibCtrl, &CalibCtrl::saveEMap, this, QOverload<QString>::of(&Body::saveEMap));
    connect(calibCtrl, &CalibCtrl::loadEMap, this, &Body::loadEMap);
    connect(calibCtrl, &CalibCtrl::clearMap, this, &Body::clearShiftMap);
    ui.dispA->setShowOverlayer(ui.ShowShiftMap->isChecked());
}

void Body::setupSpectrumView()
{
    spectrumView = new Tavrinel(nullptr);
    spectrumView->setWindowTitle(tr("Spectrum at the position"));
    spectrumView->show();
    windows.append(spectrumView);
    connect(ui.ShowTavrinel, &QPushButton::clicked, spectrumView, &QWidget::show);
}

void Body::setupAnalyzer()
{
    analyzer = new Analyzer(nullptr);
    connect(ui.ShowAnalyzer, &QPushButton::clicked, analyzer, &Analyzer::show);
    connect(analyzer, &Analyzer::askAnalyzeCond, this, &Body::askAnalyzeCond);
    connect(analyzer, &Analyzer::askAnalyze, this, &Body::startLCF2DAnalysis);
    connect(analyzer, &Analyzer::askAnalyze, analyzer, &Analyzer::showFirstUsedReference);
    connect(analyzer, &Analyzer::askAnalyzeElems, this, &Body::startElems2DAnalysis);
    // The run a panel's button started, shown when it ends.
    for (auto asked : {&Analyzer::askAnalyze, &Analyzer::askAnalyzeElems}) {
        connect(analyzer, asked, this, [this] {
            if (runs.frame->running())
                panelRun = runs.frame->serial();
        });
    }
    connect(analyzer, &Analyzer::askRAAnalyze, this, &Body::startRA2DAnalysis);
    connect(analyzer, &Analyzer::saveWeightsAsked, this, [this](const QString &file) {
        if (runs.lcf->saveWeightsTable(file))
            care->reportSaved({file});
    });
    connect(analyzer, &Analyzer::changedSelection, this, &Body::selectedNewRef);
    connect(ui.ShowResAnalysis, &QRadioButton::toggled, this, &Body::showResAnalysis);
    connect(analyzer, &Analyzer::loadMap, this, &Body::loadMap);
    setupRunConnections();
    setupWorkflows();
}

void Body::setupAnalyzer2()
{
    analyzer2 = new Analyzer2(nullptr);
    ui.ShowAnalyzer2->setVisible(ShowAnalyzer2Button);
    connect(ui.ShowAnalyzer2, &QPushButton::clicked, analyzer2, &QWidget::show);
    connect(this, &Body::doCollectQInfo, analyzer2, &Analyzer2::doCollectQInfo);
}

void Body::setupSaveDialogs()
{
    saveImageDialog.makeWith([this] {
        QFileDialog *d
            = newSaveDialog(this, {tr("Image File (*.png)"), tr("Any Files (* *.*)")}, dataFolder, tr("Save Image"));
        connect(d, &QFileDialog::fileSelected, this, &Body::saveImage);
        return d;
    });
    connect(ui.SaveImage, &QPushButton::clicked, this, [this] { saveImageDialog()->show(); });

    saveDataDialog.makeWith([this] {
        QFileDialog *d = newSaveDialog(this, {}, dataFolder, tr("Save Data"));
        connect(d, &QFileDialog::fileSelected, this, &Body::saveData);
        return d;
    });
    saveDataCfg = new SaveDataCfg(nullptr);
    connect(ui.SaveDataCfgB, &QPushButton::clicked, saveDataCfg, &QWidget::show);
    connect(ui.SaveData, &QPushButton::clicked, this, &Body::showSaveDataDialog);
    connect(ui.SaveFlatDark, &QPushButton::clicked, this, &Body::saveFlatDark);
}

void Body::setupSaveEachDialog()
{
    saveEachDialog.makeWith([this] {
        QFileDialog *d = newSaveDialog(this, {tr("XAFS Spectra (*.dat)"), tr("Any Files (* *.*)")}, dataFolder,
                                       tr("Save Each Spectrum"));
        connect(d, &QFileDialog::fileSelected, this, &Body::saveEachSpectrum);
        return d;
    });
    connect(ui.SaveEachSpectrum, &QPushButton::clicked, this, [this] { saveEachDialog()->show(); });
}

void Body::setupProcButtons()
{
    connect(ui.DeGlitch, &QPushButton::clicked, this, &Body::deglitch);
    connect(ui.ShowProcImg, &QCheckBox::toggled, this, &Body::showProcImg);
    connect(ui.NormalizeEShift, &QPushButton::clicked, this, &Body::normalizeEShift);
}

void Body::setupImgProc()
{
    connect(ui.ShowImgProc, &QPushButton::clicked, &imgProc, &QWidget::show);
    connect(&imgProc, &ImgProc::askGiveData, this, &Body::giveProcData);
    connect(&imgProc, &ImgProc::imgShift, this, &Body::setImgShift);
    connect(&imgProc, &ImgProc::askClearAllShifts, this, &Body::clearAllShifts);
}

void Body::setupFourierButton()
{
    connect(ui.ExecFourierA, &QPushButton::clicked, this, &Body::execFourierA);
}

void Body::setupSumUp()
{
    connect(analyzer, &Analyzer::askSumUp, this, &Body::doSumUp);
}

ImageStacks::Hooks Body::stackHooks()
{
    ImageStacks::Hooks h;
    h.stopPass = [this] { stopPassBeforeDataChange(); };
    h.shown = [this](ImageStacks::Stack s, bool spectrum) {
        if (spectrum)
            showXafsSpectrum();
        if (s == ImageStacks::Stack::I1)
            refreshI1Stack();
    };
    h.i1ListEnded = [this] { finishedLoadI1Files(); };
    h.loadSummary = [this](ImageStacks::Stack, const QString &line) {
        if (batchCtrl)
            batchCtrl->Log(line + QLatin1Char('\n'));
    };
    h.loadEnded = [this](ImageStacks::Stack s, quint64 call) {
        loadEnded(s == ImageStacks::Stack::I1 ? BatchWait::I1Load : BatchWait::I0Load, call);
    };
    h.readI0Files = [this](const QStringList &files) { readI0Files(files, true); };
    h.selectDark = [this](const QString &file) { selectedDark(file); };
    h.clearDark = [this] { clearDark(); };
    h.clearForNewList = [this](ImageStacks::Stack s) {
        if (s == ImageStacks::Stack::I1) {
            clearI1Files();
            spectrumView->autoScale = true;
        } else {
            clearI0Files();
        }
    };
    return h;
}

void Body::closeEvent(QCloseEvent *event)
{
    if (!care->mayClose()) {
        event->ignore();
        return;
    }
    imageStacks.dropLoads();
    emit finishing();
    event->accept();
}

// Every thread is stopped and waited for before anything it reads or answers goes: a loader
// still reading a list stops at the next file, the interpreter finishes the line it handles,
// and the analysis worker the spectrum it analyses.
void Body::stopWorkerThreads()
{
    imageStacks.stopLoaders();
    waitForThreadsOrEnd({imageStacks.loaderThread(ImageStacks::Stack::I1),
                         imageStacks.loaderThread(ImageStacks::Stack::I0), batchThread, analyzer->thread});
    // Images handed over but not yet taken are deleted rather than lost with their events.
    closing = true;
    batch.close();
    imageStacks.shutDown();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void Body::addColorBarScale()
{
    auto *grid = qobject_cast<QGridLayout *>(ui.CBar->parentWidget()->layout());
    if (!grid)
        return;
    int row, column, rows, columns;
    grid->getItemPosition(grid->indexOf(ui.CBar), &row, &column, &rows, &columns);
    auto *scale = new ColorBarScale(ui.CBar, ui.CBar->parentWidget());
    scale->setObjectName(QStringLiteral("CBarScale"));
    grid->addWidget(scale, row, column + columns, rows, 1);
}

Body::~Body()
{
    bundle.reset(); // its parts go below
    // No pool thread may read the images deleted below, and no pass starts again: the events
    // delivered while the threads stop (a queued calibration step, a held batch line) find
    // the engine shut down.
    runEngine.shutDown();
    stopWorkerThreads();
    writeFileDialogSettingsOnce(this);

    ui.dispA->setData(nullptr);
    ui.dispA->overlay = nullptr;
    imageStacks.release();
    qDeleteAll(windows);
    windows.clear();
    spectrumView = nullptr;
    delete calibCtrl;
    calibCtrl = nullptr;
    runs.reset(); // it holds the panel and the panel's maps
    phases.reset();
    edges.reset();
    flows.release(); // they hold the panel's maps
    phaseWiring.reset(); // it wires the panel
    delete stackAnalysis;
    stackAnalysis = nullptr;
    edgePanel = nullptr; // a window of this one's, deleted with its children
    delete analyzer;
    analyzer = nullptr;
    delete saveImageDialog.release();
    delete saveResultsDialog.release(); // a dialog over the save panel
    delete saveDataCfg;
    saveDataCfg = nullptr;

    qApp->removeEventFilter(care.get());
    // Stopped above, so nothing of theirs runs any more; the windows close with the program.
    delete dispatcher;
    delete batchThread;
    delete batchCtrl;
    delete analyzer2;
    delete saveDataDialog.release();
    delete saveEachDialog.release();
    if (currentColorBar == ui.CBar)
        currentColorBar = nullptr;
}
