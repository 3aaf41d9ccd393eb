#ifndef SORBENTINE_COLORBAR_H
#define SORBENTINE_COLORBAR_H

#include "widgets/ColorMapping.h"
#include "widgets/DispA.h"
#include "widgets/DrawText.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMutex>
#include <QPixmap>
#include <QString>
#include <QVector>

#include <optional>

// The colour scale: a tall, narrow bar with a gradient, two draggable handles and the value
// range as rotated labels, and the value-to-colour mapping through which every display image is
// coloured. The handles narrow the ramp: fractions below the lower handle get the first colour,
// above the upper handle the last.
class ColorBar : public DispA
{
    Q_OBJECT

public:
    explicit ColorBar(QWidget *parent = nullptr);
    ~ColorBar() override;

    DrawText text;
    int format;                   // GrayFormat (24) or HotFormat (13)
    QPixmap pixmap;               // the painted bar, 20 x 600, stretched over the widget
    bool dragging = false;        // a handle is being dragged
    double *activeHandle;         // &lower or &upper
    double lower = 0.0;           // handle heights as fractions of the bar, 0 bottom, 1 top;
    double upper = 1.0;           // neither ordered nor kept inside [0, 1]
    double valueMin = 0.0;        // label at the bottom (takes no part in the mapping)
    double valueMax = 1.0;        // label at the top
    // What the values shown through the bar are (a map's quantity, "fraction of refA"); written
    // with valueMin and valueMax, shown by the scale beside the bar.
    QString quantity;
    // A map of classes: while not empty, the bar shows these colours in equal bands from the
    // bottom up, one a class, with neither handles nor range labels (the scale beside it numbers
    // the bands through valueMin and valueMax).
    QVector<QColor> classes;

    // x is a fraction of the caller's data range. Writes one grey byte (format 24) or r, g, b
    // (format 13) at out and returns the position after them; nothing for another format.
    unsigned char *colorOf(double x, unsigned char *out) const;
    QColor colorOfValue(double x) const;
    // A consistent copy of format and handles, safe to take from a loader thread.
    ColorMapping mapping() const;
    // The bar's picture labelled lo .. hi, as paintCBar paints the pixmap when no handle is being
    // dragged, through the present format, handles and height, whatever the pixmap shows now;
    // always the ramp, also while the bar shows classes.
    QImage pictureFor(double lo, double hi);

signals:
    void cBarUpdated();
    // paintCBar has painted the labels of valueMin and valueMax.
    void labelsPainted();
    void cBarUpdating();

public slots:
    void paintCBar();
    void draw1(QPainter *p);
    void onMouseMoved();
    void onMousePressed();
    void onMouseReleased();
    QColor colorOfH(int h);

protected:
    void paintBar(QPixmap &bar, double lo, double hi, bool withDragLabel);
    // Held while the GUI thread changes format or handles and while a copy is taken.
    mutable QMutex mappingLock;

private:
    // What paintCBar last drew into the pixmap, and the pixmap's key after it.
    struct Painted
    {
        double lo = 0, hi = 0, lower = 0, upper = 0, dragged = 0;
        bool dragLabel = false;
        int format = 0;
        int height = 0;
        QVector<QColor> classes;
        QFont font;
        qint64 pixmapKey = 0;
        bool operator==(const Painted &o) const;
    };
    std::optional<Painted> painted;
};

#endif
