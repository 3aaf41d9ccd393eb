#ifndef SORBENTINE_PROCDISPA_H
#define SORBENTINE_PROCDISPA_H

#include "widgets/DispA.h"

#include <QImage>

// Shows a picture its owner builds and keeps (processed, binarised or compared image), a view
// rectangle of it stretched over the widget, zoomed with the wheel about the pointer. A view of
// zero size shows the whole picture.
class ProcDispA : public DispA
{
    Q_OBJECT

public:
    explicit ProcDispA(QWidget *parent = nullptr);
    ~ProcDispA() override;

    QImage *image = nullptr; // not owned
    double viewX = 0, viewY = 0, viewW = 0, viewH = 0; // image pixels

    void setImage(QImage *img);
    void resetView();

signals:
    void mouseMoved(double x, double y);

public slots:
    void drawOnScreen(QPainter *p);
    void onMousePressed();
    void onMouseReleased();
    void onMouseMoved();
    void onWheelMoved();
};

#endif
