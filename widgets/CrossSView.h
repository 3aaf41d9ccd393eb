#ifndef SORBENTINE_CROSSSVIEW_H
#define SORBENTINE_CROSSSVIEW_H

#include "spectrum/Spectrum.h"
#include "widgets/ChCoord.h"
#include "widgets/DispA.h"

#include <QFontMetricsF>
#include <QString>
#include <QVector>

// A cross-section profile of the shown image: the pixel values along a row (orientation 0,
// position across) or a column (orientation 1, position downwards as the image's rows, value
// across), stretched over
// the whole widget, with a marker line at the pointer's position. The owner writes profile,
// orientation and marker and calls update().
//
// Over the curve it letters both axes (tick marks along the edges, values where they keep
// clear of each other) and, in its upper right corner, the caption the owner gives it.
class CrossSView : public DispA
{
    Q_OBJECT

public:
    explicit CrossSView(QWidget *parent = nullptr);
    ~CrossSView() override;

    ChCoord profileCoord;
    Spectrum profile;    // x = position, y = pixel value; shift subtracted from x while shifted
    int orientation = 0; // 0 horizontal, 1 vertical
    int marker = 0;      // position of the marker line (not shifted)
    // When they differ, the position axis runs from positionFrom at the left (vertical: top)
    // edge to positionTo at the right (bottom) edge, as the image view beside it shows them;
    // otherwise over the profile's own extent (vertical: downwards too).
    double positionFrom = 0, positionTo = 0;
    QString caption; // what the profile shows, one line a row; empty: none

    // A tick of one axis: its value, where it sits along the widget's x (position of a
    // horizontal profile, value of a vertical one) or y, and its text when it is lettered.
    struct Tick
    {
        double value;
        double screen;
        QString label; // empty: a mark only
    };
    // The ticks of the last drawing, along the widget's x axis and its y axis.
    QVector<Tick> xTicks, yTicks;

public slots:
    void draw(QPainter *p);

private:
    void drawAxes(QPainter *p);
    void drawCaption(QPainter *p);
    double captionHeight(const QFontMetricsF &fm) const;
};

#endif
