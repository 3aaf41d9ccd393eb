#include "widgets/WindowFit.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

QSize fittedWindowSize(QSize natural, QSize free, int scrollBarWidth)
{
    const int tallest = std::min(free.height(), tallestFramedWindow) - titleBarHeight;
    QSize fitted = natural;
    if (fitted.height() > tallest) {
        fitted.setHeight(std::max(tallest, 1));
        fitted.setWidth(fitted.width() + scrollBarWidth);
    }
    fitted.setWidth(std::max(1, std::min(fitted.width(), free.width())));
    return fitted;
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
            const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
            const QSize free = screen ? screen->availableGeometry().size() : natural;
            const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
            window->resize(fittedWindowSize(natural, free, bar));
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
