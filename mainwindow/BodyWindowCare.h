#ifndef SORBENTINE_BODYWINDOWCARE_H
#define SORBENTINE_BODYWINDOWCARE_H

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

class Body;
class QLabel;
class QResizeEvent;

// What the main window keeps for its windows' places and its status line
// (mainwindow/BodyWindows.cpp). It watches the window's clicks and keys: the next one clears
// the status line.
struct Body::WindowCare : public QObject
{
    explicit WindowCare(Body &body);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void clearLine();
    // A panel that was wholly on its screen and grows past its edge (its rows grew wider, say)
    // moves back onto it, when it fits there.
    void keepGrownWindowOnScreen(QObject *watched, const QResizeEvent *event);

    Body &body;
    QPointer<QLabel> line;
    QTimer lineTimer;
    bool keepAtClose = false;
    bool asked = false;
    QSet<QWidget *> restored; // windows put back where they were: not placed anew
};

#endif
