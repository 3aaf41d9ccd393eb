#include "widgets/ImgDispA.h"

#include "widgets/Analyzed2DRes.h"
#include "image/TiffData.h"
#include "widgets/ColorBar.h"
#include "widgets/ColorTables.h"
#include "widgets/DisplayImage.h"

#include <QPainter>

#include <cstring>

namespace {
// What QImage::copy gives of a map's whole picture: the part inside, 0 outside; a null
// rectangle is the whole picture.
QImage overlayCopy(const Analyzed2DRes &map, const QRect &rect)
{
    if (!map.imgValid || map.cond.W <= 0 || map.cond.H <= 0)
        return QImage();
    if (rect.isNull())
        return map.picture();
    if (rect.width() <= 0 || rect.height() <= 0)
        return QImage();
    const QImage inside = map.renderPart(rect);
    if (!inside.isNull() && inside.size() == rect.size())
        return inside;
    QImage out(rect.size(), QImage::Format(map.imageFormat));
    out.fill(0);
    const QRect part = inside.isNull() ? QRect() : rect & QRect(0, 0, map.cond.W, map.cond.H);
    const int bpp = bytesPerPixel(map.imageFormat);
    for (int y = 0; y < part.height(); ++y)
        std::memcpy(out.scanLine(part.y() - rect.y() + y) + qint64(part.x() - rect.x()) * bpp, inside.constScanLine(y),
                    size_t(part.width()) * bpp);
    return out;
}

// int() of a view coordinate, defined for views zoomed far out as well.
int truncated(double v)
{
    return int(qBound(-2e9, v, 2e9));
}

// Mouse modes of the view (MouseC::mouseModeCode of the press).
constexpr int selectMode = 0;
constexpr int panMode = 1;
constexpr int selectZoomMode = 2;
constexpr int clearMode = 8;
} // namespace

ImgDispA::ImgDispA(QWidget *parent)
    : DispA(parent)
{
    connect(this, SIGNAL(drawImage1(QPainter *)), this, SLOT(drawImage(QPainter *)));
    connect(this, SIGNAL(mouseMoved0()), this, SLOT(onMouseMoved()));
    connect(this, SIGNAL(mousePressed0()), this, SLOT(onMousePressed()));
    connect(this, SIGNAL(mouseReleased0()), this, SLOT(onMouseReleased()));
    connect(this, SIGNAL(wheelMoved0()), this, SLOT(onWheelMoved()));
}

ImgDispA::~ImgDispA() = default;

// px / W × w + x, multiplied before dividing (as the mapper does) so that a view shown at a
// whole zoom factor maps pixel edges exactly: 55 / 600 × 600 is 54.99…, 55 × 600 / 600 is 55,
// and the reader truncates.
double ImgDispA::imageX(int px) const
{
    const QRectF w = shownWindow();
    return px * w.width() / width() + w.x();
}

double ImgDispA::imageY(int py) const
{
    const QRectF w = shownWindow();
    return py * w.height() / height() + w.y();
}

QRectF ImgDispA::shownWindow() const
{
    const QRectF view(viewX, viewY, viewW, viewH);
    const int W = width(), H = height();
    if (!squarePixels || !(viewW > 0) || !(viewH > 0) || W <= 0 || H <= 0)
        return view;
    // Image pixels per screen pixel: the larger of the two, so that the whole view window fits.
    const double s = qMax(viewW / W, viewH / H);
    const double w = s * W, h = s * H;
    return QRectF(viewX - (w - viewW) / 2, viewY - (h - viewH) / 2, w, h);
}

void ImgDispA::setSquarePixels(bool on)
{
    if (squarePixels == on)
        return;
    squarePixels = on;
    syncCoord();
    update();
}

int ImgDispA::mouseMode() const
{
    return MouseC::mouseModeCode(mouse.pressButton, mouse.pressModifiers);
}

// The mapper follows the view at once, not only at the next repaint, so that a position set
// by program right after a view change (a script's reset or zoom, then a move) maps through
// the view that is now in force. A view without area (no image shown yet) maps nothing: the
// last mapping stays.
void ImgDispA::syncCoord()
{
    if (viewW == 0 || viewH == 0)
        return;
    const QRectF w = shownWindow();
    coord.setScreen(0, 0, width(), height());
    coord.setReal(w.x(), w.y(), w.x() + w.width(), w.y() + w.height());
}

// The window shown depends on the widget's shape (square pixels) and the mapping on its size:
// a pointer that moves before the next repaint maps through the new size.
void ImgDispA::resizeEvent(QResizeEvent *e)
{
    DispA::resizeEvent(e);
    syncCoord();
}

void ImgDispA::setData(TiffData *d)
{
    data = d;
    if (!d) {
        image = nullptr;
        update(); // the old picture goes with its data
        return;
    }
    // The display image is made when the view first needs it (drawImage, copyOfView), so that
    // images shown one after the other while a stack loads cost no picture each.
    image = d->image;
    update();
    if (viewW == 0) {
        viewX = 0;
        viewY = 0;
        viewW = d->width;
        viewH = d->height;
        syncCoord();
        update();
    }
}

void ImgDispA::resetImageViewWindow()
{
    if (data) {
        viewX = 0;
        viewY = 0;
        viewW = data->width;
        viewH = data->height;
        syncCoord();
    }
    update();
}

