// The main window's care of its windows (mainwindow/WindowCare.h) built with the windows it
// places, the keys with the batch guide, and the save panel's results file.
#include "mainwindow/Body.h"

#include "app/BuildVariant.h"
#include "app/Globals.h"
#include "panels/Analyzer.h"
#include "panels/Analyzer2.h"
#include "panels/BatchCtrl.h"
#include "panels/CalibCtrl.h"
#include "panels/EOFSetup.h"
#include "panels/ImgProc.h"
#include "panels/SaveDataCfg.h"
#include "panels/SelectDataFiles.h"
#include "panels/SelectImgDialog.h"
#include "panels/StackAnalysis.h"
#include "panels/XafsFileSelect.h"
#include "widgets/FileDialogs.h"
#include "widgets/Tavrinel.h"
#include "widgets/WindowFit.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QShortcut>
#include <QTextBrowser>

namespace {
// The batch guide, from the program's resources, in a window of its own over `parent`, built
// hidden with the main window so that its place is kept with the others'.
QTextBrowser *makeBatchGuide(QWidget *parent)
{
    auto *guide = new QTextBrowser(parent);
    guide->setObjectName(QStringLiteral("batchGuide"));
    guide->setWindowFlag(Qt::Window);
    guide->setWindowTitle(Body::tr("Batch Guide"));
    guide->setOpenExternalLinks(true);
    guide->resize(900, 700);
    return guide;
}

void showBatchGuide(QTextBrowser *guide)
{
    if (guide->document()->isEmpty()) {
        QFile file(QStringLiteral(":/docs/batch.md"));
        if (file.open(QIODevice::ReadOnly))
            guide->setMarkdown(QString::fromUtf8(file.readAll()));
    }
    bringToFront(guide);
}
} // namespace

void Body::setupWindowCare()
{
    QTextBrowser *guide = makeBatchGuide(this);
    // The windows whose places are kept, each under the name of its settings group.
    QVector<QPair<QWidget *, QString>> placed = {
        {this, QStringLiteral("MainWindow")},
        {analyzer, QStringLiteral("AnalysisPanel")},
        {analyzer->view, QStringLiteral("AnalyzingSpectrum")},
        {spectrumView, QStringLiteral("SpectrumAtThePosition")},
        {&bgView, QStringLiteral("BGSpectrum")},
        {calibCtrl, QStringLiteral("CalibrationPanel")},
        {&imgProc, QStringLiteral("ImageProcessor")},
        {saveDataCfg, QStringLiteral("SavePanel")},
        {ui.SelectI1Files->eofSetup, QStringLiteral("EnergyPanelI1")},
        {ui.SelectI0Files->eofSetup, QStringLiteral("EnergyPanelI0")},
        {batchCtrl, QStringLiteral("BatchWindow")},
        {guide, QStringLiteral("BatchGuide")},
    };
    if (analyzer->ShowStackAnalysis)
        placed.append({stackAnalysis, QStringLiteral("StackAnalysisPanel")});
    care = std::make_unique<WindowCare>(*this, WindowCare::Windows {analyzer, spectrumView, batchCtrl, ui.CBar, placed},
                                        *runs.frame);

    // Every button that shows a window also brings it to the front when it is open behind others.
    const QVector<QPair<QAbstractButton *, QWidget *>> showButtons = {
        {ui.ShowTavrinel, spectrumView},      {ui.ShowAnalyzer, analyzer}, {ui.ShowAnalyzer2, analyzer2},
        {ui.OpenCalibCtrl, calibCtrl},        {ui.ShowImgProc, &imgProc},  {ui.SaveDataCfgB, saveDataCfg},
        {ui.BatchCtrlB, batchCtrl},           {ui.ShowBG, &bgView},        {ui.SelectBG, &bgFileSelect},
        {analyzer->ShowView, analyzer->view},
    };
    for (const auto &b : showButtons)
        connect(b.first, &QAbstractButton::clicked, b.second, [w = b.second] { bringToFront(w); });
    // The dialogs, made by the first click.
    const QVector<QPair<QAbstractButton *, OnFirstUse<QFileDialog> *>> dialogButtons
        = {{ui.SaveImage, &saveImageDialog}, {ui.SaveEachSpectrum, &saveEachDialog}};
    for (const auto &b : dialogButtons)
        connect(b.first, &QAbstractButton::clicked, this, [d = b.second] {
            if (QFileDialog *w = d->made())
                bringToFront(w);
        });
    connect(ui.SelectDark, &QAbstractButton::clicked, this, [this] {
        if (QFileDialog *w = darkDialog.made())
            bringToFront(w);
    });
    if (analyzer->ShowStackAnalysis)
        connect(analyzer->ShowStackAnalysis, &QAbstractButton::clicked, stackAnalysis,
                [w = stackAnalysis] { bringToFront(w); });

    // Keys, working from every window of the program: the files, the save, quitting by the same
    // way as closing, the guide, the panels, the About box.
    auto key = [this](const QKeySequence &k, auto f) {
        auto *s = new QShortcut(k, this);
        s->setContext(Qt::ApplicationShortcut);
        connect(s, &QShortcut::activated, this, f);
    };
    key(QKeySequence::Open, [this] { ui.SelectI1Files->Select->click(); });
    key(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_O), [this] { ui.SelectI0Files->Select->click(); });
    key(QKeySequence::Save, [this] { ui.SaveData->click(); });
    key(QKeySequence(Qt::CTRL + Qt::Key_Q), [this] { close(); });
    key(QKeySequence(Qt::Key_F1), [guide] { showBatchGuide(guide); });
    const QVector<QPair<Qt::Key, QWidget *>> panelKeys = {
        {Qt::Key_F2, analyzer},     {Qt::Key_F3, calibCtrl},   {Qt::Key_F4, &imgProc},
        {Qt::Key_F5, spectrumView}, {Qt::Key_F6, saveDataCfg}, {Qt::Key_F7, batchCtrl},
    };
    for (const auto &k : panelKeys)
        key(QKeySequence(k.first), [w = k.second] { bringToFront(w); });
    key(QKeySequence(Qt::Key_F12), [this] { care->showAbout(); });

    // The other two programs say which they are in their title.
    if constexpr (thisBuild == Build::SorbentineC)
        setWindowTitle(tr("SorbentineC"));
    if constexpr (thisBuild == Build::SorbentineD)
        setWindowTitle(tr("SorbentineD"));

    // The save panel's results file.
    saveResultsDialog.makeWith([this, folder = existingFolderOr(DataRoot)] {
        auto *d = new QFileDialog(saveDataCfg, tr("Save Results (HDF5)"), folder, QString());
        d->setWindowFlag(Qt::Dialog);
        setUpFileDialog(d);
        d->setFileMode(QFileDialog::AnyFile);
        d->setAcceptMode(QFileDialog::AcceptSave);
        d->setNameFilters({tr("HDF5 Files (*.h5 *.hdf5)"), tr("Any Files (* *.*)")});
        d->setDefaultSuffix(QStringLiteral("h5"));
        connect(d, &QFileDialog::fileSelected, this, [this](const QString &f) {
            if (flows.mapExport->saveResults(f))
                care->showStatusLine(tr("Saved %1").arg(QFileInfo(f).fileName()), false);
        });
        return d;
    });
    connect(saveDataCfg, &SaveDataCfg::saveResults, this, [this] {
        if (QFileDialog *d = saveResultsDialog())
            d->show();
    });
}
