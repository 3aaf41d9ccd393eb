// The main window's care of its windows: where they come up and come back, the status line of
// failures and saves, the shortcuts, the About box and the question at close.
#include "mainwindow/Body.h"

#include "app/FailureLineHook.h"
#include "app/Globals.h"
#include "app/Log.h"
#include "app/Startup.h"
#include "gui/ProgramInfo.h"
#include "gui/WidgetSettings.h"
#include "mainwindow/BodyWindowCare.h"
#include "panels/BatchCtrl.h"
#include "panels/CalibCtrl.h"
#include "panels/EOFSetup.h"
#include "panels/SaveDataCfg.h"
#include "panels/SelectDataFiles.h"
#include "widgets/FileDialogs.h"
#include "widgets/WindowFit.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTextBrowser>

#include <algorithm>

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

Body::WindowCare::WindowCare(Body &body) : body(body)
{
    lineTimer.setSingleShot(true);
    QObject::connect(&lineTimer, &QTimer::timeout, this, [this] { clearLine(); });
}

bool Body::WindowCare::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type t = event->type();
    if (t == QEvent::Resize)
        keepGrownWindowOnScreen(watched, static_cast<const QResizeEvent *>(event));
    // The next action in the main window takes the line away.
    if ((t == QEvent::MouseButtonPress || t == QEvent::KeyPress) && line && !line->isHidden()) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w->window() == &body)
            clearLine();
    }
    return false;
}

void Body::WindowCare::keepGrownWindowOnScreen(QObject *watched, const QResizeEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || !w->isWindow() || w == &body || !w->isVisible() || !event->oldSize().isValid())
        return;
    if (event->size().width() <= event->oldSize().width() && event->size().height() <= event->oldSize().height())
        return;
    bool placed = false;
    for (const auto &p : body.placedWindows())
        placed = placed || p.first == w;
    const QScreen *s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!placed || !s)
        return;
    const QRect free = s->availableGeometry();
    const QRect frame = w->frameGeometry();
    const QRect before(frame.topLeft(), frame.size() - event->size() + event->oldSize());
    if (free.contains(before) && !free.contains(frame) && frame.width() <= free.width()
        && frame.height() <= free.height())
        keepWindowOnScreen(w);
}

void Body::WindowCare::clearLine()
{
    lineTimer.stop();
    if (!line)
        return;
    line->clear();
    line->hide();
    // The bar goes when nothing else shows in it.
    bool others = false;
    for (const QWidget *w : body.statusBar()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        others = others || (w != line && !w->isHidden() && !w->inherits("QSizeGrip"));
    if (!others)
        body.statusBar()->hide();
}

void Body::setupWindowCare()
{
    care = std::make_unique<WindowCare>(*this);
    qApp->installEventFilter(care.get());

    // A failure of anything the user did shows in the status bar as well as in the log.
    connect(failureLog(), &FailureLog::failed, this, [this](const QString &line) { showStatusLine(line, true); });

    // The windows that come up with this one go beside it, on its screen, once it is placed.
    onFirstShow(this, [this] {
        if (!care->restored.contains(spectrumView) && spectrumView->isVisible()) {
            const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
            if (s) {
                // Narrowed to the room right of this window when it then fits there.
                const QRect free = s->availableGeometry();
                const int frame = spectrumView->frameGeometry().width() - spectrumView->width();
                const int room = free.right() - frameGeometry().right() - frame;
                if (room < spectrumView->width() && room >= spectrumView->minimumSizeHint().width())
                    spectrumView->resize(room, spectrumView->height());
                spectrumView->move(placeBeside(frameGeometry(), spectrumView->frameGeometry().size(), free));
            }
            spectrumView->raise();
        }
    });
    // The analysis panel leaves as much of the map and its colour bar in sight as the screen
    // allows: it goes right of the bar or against the screen's right edge, and its spectrum view
    // where it covers neither the panel nor the bar.
    onFirstShow(analyzer, [this] {
        const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
        if (!s)
            return;
        const QRect free = s->availableGeometry();
        if (!care->restored.contains(analyzer)) {
            const QPoint barRight = ui.CBar->mapToGlobal(QPoint(ui.CBar->width(), 0));
            const QSize size = analyzer->frameGeometry().size();
            int x = std::max(barRight.x() + 4, free.left());
            x = std::min(x, free.right() + 1 - size.width());
            const int y = std::max(free.top(), std::min(frameGeometry().top(), free.bottom() + 1 - size.height()));
            analyzer->move(std::max(x, free.left()), y);
        }
        Tavrinel *view = analyzer->view;
        if (!care->restored.contains(view) && view->isVisible()) {
            // The first place that covers neither the panel nor the colour bar, else the first
            // that leaves the colour bar alone: below the panel, beside it, in a lower corner.
            const QRect panel = analyzer->frameGeometry();
            const QRect bar(ui.CBar->mapToGlobal(QPoint(0, 0)), ui.CBar->size());
            const QSize size = view->frameGeometry().size();
            const int low = std::max(free.top(), free.bottom() + 1 - size.height());
            const QList<QPoint> places = {QPoint(panel.left(), panel.bottom() + 1), placeBeside(panel, size, free),
                                          QPoint(std::max(free.left(), free.right() + 1 - size.width()), low),
                                          QPoint(free.left(), low)};
            QPoint at = places.at(2);
            bool found = false;
            for (int pass = 0; pass < 2 && !found; ++pass)
                for (const QPoint &p : places) {
                    const QRect r(p, size);
                    if (free.contains(r) && !r.intersects(bar) && (pass == 1 || !r.intersects(panel))) {
                        at = p;
                        found = true;
                        break;
                    }
                }
            view->move(at);
            view->raise();
        }
    });

    // The batch window, when it first comes up (for a red line, say), beside this one.
    onFirstShow(batchCtrl, [this] {
        if (care->restored.contains(batchCtrl))
            return;
        const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
        if (s)
            batchCtrl->move(placeBeside(frameGeometry(), batchCtrl->frameGeometry().size(), s->availableGeometry()));
        batchCtrl->raise();
    });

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
    key(QKeySequence(Qt::Key_F12), [this] { showAbout(); });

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
            showStatusLine(tr("Saved %1").arg(QFileInfo(f).fileName()), false);
    });
}

