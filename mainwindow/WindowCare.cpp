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

namespace {
// A window's place on the screen: its frame. Before the window manager has framed it, the frame
// is taken to be as large around it as the main window's is.
QRect frameOf(const QWidget *w, const QWidget *framed)
{
    const QRect frame = w->frameGeometry();
    if (frame.size() != w->size())
        return frame;
    const QRect known = framed->frameGeometry();
    const QPoint inset = framed->geometry().topLeft() - known.topLeft();
    return QRect(frame.topLeft(), w->size() + known.size() - framed->size()).translated(-inset);
}

qint64 area(const QRect &r)
{
    return r.isEmpty() ? 0 : qint64(r.width()) * r.height();
}

// What a window put at `r` would hide: the pixels of `views` (the image view and its colour
// bar) it covers, and the controls of the other windows shown (a control counts as much as
// `controlWeight` pixels of the view, about one button's room).
constexpr qint64 controlWeight = 2000;
qint64 coverage(const QRect &r, const QList<QRect> &views, const QList<const QWidget *> &others)
{
    qint64 cost = 0;
    for (const QRect &v : views)
        cost += area(r.intersected(v));
    for (const QWidget *o : others) {
        if (!o->isVisible() || !r.intersects(o->frameGeometry()))
            continue;
        const QList<QWidget *> controls = o->findChildren<QWidget *>();
        for (const QWidget *c : controls) {
            const bool control = c->inherits("QAbstractButton") || c->inherits("QLineEdit") || c->inherits("QComboBox")
                || c->inherits("QAbstractSpinBox") || c->inherits("QAbstractSlider");
            if (control && c->isVisibleTo(o) && r.intersects(QRect(c->mapToGlobal(QPoint(0, 0)), c->size())))
                cost += controlWeight;
        }
    }
    return cost;
}
} // namespace

QPoint WindowCare::leastCovering(const QWidget *w, const QList<QPoint> &preferred, const QRect *panel) const
{
    const QScreen *s = body.screen() ? body.screen() : QGuiApplication::primaryScreen();
    const QRect free = s ? s->availableGeometry() : QRect(QPoint(0, 0), w->size());
    const QSize size = frameOf(w, &body).size();
    const QWidget *view = body.findChild<QWidget *>(QStringLiteral("dispA"));
    QList<QRect> views;
    for (const QWidget *v : {view, windows.colorBar})
        if (v && v->isVisible())
            views << QRect(v->mapToGlobal(QPoint(0, 0)), v->size());
    QList<const QWidget *> others;
    for (const auto &p : windows.placed)
        if (p.first != w && p.first->isVisible())
            others << p.first;
    // A panel being placed counts where it goes, whole: as much as the view.
    if (panel)
        views << *panel;
    // The places asked for first, then the screen's corners and edges, a quarter of the room
    // apart; each kept on the screen.
    QList<QPoint> places = preferred;
    const int right = free.right() + 1 - size.width();
    const int bottom = free.bottom() + 1 - size.height();
    for (int x : {right, free.left(), free.left() + (right - free.left()) / 2})
        for (int k = 0; k <= 4; ++k)
            places << QPoint(x, free.top() + (bottom - free.top()) * k / 4);
    QPoint best;
    qint64 least = -1;
    for (QPoint p : places) {
        p.setX(std::max(free.left(), std::min(p.x(), right)));
        p.setY(std::max(free.top(), std::min(p.y(), bottom)));
        const qint64 cost = coverage(QRect(p, size), views, others);
        if (least < 0 || cost < least) {
            least = cost;
            best = p;
        }
    }
    return best;
}

void WindowCare::placeOnFirstShow()
{
    // The windows that come up by themselves go, when they first come up and were not put back
    // where the user left them, where they hide the least of the image view, its colour bar and
    // the other windows' controls: beside the main window when there is room.
    auto besideBody = [this](QWidget *w) {
        return [this, w] {
            const QScreen *s = body.screen() ? body.screen() : QGuiApplication::primaryScreen();
            const QRect free = s ? s->availableGeometry() : QRect();
            return QList<QPoint> {placeBeside(body.frameGeometry(), frameOf(w, &body).size(), free)};
        };
    };
    Tavrinel *spectrumView = windows.spectrumView;
    // The spectrum view comes up with the main window: it is placed once the main window is.
    onFirstShow(&body, [this, spectrumView, besideBody] {
        if (restored.contains(spectrumView) || !spectrumView->isVisible())
            return;
        const QScreen *s = body.screen() ? body.screen() : QGuiApplication::primaryScreen();
        if (s) {
            // Narrowed to the room right of the main window when it then fits there.
            const QRect free = s->availableGeometry();
            const int frame = frameOf(spectrumView, &body).width() - spectrumView->width();
            const int room = free.right() - body.frameGeometry().right() - frame;
            if (room < spectrumView->width() && room >= spectrumView->minimumSizeHint().width())
                spectrumView->resize(room, spectrumView->height());
        }
        moveFrame(spectrumView, leastCovering(spectrumView, besideBody(spectrumView)()));
        spectrumView->raise();
    });
    // The analysis panel: right of the colour bar first; then its spectrum view, below or beside
    // it first.
    Analyzer *analyzer = windows.analyzer;
    onFirstShow(analyzer, [this, analyzer] {
        const QScreen *s = body.screen() ? body.screen() : QGuiApplication::primaryScreen();
        const QRect free = s ? s->availableGeometry() : QRect();
        QRect panel = frameOf(analyzer, &body);
        if (!restored.contains(analyzer)) {
            // Without room beside the main window it comes up no taller than its rows need, so
            // that it hides as little of the image view as it can.
            if (free.right() - body.frameGeometry().right() < panel.width()) {
                analyzer->resize(analyzer->width(), analyzer->minimumSizeHint().height());
                panel = frameOf(analyzer, &body);
            }
            const QPoint barRight = windows.colorBar->mapToGlobal(QPoint(windows.colorBar->width(), 0));
            const QPoint at = leastCovering(analyzer, {QPoint(barRight.x() + 4, body.frameGeometry().top())});
            moveFrame(analyzer, at);
            panel.moveTopLeft(at);
        }
        Tavrinel *view = analyzer->view;
        if (!restored.contains(view) && view->isVisible()) {
            const QSize size = frameOf(view, &body).size();
            // The panel where it goes, not where it was.
            const QPoint at = leastCovering(
                view, {QPoint(panel.left(), panel.bottom() + 1), placeBeside(panel, size, free)}, &panel);
            moveFrame(view, at);
            view->raise();
        }
    });
    // Every other window, once framed, fits its screen (a panel that comes up taller than a
    // small screen, say), down to its least size.
    for (const auto &p : windows.placed)
        if (p.first != &body)
            onFirstShow(p.first, [w = p.first] { fitFrameOnScreen(w); });
    // The batch window, when it first comes up (for a red line, say).
    BatchCtrl *batchCtrl = windows.batchCtrl;
    onFirstShow(batchCtrl, [this, batchCtrl, besideBody] {
        if (restored.contains(batchCtrl))
            return;
        moveFrame(batchCtrl, leastCovering(batchCtrl, besideBody(batchCtrl)()));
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
            body.setProperty("placeRestored", body.size());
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
