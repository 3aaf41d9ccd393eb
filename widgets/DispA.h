#ifndef SORBENTINE_DISPA_H
#define SORBENTINE_DISPA_H

#include "widgets/ChCoord.h"
#include "widgets/MouseC.h"

#include <QFrame>

class QMouseEvent;
class QPaintEvent;
class QPainter;
class QWheelEvent;

// Base of every widget that draws data. It paints a white background and hands the painter on
// through drawImage1 and drawImage2; mouse and wheel events are recorded in `mouse` and turned
// into parameterless signals. Subclasses and owners do their work in slots on these signals and
// set up `coord` while they draw.
class DispA : public QFrame
{
    Q_OBJECT

public:
    explicit DispA(QWidget *parent = nullptr);
    ~DispA() override;

    bool zoomEnabled = true; // subclasses zoom on the wheel only while set
    bool panEnabled = true;  // subclasses pan on Shift+drag only while set
    ChCoord coord;
    MouseC mouse;
    double wheelSteps = 0;  // notches of the last wheel event, negative towards the user
    double wheelFactor = 1; // 1.1 or 1/1.1, written with wheelSteps

signals:
    void drawImage1(QPainter *p);
    void drawImage2(QPainter *p);
    void mouseMoved0();
    void mousePressed0();
    void mouseReleased0();
    void mouseDoubleClicked0();
    void wheelMoved0();

public slots:
    // Moves the recorded pointer to the screen point of a real point, as a plain move.
    void setRealMousePos(double x, double y);
    void setScreenMousePos(int x, int y);

protected:
    // Brings `coord` up to date before a position set by program is mapped through it. Views
    // that set their mapping only while painting override it, so that a move right after a
    // resize or a direct change of their view, before any repaint, maps through what is now in
    // force rather than through the last picture's mapping.
    virtual void syncCoord() { }

protected slots:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
};

// Scales a view window (x, y, w, h) by f about the point at the fraction (gx, gy) of the
// widget, so the image point under the pointer stays where it is; f < 1 zooms in.
void zoomViewAbout(double &x, double &y, double &w, double &h, double gx, double gy, double f);

#endif
