#include "widgets/WindowFit.h"

#include "gui/WidgetSettings.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

QSize fittedWindowSize(QSize natural, QSize free, int scrollBarWidth)
{
    const int tallest = free.height() - titleBarHeight;
    QSize fitted = natural;
    if (fitted.height() > tallest) {
        fitted.setHeight(std::max(tallest, 1));
        fitted.setWidth(fitted.width() + scrollBarWidth);
    }
    fitted.setWidth(std::max(1, std::min(fitted.width(), free.width())));
    return fitted;
}

QPoint placeBeside(QRect beside, QSize size, QRect screen)
{
    int x;
    if (beside.right() + size.width() <= screen.right())
        x = beside.right() + 1;
    else if (beside.left() - size.width() >= screen.left())
        x = beside.left() - size.width();
    else
        x = screen.right() + 1 - size.width();
    x = std::max(x, screen.left());
    int y = std::min(beside.top(), screen.bottom() + 1 - size.height());
    y = std::max(y, screen.top());
    return QPoint(x, y);
}

QSize firstWindowSize(QSize natural, QSize free, int scrollBarWidth, int lineHeight)
{
    const QSize withLine = natural + QSize(0, lineHeight);
    const QSize fitted = fittedWindowSize(withLine, free, scrollBarWidth);
    return fitted == withLine ? withLine : fittedWindowSize(natural, free, scrollBarWidth);
}

int statusLineHeight()
{
    QStatusBar line;
    line.addPermanentWidget(new QProgressBar);
    line.addWidget(new QLabel(QStringLiteral("Ag")));
    return line.sizeHint().height();
}

namespace {
class FirstShowWatcher : public QObject
{
public:
    FirstShowWatcher(QWidget *window, std::function<void()> first) : QObject(window), first(std::move(first))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && first) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    auto f = std::move(first);
                    first = nullptr;
                    f();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> first;
};
} // namespace

void onFirstShow(QWidget *window, std::function<void()> first)
{
    new FirstShowWatcher(window, std::move(first));
}

void keepWindowOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    QPoint at = frame.topLeft();
    at.setX(std::max(free.left(), std::min(at.x(), free.right() + 1 - frame.width())));
    at.setY(std::max(free.top(), std::min(at.y(), free.bottom() + 1 - frame.height())));
    if (at != frame.topLeft())
        moveFrame(window, at);
}

void bringToFront(QWidget *window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

namespace {
// The main window's scroll area. Until the window is first shown it asks for all of its
// contents, so that the window is laid out and sized as it would be without it; from then on it
// asks for nearly nothing, and the window may be made smaller.
class CentralScrollArea : public QScrollArea
{
public:
    explicit CentralScrollArea(QMainWindow *window) : window(window)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        window->installEventFilter(this);
    }

    QSize minimumSizeHint() const override
    {
        if (holding && widget())
            return widget()->minimumSizeHint();
        return QScrollArea::minimumSizeHint();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window && event->type() == QEvent::Show && holding) {
            // The window has just been laid out with every widget at its natural size.
            const QSize natural = window->size();
            holding = false;
            updateGeometry();
            if (QLayout *layout = window->layout())
                layout->activate();
            // A window put back where the user left it keeps its size: the one it had before its
            // contents, all asked for until now, made it larger.
            const QVariant kept = window->property("placeRestored");
            if (kept.canConvert<QSize>() && kept.toSize().isValid()) {
                window->resize(kept.toSize());
                return QScrollArea::eventFilter(watched, event);
            }
            const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
            const QSize free = screen ? screen->availableGeometry().size() : natural;
            const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
            // Room for the status line too, where the screen has it, so that a line shown later
            // does not make the contents scroll.
            window->resize(firstWindowSize(natural, free, bar, statusLineHeight()));
            // Its frame too, once the window manager has drawn it.
            fitFrameOnScreen(window);
        }
        return QScrollArea::eventFilter(watched, event);
    }

private:
    QMainWindow *window;
    bool holding = true;
};
} // namespace

QScrollArea *makeCentralScrollable(QMainWindow *window)
{
    QWidget *contents = window->takeCentralWidget();
    auto *area = new CentralScrollArea(window);
    area->setObjectName(QStringLiteral("centralScrollArea"));
    area->setWidget(contents);
    window->setCentralWidget(area);
    return area;
}

RowsScrollArea::RowsScrollArea(int rowsHeight, QWidget *parent)
    : QScrollArea(parent)
    , rowsHeight(rowsHeight)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QSize RowsScrollArea::bounded(QSize contents) const
{
    if (contents.height() <= rowsHeight)
        return contents;
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return QSize(contents.width() + bar, rowsHeight);
}

QSize RowsScrollArea::sizeHint() const
{
    return widget() ? bounded(widget()->sizeHint().expandedTo(widget()->minimumSizeHint())) : QSize();
}

QSize RowsScrollArea::minimumSizeHint() const
{
    return widget() ? bounded(widget()->minimumSizeHint()) : QSize();
}

bool RowsScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // Rows added or taken away: the area asks its own layout for its new size.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

RowsScrollArea *makeRowsScrollable(QWidget *rows, int rowsHeight)
{
    QWidget *holder = rows->parentWidget();
    QLayout *layout = holder ? holder->layout() : nullptr;
    auto *area = new RowsScrollArea(rowsHeight, holder);
    area->setObjectName(rows->objectName() + QStringLiteral("Scroll"));
    if (layout)
        delete layout->replaceWidget(rows, area);
    area->setWidget(rows); // the area watches its widget's events from here on
    return area;
}
