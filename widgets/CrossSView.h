#ifndef SORBENTINE_CROSSSVIEW_H
#define SORBENTINE_CROSSSVIEW_H

#include "spectrum/Spectrum.h"
#include "widgets/ChCoord.h"
#include "widgets/DispA.h"

// A cross-section profile of the shown image: the pixel values along a row (orientation 0,
// position across) or a column (orientation 1, position upwards, value across), stretched over
// the whole widget, with a marker line at the pointer's position. The owner writes profile,
// orientation and marker and calls update().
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

public slots:
    void draw(QPainter *p);
};

#endif
