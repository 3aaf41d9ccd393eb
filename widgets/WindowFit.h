#ifndef SORBENTINE_WINDOWFIT_H
#define SORBENTINE_WINDOWFIT_H

// Windows that fit the screen: a main window whose contents scroll when the window is smaller
// than they are, and that first comes up no larger than the free part of its screen.

#include <QScrollArea>
#include <QSize>

class QMainWindow;

#include <QList>
#include <QRect>

#include <functional>

// Room taken by a window manager's title bar above a window.
constexpr int titleBarHeight = 30;
// The tallest panel, title bar included, that still fits a work area 1000 pixels high.
constexpr int tallestFramedWindow = 1000;

// The first size of a window whose contents want `natural` on a screen whose free area is
// `free`: as large as the contents, but never taller than the free area less the title bar, nor
// wider than the free area. When the height is cut, the width grows by `scrollBarWidth` (within
// the free area) so that the vertical scroll bar does not make the contents scroll sideways too.
QSize fittedWindowSize(QSize natural, QSize free, int scrollBarWidth);

// Where a window of `size` goes beside `beside` (a window's frame): to its right when there is
// room on `screen` (a free area), else to its left, else at the right edge of the screen,
// overlapping `beside` as little as it can; vertically at the top of `beside`, within the screen.
QPoint placeBeside(QRect beside, QSize size, QRect screen);

// Calls `first` once, when `window` is shown for the first time (from the event loop, once the
// window has its place).
void onFirstShow(QWidget *window, std::function<void()> first);

// Moves a shown window, frame included, wholly onto the screen it is on, or the primary one.
void keepWindowOnScreen(QWidget *window);

// Shows `window` in front of the others and gives it the keyboard: shown when hidden, put back
// from an icon when minimised, raised and activated when it is already open behind others.
void bringToFront(QWidget *window);

// The height of a main window's status line holding a progress bar and a text.
int statusLineHeight();

// The first size of a main window: fittedWindowSize, with room for a status line of
// `lineHeight` below the contents where the free area has it.
QSize firstWindowSize(QSize natural, QSize free, int scrollBarWidth, int lineHeight);

// Puts the central widget of `window` into a frameless scroll area: the window can then be made
// smaller than its contents, which keep their own layout and scroll. When the window is first
// shown, it is sized to its contents as they were laid out before, fitted to its screen
// (fittedWindowSize). Returns the scroll area, the window's new central widget.
QScrollArea *makeCentralScrollable(QMainWindow *window);

// A scroll area that is as tall as its contents up to `rowsHeight` pixels and scrolls beyond:
// a list of rows that grows with them until it would make its window too tall. It never
// scrolls sideways: it is as wide as its contents plus the vertical scroll bar.
class RowsScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit RowsScrollArea(int rowsHeight, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSize bounded(QSize contents) const;
    int rowsHeight;
};

// Moves `rows` (a widget inside a layout) into a RowsScrollArea that takes its place there.
RowsScrollArea *makeRowsScrollable(QWidget *rows, int rowsHeight);

#endif
