#include "widgets/DispA.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>
#include <functional>

DispA::DispA(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setAttribute(Qt::WA_MouseTracking);
}

DispA::~DispA() = default;

void DispA::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    emit drawImage1(&painter);
    emit drawImage2(&painter);
    painter.end();
}

void DispA::mouseMoveEvent(QMouseEvent *e)
{
    if (e->modifiers() & Qt::AltModifier)
        return;
    mouse.recordMove(e);
    emit mouseMoved0();
    update();
}

void DispA::mousePressEvent(QMouseEvent *e)
{
    mouse.recordPress(e);
    emit mousePressed0();
}

void DispA::mouseReleaseEvent(QMouseEvent *e)
{
    mouse.recordRelease(e);
    emit mouseReleased0();
}

void DispA::mouseDoubleClickEvent(QMouseEvent *e)
{
    mouse.recordDoubleClick(e);
    emit mouseDoubleClicked0();
}

void DispA::wheelEvent(QWheelEvent *e)
{
    // One notch of 120 units is 1.0; no vertical component counts as a turn away (zoom in).
    wheelSteps = e->angleDelta().y() * 0.125 / 15;
    wheelFactor = wheelSteps < 0 ? 1.1 : 1 / 1.1;
    emit wheelMoved0();
}

namespace {
// Whole pixels are read back from a real point by truncation (int()); out-of-range values are
// clamped first so that the conversion is defined.
int truncatedPixel(double v)
{
    return int(qBound(-1e9, v, 1e9));
}

// The screen pixel for a real point: rounded, unless rounding crosses an edge of the real pixel
// the point lies in, in which case the neighbouring screen pixel on the other side is taken, so
// that reading the pointer back (and truncating it once) gives the pixel that was asked for.
// A screen pixel that maps back clear of the pixel's edges (up to one further screen pixel out)
// is preferred to one that lands on an edge, where the reader's arithmetic may fall on either
// side. Where no candidate qualifies (the view shows more than one real pixel per screen pixel)
// the rounded position stays.
int screenPixelFor(double screen, double real, const std::function<double(double)> &back)
{
    const double s = qBound(-1e9, screen, 1e9);
    const int rounded = qRound(s);
    const int target = truncatedPixel(real);
    const int below = int(std::floor(s));
    const int above = int(std::ceil(s));
    const int candidates[5] = {rounded, below, above, below - 1, above + 1};
    for (int c : candidates) {
        const double r = back(c);
        const double hair = 1e-9 * qMax(1.0, qAbs(r));
        if (truncatedPixel(r - hair) == target && truncatedPixel(r + hair) == target)
            return c;
    }
    for (int c : candidates) {
        if (truncatedPixel(back(c)) == target)
            return c;
    }
    return rounded;
}
} // namespace

void DispA::setRealMousePos(double x, double y)
{
    syncCoord();
    const double sx = coord.realToScreenX(x);
    const double sy = coord.realToScreenY(y);
    QPoint p = mouse.current;
    if (std::isfinite(sx) && std::isfinite(x))
        p.setX(screenPixelFor(sx, x, [this](double s) { return coord.screenToRealX(s); }));
    if (std::isfinite(sy) && std::isfinite(y))
        p.setY(screenPixelFor(sy, y, [this](double s) { return coord.screenToRealY(s); }));
    mouse.previous = mouse.current;
    mouse.current = p;
    emit mouseMoved0();
    update();
}

void DispA::setScreenMousePos(int x, int y)
{
    mouse.previous = mouse.current;
    mouse.current = QPoint(x, y);
    emit mouseMoved0();
    update();
}

void zoomViewAbout(double &x, double &y, double &w, double &h, double gx, double gy, double f)
{
    x += gx * w * (1 - f);
    w *= f;
    y += gy * h * (1 - f);
    h *= f;
}
