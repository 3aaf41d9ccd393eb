#ifndef SORBENTINE_IMGDISPA_H
#define SORBENTINE_IMGDISPA_H

#include "widgets/DispA.h"

#include <QImage>
#include <QString>

class Analyzed2DRes;
class TiffData;

// The scale bar of a view in which one screen pixel spans `micronsPerPixel` µm: the longest
// round length (1, 2 or 5 times a power of ten) that is at most `maxPixels` long on the screen,
// its length in screen pixels and its text ("10 µm", "500 nm", "2 mm"). No bar (0 pixels, no
// text) for a pixel size not known, or for a bar shorter than 8 pixels.
struct ScaleBar
{
    double microns = 0;
    int pixels = 0;
    QString text;
};
ScaleBar scaleBarFor(double micronsPerPixel, int maxPixels);

// The main image view: one image of a stack, or a result map as an overlay, shown through a
// view window given in image pixels. Wheel zooms about the pointer, Shift+drag pans, a drag
// selects a rectangle (Ctrl+drag selects and zooms to it), a right press clears the selection;
// moves without a button report the image point under the pointer. Where the stack gives the
// size of its pixels, a scale bar stands in the lower left corner (on the screen only: the
// pictures taken of the view leave it out).
class ImgDispA : public DispA
{
    Q_OBJECT

public:
    explicit ImgDispA(QWidget *parent = nullptr);
    ~ImgDispA() override;

    TiffData *data = nullptr;         // shown in data mode; not owned
    QImage *image = nullptr;          // its display image as last drawn; owned by the record
    bool showOverlayer = false;       // show overlay instead of data
    Analyzed2DRes *overlay = nullptr; // not owned
    double viewX = 0, viewY = 0, viewW = 0, viewH = 0; // image pixels; (viewX, viewY) top-left
    bool selecting = false;           // a selection drag is in progress
    bool selected = false;            // a selection rectangle is marked
    double selX = 0, selY = 0, selW = 0, selH = 0;     // after a finished drag: top-left, positive size
    // Off: the view window is stretched over the whole widget. On: an image pixel is as wide on
    // the screen as it is high; the view window is widened about its centre to the widget's
    // shape, so that all of it shows and the rest of the widget shows what lies around it.
    bool squarePixels = false;

    // The window in image pixels that the widget shows: the view window, or with square pixels
    // the view window widened to the widget's shape. Pointer, mapper, overlay and picture all
    // go through it.
    QRectF shownWindow() const;

    void setData(TiffData *d);
    QImage copyOfView();
    QImage *currentImage();
    bool inSelection(int x, int y);

signals:
    void mouseMoved(double x, double y);

public slots:
    void drawImage(QPainter *p);
    void onMousePressed();
    void onMouseReleased();
    void onMouseMoved();
    void onWheelMoved();
    void resetImageViewWindow();
    void setShowOverlayer(bool f) { showOverlayer = f; }
    void setSquarePixels(bool on);
    void setSelectedArea(int x1, int y1, int x2, int y2);
    void setViewWAsSelectedArea();

private:
    double imageX(int px) const;
    double imageY(int py) const;
    int mouseMode() const;
    // The display image of data, made when the record has none; null without data.
    QImage *shownImage();
    bool acceptSelection();
    void syncCoord() override;
    void resizeEvent(QResizeEvent *e) override;

    // The selection before the current drag, put back when the drag marks nothing.
    bool hadSelection = false;
    double oldSelX = 0, oldSelY = 0, oldSelW = 0, oldSelH = 0;
};

#endif
