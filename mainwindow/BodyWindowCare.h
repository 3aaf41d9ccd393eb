#ifndef SORBENTINE_BODYWINDOWCARE_H
#define SORBENTINE_BODYWINDOWCARE_H

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

class Body;
class QLabel;

// What the main window keeps for its windows' places and its status line
// (mainwindow/BodyWindows.cpp). It watches the window's clicks and keys: the next one clears
// the status line.
struct Body::WindowCare : public QObject
{
    explicit WindowCare(Body &body);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void clearLine();

    Body &body;
    QPointer<QLabel> line;
    QTimer lineTimer;
    bool keepAtClose = false;
    bool asked = false;
    QSet<QWidget *> restored; // windows put back where they were: not placed anew
};

#endif
