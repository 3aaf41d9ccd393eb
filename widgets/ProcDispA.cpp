#include "widgets/ProcDispA.h"

#include <QPainter>

ProcDispA::ProcDispA(QWidget *parent)
    : DispA(parent)
{
    connect(this, SIGNAL(drawImage1(QPainter *)), this, SLOT(drawOnScreen(QPainter *)));
    connect(this, SIGNAL(mouseMoved0()), this, SLOT(onMouseMoved()));
    connect(this, SIGNAL(mousePressed0()), this, SLOT(onMousePressed()));
    connect(this, SIGNAL(mouseReleased0()), this, SLOT(onMouseReleased()));
    connect(this, SIGNAL(wheelMoved0()), this, SLOT(onWheelMoved()));
}

ProcDispA::~ProcDispA() = default;

// The first picture sets the view to the whole of it, as the image view does, so that the wheel
// has a window to zoom and the pointer reports picture coordinates; later pictures keep the view.
void ProcDispA::setImage(QImage *img)
{
    image = img;
    if (img && viewW == 0 && viewH == 0) {
        viewW = img->width();
        viewH = img->height();
    }
}

void ProcDispA::resetView()
{
    if (!image)
        return;
    viewX = 0;
    viewY = 0;
    viewW = image->width();
    viewH = image->height();
    update();
}

void ProcDispA::drawOnScreen(QPainter *p)
{
    if (!image)
        return;
    const int W = width();
    const int H = height();
    p->drawImage(QRectF(0, 0, W, H), *image, QRectF(viewX, viewY, viewW, viewH));
    coord.setScreen(0, 0, W, H);
    coord.setReal(viewX, viewY, viewX + viewW, viewY + viewH);
}

void ProcDispA::onMousePressed()
{
    update();
}

void ProcDispA::onMouseReleased()
{
    update();
}

void ProcDispA::onMouseMoved()
{
    // px / W × w + x, multiplied first so that whole zoom factors map pixel edges exactly.
    emit mouseMoved(mouse.current.x() * viewW / width() + viewX, mouse.current.y() * viewH / height() + viewY);
    update();
}

void ProcDispA::onWheelMoved()
{
    if (!zoomEnabled)
        return;
    zoomViewAbout(viewX, viewY, viewW, viewH, double(mouse.current.x()) / width(),
                  double(mouse.current.y()) / height(), wheelFactor);
    update();
}
