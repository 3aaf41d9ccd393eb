/*
 * Copies each mouse event into plain fields that outlive the event, and turns a button with its
 * modifiers into one number that callers can compare.
 */
#include "widgets/MouseC.h"

#include <QMouseEvent>

namespace {
// Nearest whole pixel, a half going up.
QPoint roundedPos(const QMouseEvent *e)
{
    const QPointF p = e->localPos();
    return QPoint(qRound(p.x()), qRound(p.y()));
}
} // namespace

MouseC::MouseC()
    : QObject(nullptr)
{
}

void MouseC::recordMove(QMouseEvent *e)
{
    // Must come before current is overwritten; the difference of the two is the step of a drag.
    previous = current;
    current = roundedPos(e);
    // Qt reports NoButton for a move, so during a drag the held button is found in pressButton.
    button = e->button();
    modifiers = e->modifiers();
}

void MouseC::recordPress(QMouseEvent *e)
{
    previous = current;
    current = press = roundedPos(e);
    pressed = true;
    button = pressButton = e->button();
    modifiers = pressModifiers = e->modifiers();
}

void MouseC::recordRelease(QMouseEvent *e)
{
    previous = current;
    current = release = roundedPos(e);
    pressed = false;
    button = releaseButton = e->button();
    modifiers = releaseModifiers = e->modifiers();
}

void MouseC::recordDoubleClick(QMouseEvent *e)
{
    // Leaves previous, current and pressed as they were.
    doubleClick = roundedPos(e);
    button = doubleClickButton = e->button();
    modifiers = doubleClickModifiers = e->modifiers();
}

int MouseC::mouseModeCode(int button, Qt::KeyboardModifiers m)
{
    int base;
    if (button == Qt::LeftButton)
        base = 0;
    else if (button == Qt::RightButton)
        base = 8;
    else
        return 16;
    const bool shift = m & Qt::ShiftModifier;
    const bool ctrl = m & Qt::ControlModifier;
    const bool alt = m & Qt::AltModifier;
    // An enumeration of the combinations, not a bit set.
    int index = 0;
    // The larger combinations are tested first, since Ctrl+Alt would also match all three keys.
    // Right button with Shift+Ctrl: 8 + 4 = 12.
    if (shift && ctrl && alt)
        index = 7;
    else if (ctrl && alt)
        index = 6;
    else if (shift && alt)
        index = 5;
    else if (shift && ctrl)
        index = 4;
    else if (alt)
        index = 3;
    else if (ctrl)
        index = 2;
    else if (shift)
        index = 1;
    return base + index;
}
