// Construction of the main window, the wiring of its panels and threads, and shutdown.
#include "mainwindow/Body.h"

#include "panels/AElemsConds.h"
#include "panels/Analyzer2.h"
#include "panels/ElemCtrl.h"
#include "panels/LCFReference.h"
#include "app/FileDialogSettings.h"
#include "app/Globals.h"
#include "app/Startup.h"
#include "batch/BatchCtrl.h"
#include "batch/BatchDispatcher.h"
#include "panels/EOFSetup.h"
#include "image/LoadTiff.h"
#include "panels/SelectDataFiles.h"
#include "panels/SelectImgDialog.h"
#include "mainwindow/CalibCtrl.h"
#include "mainwindow/SaveDataCfg.h"
#include "spectrum/ElementTable.h"
#include "widgets/ColorTables.h"
#include "widgets/FileDialogs.h"
#include "widgets/WindowFit.h"
#include "widgets/WorkProgress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QThread>
#include <QToolBox>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {
QFileDialog *newSaveDialog(const QStringList &filters)
{
    auto *d = new QFileDialog(nullptr, QString(), QString(), QString());
    d->setDirectory(existingFolderOr(DataRoot));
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
    : QMainWindow(parent, Qt::WindowFlags()),
      darkDialog(nullptr),
      dispModeGroup(nullptr),
      imgProc(nullptr),
      bgFileSelect(nullptr),
      bgView(nullptr)
{
    darkDialog.setDirectory(existingFolderOr(DataRoot));
    darkDialog.setFileMode(QFileDialog::ExistingFiles);
    darkDialog.setAcceptMode(QFileDialog::AcceptOpen);
    darkDialog.setNameFilters({tr("RVNQ Files, IMG Files, Tiff Files (*.dat *.img *.tif *.tiff)"),
                               tr("Any Files (* *.*)")});
    darkDialog.setWindowTitle(tr("Dark Image"));

    loadVictoreenTable();

    registerMetaTypes();
    // Crossing as bare addresses in the loaders' and the map's signals.
    qRegisterMetaType<TiffData *>("TiffData*");
    qRegisterMetaType<AnalyzeCond>("AnalyzeCond");

    ui.setupUi(this);
    fitToolBoxPages(ui.ToolBox);
    makeCentralScrollable(this);

    currentColorBar = ui.CBar;
    ui.CBarAll->setText(tr("Set All"));
    connect(ui.CBar, &ColorBar::cBarUpdating, this, &Body::cBarUpdating);
    connect(ui.CBarAll, &QPushButton::clicked, this, &Body::cBarUpdated);

    dispModeGroup.addButton(ui.ShowData, 0);
    dispModeGroup.addButton(ui.ShowI0, 1);
    dispModeGroup.addButton(ui.ShowShiftMap, 2);
    dispModeGroup.addButton(ui.ShowResAnalysis, 3);

    imgW = imgH = -1;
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

    connect(ui.CheckVals, &QPushButton::clicked, this, &Body::showAnalyzedVals);

    bgFileSelect.setWindowTitle(tr("BG File"));
    bgFileSelect.dialog->setWindowTitle(tr("BG Spectrum"));
    bgView.setWindowTitle(tr("BG Specturm"));
    bgView.autoScale = true;
    bgView.Normalized->setChecked(false);
    connect(ui.SelectBG, &QPushButton::clicked, &bgFileSelect, &QWidget::show);
    connect(ui.ShowBG, &QPushButton::clicked, &bgView, &QWidget::show);
    connect(&bgFileSelect, &XafsFileSelect::newFile, this, &Body::selectedBG);
    connect(&bgFileSelect, &XafsFileSelect::cleared, this, &Body::clearedBG);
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
    // The answer goes out with the line it is for, so that the answer of a line of a run that
    // Exec has replaced in the meantime does not move the new run on.
    connect(this, &Body::finishBatchExec, this, [this] {
        const quint64 line = answeredLine;
        answeredLine = 0;
        BatchDispatcher::postAnswer(dispatcher, line);
    });
}

void Body::setupLoaders()
{
    ui.SelectI1Files->Select->setText(tr("I1 Data"));
    ui.SelectI1Files->eofSetup->setWindowTitle(QStringLiteral("I1 Data"));
    ui.SelectI0Files->Select->setText(tr("I0 Data"));
    ui.SelectI0Files->eofSetup->setWindowTitle(QStringLiteral("I0 Data"));
    ui.SelectI1Files->dialog->setWindowTitle(tr("I1 Images"));
    ui.SelectI0Files->dialog->setWindowTitle(tr("I0 Images"));
    // Beside the image files: files that hold a whole stack, and for I0 an I0 spectrum.
    for (SelectDataFiles *panel : {ui.SelectI1Files, ui.SelectI0Files}) {
        QStringList filters = panel->dialog->nameFilters();
        const int at = qMax(0, filters.size() - 1);
        filters.insert(at, tr("HDF5 Stacks (*.h5 *.hdf5 *.nxs)"));
        filters.insert(at + 1, tr("Stack Headers (*.hdr)"));
        if (panel == ui.SelectI0Files)
            filters.insert(at + 2, tr("I0 Spectra (*.xsp)"));
        panel->dialog->setNameFilters(filters);
    }
    ui.TotalI0ofI1XAFS->dialog->setWindowTitle(tr("Total I0 of I1"));
    ui.TotalI0ofI0XAFS->dialog->setWindowTitle(tr("Total I0 of I0"));

    i1Thread = new QThread();
    i1Loader = new LoadTiff();
    i1Loader->moveToThread(i1Thread);
    connect(this, &Body::loadI1Files, i1Loader, &LoadTiff::loadTiffs);
    connect(i1Loader, &LoadTiff::loaded, this, &Body::loadedI1);
    connect(i1Loader, &LoadTiff::finishLoadFiles, this, &Body::i1LoadEnded);
    i1Loader->limitHandedOver(imagesHandedOver);
    i1Thread->start(QThread::InheritPriority);

    i0Thread = new QThread();
    i0Loader = new LoadTiff();
    i0Loader->setStackPart(StackPart::Flats);
    i0Loader->moveToThread(i0Thread);
    connect(this, &Body::loadI0Files, i0Loader, &LoadTiff::loadTiffs);
    connect(i0Loader, &LoadTiff::loaded, this, &Body::loadedI0);
    connect(i0Loader, &LoadTiff::finishLoadFiles, this, &Body::i0LoadEnded);
    i0Loader->limitHandedOver(imagesHandedOver);
    i0Thread->start(QThread::InheritPriority);

    auto *progress = new WorkProgress(this);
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

    dark = nullptr;
    connect(ui.SelectDark, &QPushButton::clicked, &darkDialog, &QWidget::show);
    connect(ui.ClearDark, &QPushButton::clicked, this, &Body::clearDark);
    connect(&darkDialog, &QFileDialog::fileSelected, this, &Body::selectedDark);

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
}

void Body::setupCalibCtrl()
{
    shiftMap().setNo(0);
    calibCtrl = new CalibCtrl(nullptr);
    calib = std::make_unique<Calibration>(*calibCtrl, shiftMap(), calibrationHooks());
    calibCtrl->saveDialog->setWindowTitle(tr("Save Energy Shift Map"));
    calibCtrl->loadDialog->setWindowTitle(tr("Load Energy Shift Map"));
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
    connect(analyzer, &Analyzer::askRAAnalyze, this, &Body::startRA2DAnalysis);
    connect(analyzer, &Analyzer::changedSelection, this, &Body::selectedNewRef);
    connect(ui.ShowResAnalysis, &QRadioButton::toggled, this, &Body::showResAnalysis);
    connect(analyzer, &Analyzer::loadMap, this, &Body::loadMap);
    setupRunConnections();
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
    saveImageDialog = newSaveDialog({tr("Image File (*.png)"), tr("Any Files (* *.*)")});
    saveImageDialog->setWindowTitle(tr("Save Image"));
    connect(ui.SaveImage, &QPushButton::clicked, saveImageDialog, &QWidget::show);
    connect(saveImageDialog, &QFileDialog::fileSelected, this, &Body::saveImage);

    saveDataDialog = newSaveDialog({});
    saveDataDialog->setWindowTitle(tr("Save Data"));
    saveDataCfg = new SaveDataCfg(nullptr);
    connect(ui.SaveDataCfgB, &QPushButton::clicked, saveDataCfg, &QWidget::show);
    connect(ui.SaveData, &QPushButton::clicked, this, &Body::showSaveDataDialog);
    connect(saveDataDialog, &QFileDialog::fileSelected, this, &Body::saveData);
    connect(ui.SaveFlatDark, &QPushButton::clicked, this, &Body::saveFlatDark);
}

void Body::setupSaveEachDialog()
{
    saveEachDialog = newSaveDialog({tr("XAFS Spectra (*.dat)"), tr("Any Files (* *.*)")});
    saveEachDialog->setWindowTitle(tr("Save Each Spectrum"));
    connect(ui.SaveEachSpectrum, &QPushButton::clicked, saveEachDialog, &QWidget::show);
    connect(saveEachDialog, &QFileDialog::fileSelected, this, &Body::saveEachSpectrum);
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

void Body::closeEvent(QCloseEvent *event)
{
    dropLoads();
    emit finishing();
    event->accept();
}

// Every thread is stopped and waited for before anything it reads or answers goes: a loader
// still reading a list stops at the next file, the interpreter finishes the line it handles,
// and the analysis worker the spectrum it analyses.
void Body::stopWorkerThreads()
{
    i1Loader->requestStop();
    i0Loader->requestStop();
    waitForThreadsOrEnd({i1Thread, i0Thread, batchThread, analyzer->thread});
    // Images handed over but not yet taken are deleted rather than lost with their events.
    closing = true;
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

Body::~Body()
{
    // No pool thread may read the images deleted below, and no pass starts again: the events
    // delivered while the threads stop (a queued calibration step, a held batch line) find
    // the engine shut down.
    runEngine.shutDown();
    stopWorkerThreads();
    writeFileDialogSettingsOnce(this);

    ui.dispA->setData(nullptr);
    ui.dispA->overlay = nullptr;
    delete i1Loader;
    i1Loader = nullptr;
    delete i0Loader;
    i0Loader = nullptr;
    deleteStack(i1Stack);
    deleteStack(i0Stack);
    delete dark;
    dark = nullptr;
    qDeleteAll(windows);
    windows.clear();
    spectrumView = nullptr;
    delete calibCtrl;
    calibCtrl = nullptr;
    runs.reset(); // it holds the panel and the panel's maps
    delete analyzer;
    analyzer = nullptr;
    delete saveImageDialog;
    saveImageDialog = nullptr;
    delete saveDataCfg;
    saveDataCfg = nullptr;

    // Stopped above, so nothing of theirs runs any more; the windows close with the program.
    delete dispatcher;
    delete batchThread;
    delete i1Thread;
    delete i0Thread;
    delete batchCtrl;
    delete analyzer2;
    delete saveDataDialog;
    delete saveEachDialog;
    if (currentColorBar == ui.CBar)
        currentColorBar = nullptr;
}
