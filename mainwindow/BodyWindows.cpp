// The main window's care of its windows (mainwindow/WindowCare.h) built with the windows it
// places, the shortcuts with the batch guide, and the save panel's results file.
#include "mainwindow/Body.h"

#include "app/Globals.h"
#include "panels/BatchCtrl.h"
#include "panels/CalibCtrl.h"
#include "panels/EOFSetup.h"
#include "panels/SaveDataCfg.h"
#include "panels/SelectDataFiles.h"
#include "widgets/FileDialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QShortcut>
#include <QTextBrowser>

namespace {
// The batch guide, from the program's resources, in a window of its own over `parent`.
void showBatchGuide(QWidget *parent)
{
    auto *guide = parent->findChild<QTextBrowser *>(QStringLiteral("batchGuide"));
    if (!guide) {
        guide = new QTextBrowser(parent);
        guide->setObjectName(QStringLiteral("batchGuide"));
        guide->setWindowFlag(Qt::Window);
        guide->setWindowTitle(Body::tr("Batch Guide"));
        guide->setOpenExternalLinks(true);
        QFile file(QStringLiteral(":/docs/batch.md"));
        if (file.open(QIODevice::ReadOnly))
            guide->setMarkdown(QString::fromUtf8(file.readAll()));
        guide->resize(900, 700);
    }
    guide->show();
    guide->raise();
    guide->activateWindow();
}
} // namespace

void Body::setupWindowCare()
{
    // The windows whose places are kept, each under the name of its settings group.
    const QVector<QPair<QWidget *, QString>> placed = {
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
    };
    care = std::make_unique<WindowCare>(*this, WindowCare::Windows {analyzer, spectrumView, batchCtrl, ui.CBar, placed},
                                        *runs.frame);

    // Shortcuts: the files, the save, quitting by the same way as closing, the guide, the panels.
    auto key = [this](const QKeySequence &k, auto f) {
        auto *s = new QShortcut(k, this);
        s->setContext(Qt::ApplicationShortcut);
        connect(s, &QShortcut::activated, this, f);
    };
    key(QKeySequence::Open, [this] { ui.SelectI1Files->Select->click(); });
    key(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_O), [this] { ui.SelectI0Files->Select->click(); });
    key(QKeySequence::Save, [this] { ui.SaveData->click(); });
    key(QKeySequence(Qt::CTRL + Qt::Key_Q), [this] { close(); });
    key(QKeySequence(Qt::Key_F1), [this] { showBatchGuide(this); });
    key(QKeySequence(Qt::Key_F2), [this] { analyzer->show(); analyzer->raise(); });
    key(QKeySequence(Qt::Key_F3), [this] { calibCtrl->show(); calibCtrl->raise(); });
    key(QKeySequence(Qt::Key_F4), [this] { imgProc.show(); imgProc.raise(); });
    key(QKeySequence(Qt::Key_F5), [this] { spectrumView->show(); spectrumView->raise(); });
    key(QKeySequence(Qt::Key_F6), [this] { saveDataCfg->show(); saveDataCfg->raise(); });
    key(QKeySequence(Qt::Key_F7), [this] { batchCtrl->show(); batchCtrl->raise(); });
    key(QKeySequence(Qt::Key_F12), [this] { care->showAbout(); });

    // The save panel's results file.
    saveResultsDialog = new QFileDialog(saveDataCfg, tr("Save Results (HDF5)"), existingFolderOr(DataRoot), QString());
    saveResultsDialog->setWindowFlag(Qt::Dialog);
    setUpFileDialog(saveResultsDialog);
    saveResultsDialog->setFileMode(QFileDialog::AnyFile);
    saveResultsDialog->setAcceptMode(QFileDialog::AcceptSave);
    saveResultsDialog->setNameFilters({tr("HDF5 Files (*.h5 *.hdf5)"), tr("Any Files (* *.*)")});
    saveResultsDialog->setDefaultSuffix(QStringLiteral("h5"));
    connect(saveDataCfg, &SaveDataCfg::saveResults, saveResultsDialog, &QWidget::show);
    connect(saveResultsDialog, &QFileDialog::fileSelected, this, [this](const QString &f) {
        if (flows.mapExport->saveResults(f))
            care->showStatusLine(tr("Saved %1").arg(QFileInfo(f).fileName()), false);
    });
}