// A rectangle given corner to corner (setSelectedArea) may have a negative size; the view
// takes the same pixels with a positive size, and a selection without area leaves it alone.
void ImgDispA::setViewWAsSelectedArea()
{
    if (!selected)
        return;
    if (selW != 0 && selH != 0) {
        viewX = qMin(selX, selX + selW);
        viewY = qMin(selY, selY + selH);
        viewW = qAbs(selW);
        viewH = qAbs(selH);
        syncCoord();
    }
    update();
}

void ImgDispA::setSelectedArea(int x1, int y1, int x2, int y2)
{
    selX = x1;
    selY = y1;
    selW = double(x2) - x1;
    selH = double(y2) - y1;
    selected = true;
    update();
}

QImage *ImgDispA::currentImage()
{
    if (showOverlayer)
        return overlay ? overlay->img() : nullptr;
    return shownImage();
}

QImage *ImgDispA::shownImage()
{
    image = data ? data->ensureImage() : nullptr;
    return image;
}

bool ImgDispA::inSelection(int x, int y)
{
    if (!selected)
        return true;
    return selX <= x && x <= selX + selW && selY <= y && y <= selY + selH;
}

QImage ImgDispA::copyOfView()
{
    const int left = truncated(viewX);
    const int top = truncated(viewY);
    const QRect rect(left, top, truncated(viewX + viewW) - left, truncated(viewY + viewH) - top);
    if (showOverlayer)
        return overlay ? overlayCopy(*overlay, rect) : QImage();
    return shownImage() ? image->copy(rect) : QImage();
}

void ImgDispA::drawImage(QPainter *p)
{
    const int W = width();
    const int H = height();
    const QRectF win = shownWindow();
    const QImage *shown;
    if (showOverlayer) {
        if (!overlay || !overlay->imgValid)
            return;
        overlay->updateColorBar();
        if (overlay->cond.W <= 0 || overlay->cond.H <= 0) // a valid map of no pixels
            return;
        // Only the pixels the widget shows are coloured. A size of 0 or less reaches to the
        // image's edge, as a painter takes it.
        const double w = win.width() > 0 ? win.width() : overlay->cond.W - win.x();
        const double h = win.height() > 0 ? win.height() : overlay->cond.H - win.y();
        const QImage view = overlay->renderView(QRectF(win.x(), win.y(), w, h), QSize(W, H));
        if (!view.isNull())
            p->drawImage(QPoint(0, 0), view);
    } else {
        if (!shownImage())
            return;
        paintColorBar(*data);
        shown = image;
        p->drawImage(QRectF(0, 0, W, H), *shown, win);
    }
    coord.setScreen(0, 0, W, H);
    coord.setReal(win.x(), win.y(), win.x() + win.width(), win.y() + win.height());
}

void ImgDispA::onMousePressed()
{
    const int mode = mouseMode();
    if (mode == selectMode || mode == selectZoomMode) {
        hadSelection = selected;
        oldSelX = selX, oldSelY = selY, oldSelW = selW, oldSelH = selH;
        selecting = true;
        selX = imageX(mouse.current.x());
        selY = imageY(mouse.current.y());
        selW = 0;
        selH = 0;
    } else if (mode == clearMode) {
        selX = selY = selW = selH = 0;
        selecting = false;
        selected = false;
    }
    update();
}

void ImgDispA::onMouseMoved()
{
    if (mouse.pressed) {
        if (!shownImage())
            return;
        const int mode = mouseMode();
        if (mode == selectMode || mode == selectZoomMode) {
            selW = imageX(mouse.current.x()) - selX;
            selH = imageY(mouse.current.y()) - selY;
        } else if (mode == panMode && panEnabled) {
            // The image follows the pointer.
            const QRectF w = shownWindow();
            viewX += double(mouse.previous.x() - mouse.current.x()) / width() * w.width();
            viewY += double(mouse.previous.y() - mouse.current.y()) / height() * w.height();
            syncCoord();
        }
    } else {
        emit mouseMoved(imageX(mouse.current.x()), imageY(mouse.current.y()));
    }
    update();
}

// Marks the dragged rectangle, normalised, when it has area. Otherwise the selection that was
// there before the press stays as it was: a plain click neither clears a region chosen for a
// run nor leaves an empty one marked (a right press clears it).
bool ImgDispA::acceptSelection()
{
    selecting = false;
    if (selX + selW != selX && selY + selH != selY) {
        selX = qMin(selX, selX + selW);
        selW = qAbs(selW);
        selY = qMin(selY, selY + selH);
        selH = qAbs(selH);
        selected = true;
        return true;
    }
    if (hadSelection) {
        selX = oldSelX, selY = oldSelY, selW = oldSelW, selH = oldSelH;
        selected = true;
    }
    return false;
}

void ImgDispA::onMouseReleased()
{
    const int mode = mouseMode();
    if (mode == selectMode && selecting) {
        acceptSelection();
    } else if (mode == selectZoomMode && selecting) {
        if (acceptSelection()) {
            viewX = selX, viewY = selY, viewW = selW, viewH = selH;
            syncCoord();
        }
    }
    update();
}

// The image point under the pointer stays where it is; a turn away from the user (f < 1)
// zooms in.
void ImgDispA::onWheelMoved()
{
    if (!zoomEnabled)
        return;
    // With square pixels the zoom works on what is shown, which then becomes the view window.
    if (squarePixels) {
        const QRectF w = shownWindow();
        viewX = w.x(), viewY = w.y(), viewW = w.width(), viewH = w.height();
    }
    zoomViewAbout(viewX, viewY, viewW, viewH, double(mouse.current.x()) / width(),
                  double(mouse.current.y()) / height(), wheelFactor);
    syncCoord();
    update();
}
