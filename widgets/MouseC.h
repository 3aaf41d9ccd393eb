#ifndef SORBENTINE_MOUSEC_H
#define SORBENTINE_MOUSEC_H

#include <QObject>
#include <QPoint>

class QMouseEvent;

// The mouse state of a painting widget, recorded before its signals go out so that the slots
// can read positions, buttons and modifiers of the last move, press, release and double click.
class MouseC : public QObject
{
    Q_OBJECT

public:
    MouseC();

    QPoint previous; // current before the last move, press, release or programmatic move
    QPoint current;
    QPoint press;
    QPoint release;
    QPoint doubleClick;
    bool pressed = false; // from a press to the following release
    int button = Qt::NoButton;
    int pressButton = Qt::NoButton;
    int releaseButton = Qt::NoButton;
    int doubleClickButton = Qt::NoButton;
    Qt::KeyboardModifiers modifiers;
    Qt::KeyboardModifiers pressModifiers;
    Qt::KeyboardModifiers releaseModifiers;
    Qt::KeyboardModifiers doubleClickModifiers;

    void recordMove(QMouseEvent *e);
    void recordPress(QMouseEvent *e);
    void recordRelease(QMouseEvent *e);
    void recordDoubleClick(QMouseEvent *e);

    // Left button 0..7, right 8..15 (plus the modifier index: none 0, Shift 1, Ctrl 2, Alt 3,
    // Shift+Ctrl 4, Shift+Alt 5, Ctrl+Alt 6, all three 7); any other button 16.
    static int mouseModeCode(int button, Qt::KeyboardModifiers m);
};

#endif
