#include "mainwindow/WindowCare.h"

#include "app/Log.h"
#include "gui/ProgramInfo.h"
#include "gui/WidgetSettings.h"
#include "mainwindow/Body.h"
#include "panels/BatchCtrl.h"
#include "widgets/WindowFit.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>

#include <algorithm>

WindowCare::WindowCare(Body &window, Windows windows, const MapRunFrame &runFrame)
    : body(window)
    , windows(std::move(windows))
    , runFrame(runFrame)
{
    lineTimer.setSingleShot(true);
    QObject::connect(&lineTimer, &QTimer::timeout, this, [this] { clearLine(); });
    qApp->installEventFilter(this);

    // A failure of anything the user did shows in the status bar as well as in the log.
    connect(failureLog(), &FailureLog::failed, this, [this](const QString &text) { showStatusLine(text, true); });
    placeOnFirstShow();
}

void WindowCare::placeOnFirstShow()
{
    // The windows that come up with the main window go beside it, on its screen, once it is
    // placed.
    Tavrinel *spectrumView = windows.spectrumView;
    onFirstShow(&body, [this, spectrumView] {
        if (!restored.contains(spectrumView) && spectrumView->isVisible()) {
            const QScreen *s = body.screen() ? body.screen() : QGuiApplication::primaryScreen();
            if (s) {
                // Narrowed to the room right of the main window when it then fits there.
                const QRect free = s->availableGeometry();
                const int frame = spectrumView->frameGeometry().width() - spectrumView->width();
                const int room = free.right() - body.frameGeometry().right() - frame;
                if (room < spectrumView->width() && room >= spectrumView->minimumSizeHint().width())
                    spectrumView->resize(room, spectrumView->height());
                spectrumView->move(placeBeside(body.frameGeometry(), spectrumView->frameGeometry().size(), free));
            }
            spectrumView->raise();
        }
    });
    // The analysis panel leaves as much of the map and its colour bar in sight as the screen
    // allows: it goes right of the bar or against the screen's right edge, and its spectrum view
    // where it covers neither the panel nor the bar.
    Analyzer *analyzer = windows.analyzer;
    onFirstShow(analyzer, [this, analyzer] {
        const QScreen *s = body.screen() ? body.screen() : QGuiApplication::primaryScreen();
        if (!s)
            return;
        const QRect free = s->availableGeometry();
        const QWidget *colorBar = windows.colorBar;
        if (!restored.contains(analyzer)) {
            const QPoint barRight = colorBar->mapToGlobal(QPoint(colorBar->width(), 0));
            const QSize size = analyzer->frameGeometry().size();
            int x = std::max(barRight.x() + 4, free.left());
            x = std::min(x, free.right() + 1 - size.width());
            const int y = std::max(free.top(), std::min(body.frameGeometry().top(), free.bottom() + 1 - size.height()));
            analyzer->move(std::max(x, free.left()), y);
        }
        Tavrinel *view = analyzer->view;
        if (!restored.contains(view) && view->isVisible()) {
            // The first place that covers neither the panel nor the colour bar, else the first
            // that leaves the colour bar alone: below the panel, beside it, in a lower corner.
            const QRect panel = analyzer->frameGeometry();
            const QRect bar(colorBar->mapToGlobal(QPoint(0, 0)), colorBar->size());
            const QSize size = view->frameGeometry().size();
            const int low = std::max(free.top(), free.bottom() + 1 - size.height());
            const QList<QPoint> places
                = {QPoint(panel.left(), panel.bottom() + 1), placeBeside(panel, size, free),
                   QPoint(std::max(free.left(), free.right() + 1 - size.width()), low), QPoint(free.left(), low)};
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

    // The batch window, when it first comes up (for a red line, say), beside the main window.
    BatchCtrl *batchCtrl = windows.batchCtrl;
    onFirstShow(batchCtrl, [this, batchCtrl] {
        if (restored.contains(batchCtrl))
            return;
        const QScreen *s = body.screen() ? body.screen() : QGuiApplication::primaryScreen();
        if (s)
            batchCtrl->move(
                placeBeside(body.frameGeometry(), batchCtrl->frameGeometry().size(), s->availableGeometry()));
        batchCtrl->raise();
    });
}

bool WindowCare::eventFilter(QObject *watched, QEvent *event)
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

void WindowCare::keepGrownWindowOnScreen(QObject *watched, const QResizeEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || !w->isWindow() || w == &body || !w->isVisible() || !event->oldSize().isValid())
        return;
    if (event->size().width() <= event->oldSize().width() && event->size().height() <= event->oldSize().height())
        return;
    bool placed = false;
    for (const auto &p : windows.placed)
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

void WindowCare::clearLine()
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

void WindowCare::restoreWindowPlaces(bool keep)
{
    keepAtClose = keep;
    const QList<QRect> screens = availableScreenAreas();
    for (const auto &w : windows.placed) {
        if (!restoreWindowPlace(w.first, QStringLiteral("windows/") + w.second, screens))
            continue;
        restored.insert(w.first);
        // The main window keeps the size it comes back with instead of fitting its contents.
        if (w.first == &body)
            body.setProperty("placeRestored", true);
    }
}

void WindowCare::saveWindowPlaces()
{
    for (const auto &w : windows.placed)
        // A window never shown has no place of its own: the one kept before stays.
        if (w.first->testAttribute(Qt::WA_WState_Created))
            saveWidgetGeometry(w.first, QStringLiteral("windows/") + w.second, false);
}

void WindowCare::showStatusLine(const QString &text, bool failure)
{
    QString shown = text.trimmed();
    if (shown.isEmpty())
        return;
    QStatusBar *bar = body.statusBar();
    if (!line) {
        auto *label = new QLabel;
        label->setObjectName(QStringLiteral("statusLine"));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        bar->addWidget(label, 1);
        bar->setSizeGripEnabled(false);
        line = label;
    }
    line->setStyleSheet(failure ? QStringLiteral("color: rgb(200, 0, 0);") : QString());
    line->setText(shown.section(QLatin1Char('\n'), 0, 0));
    line->setToolTip(shown);
    line->show();
    const QSize size = body.size();
    bar->show();
    // The window keeps its size; its contents scroll when the line takes room from them.
    if (body.isVisible() && body.size() != size)
        body.resize(size);
    lineTimer.start(statusLineMs);
}

QString WindowCare::statusLineText() const
{
    return line && !line->isHidden() ? line->text() : QString();
}

void WindowCare::logSaved(const QStringList &fileNames)
{
    if (!fileNames.isEmpty())
        logProgressLine(Body::tr("Saved %1").arg(fileNames.join(QStringLiteral(", "))));
}

void WindowCare::reportSaved(const QStringList &files)
{
    QStringList names;
    for (const QString &f : files)
        names << QFileInfo(f).fileName();
    if (names.isEmpty())
        return;
    showStatusLine(Body::tr("Saved %1").arg(names.join(QStringLiteral(", "))), false);
    logSaved(names);
}

void WindowCare::logProgressLine(const QString &text)
{
    if (windows.batchCtrl)
        windows.batchCtrl->Log(text + QLatin1Char('\n'));
}

void WindowCare::quitByScriptLine()
{
    quitByScript = true;
    emit body.finishing();
}

bool WindowCare::resultsUnsaved() const
{
    return !unsavedMaps.isEmpty() || (runFrame.running() && runFrame.serial() != savedRunSerial);
}

void WindowCare::noteMapsMade(const QVector<MapData *> &maps)
{
    for (const MapData *m : maps) {
        if (m && m->data)
            unsavedMaps.insert(m);
    }
}

void WindowCare::noteResultsSaved(const MapData *saved)
{
    if (saved) {
        unsavedMaps.remove(saved);
        return;
    }
    savedRunSerial = runFrame.serial();
    unsavedMaps.clear();
}

bool WindowCare::mayClose()
{
    // Closed by hand (also by Ctrl+Q) with maps of a 2D run not saved: asked once.
    if (!quitByScript && resultsUnsaved() && !asked) {
        asked = true;
        const bool quit = confirmQuit ? confirmQuit()
                                      : QMessageBox::question(&body, QString::fromLatin1(programName()),
                                                              Body::tr("Results not saved. Quit anyway?"))
                == QMessageBox::Yes;
        if (!quit) {
            asked = false;
            return false;
        }
    }
    if (keepAtClose)
        saveWindowPlaces();
    return true;
}

void WindowCare::showAbout()
{
    QMessageBox::about(&body, Body::tr("About %1").arg(QString::fromLatin1(programName())),
                       Body::tr("<p><b>%1</b> %2</p><p>Imaging X-ray absorption spectroscopy: absorption spectra "
                                "and maps from stacks of images taken at many X-ray energies.</p>")
                           .arg(QString::fromLatin1(programName()), QStringLiteral(SORBENTINE_VERSION)));
}