QVector<QPair<QWidget *, QString>> Body::placedWindows() const
{
    QVector<QPair<QWidget *, QString>> w = {
        {const_cast<Body *>(this), QStringLiteral("MainWindow")},
        {analyzer, QStringLiteral("AnalysisPanel")},
        {analyzer->view, QStringLiteral("AnalyzingSpectrum")},
        {spectrumView, QStringLiteral("SpectrumAtThePosition")},
        {const_cast<Tavrinel *>(&bgView), QStringLiteral("BGSpectrum")},
        {calibCtrl, QStringLiteral("CalibrationPanel")},
        {const_cast<ImgProc *>(&imgProc), QStringLiteral("ImageProcessor")},
        {saveDataCfg, QStringLiteral("SavePanel")},
        {ui.SelectI1Files->eofSetup, QStringLiteral("EnergyPanelI1")},
        {ui.SelectI0Files->eofSetup, QStringLiteral("EnergyPanelI0")},
        {batchCtrl, QStringLiteral("BatchWindow")},
    };
    return w;
}

void Body::restoreWindowPlaces(bool keepAtClose)
{
    care->keepAtClose = keepAtClose;
    const QList<QRect> screens = availableScreenAreas();
    for (const auto &w : placedWindows()) {
        if (!restoreWindowPlace(w.first, QStringLiteral("windows/") + w.second, screens))
            continue;
        care->restored.insert(w.first);
        // The main window keeps the size it comes back with instead of fitting its contents.
        if (w.first == this)
            setProperty("placeRestored", true);
    }
}

void Body::saveWindowPlaces()
{
    for (const auto &w : placedWindows())
        // A window never shown has no place of its own: the one kept before stays.
        if (w.first->testAttribute(Qt::WA_WState_Created))
            saveWidgetGeometry(w.first, QStringLiteral("windows/") + w.second, false);
}

void Body::showStatusLine(const QString &text, bool failure)
{
    QString shown = text.trimmed();
    if (shown.isEmpty())
        return;
    if (!care->line) {
        auto *label = new QLabel;
        label->setObjectName(QStringLiteral("statusLine"));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        statusBar()->addWidget(label, 1);
        statusBar()->setSizeGripEnabled(false);
        care->line = label;
    }
    care->line->setStyleSheet(failure ? QStringLiteral("color: rgb(200, 0, 0);") : QString());
    care->line->setText(shown.section(QLatin1Char('\n'), 0, 0));
    care->line->setToolTip(shown);
    care->line->show();
    const QSize size = this->size();
    statusBar()->show();
    // The window keeps its size; its contents scroll when the line takes room from them.
    if (isVisible() && this->size() != size)
        resize(size);
    care->lineTimer.start(statusLineMs);
}

void Body::logSaved(const QStringList &fileNames)
{
    if (!fileNames.isEmpty())
        logProgressLine(tr("Saved %1").arg(fileNames.join(QStringLiteral(", "))));
}

void Body::logProgressLine(const QString &line)
{
    if (batchCtrl)
        batchCtrl->Log(line + QLatin1Char('\n'));
}

QString Body::statusLineText() const
{
    return care->line && !care->line->isHidden() ? care->line->text() : QString();
}

void Body::quitByScriptLine()
{
    quitByScript = true;
    emit finishing();
}

bool Body::resultsUnsaved() const
{
    return runs.frame && runs.frame->serial() != savedRunSerial;
}

void Body::noteResultsSaved()
{
    if (runs.frame)
        savedRunSerial = runs.frame->serial();
}

void Body::showAbout()
{
    QMessageBox::about(this, tr("About %1").arg(QString::fromLatin1(programName())),
                       tr("<p><b>%1</b> %2</p><p>Imaging X-ray absorption spectroscopy: absorption spectra "
                          "and maps from stacks of images taken at many X-ray energies.</p>")
                           .arg(QString::fromLatin1(programName()), QStringLiteral(SORBENTINE_VERSION)));
}
