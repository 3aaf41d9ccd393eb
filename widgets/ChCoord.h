#ifndef SORBENTINE_CHCOORD_H
#define SORBENTINE_CHCOORD_H

#include <QObject>

// Linear mapping between widget pixels (screen) and the data shown in them (real). The inner
// window is the screen window less margins, the plot area proper; the real window is mapped onto
// it. Corners are not ordered: a window whose y1 lies above its y0 is the normal case for plots.
class ChCoord : public QObject
{
    Q_OBJECT

public:
    ChCoord();

    double sx0 = 0, sx1 = 1, sy0 = 0, sy1 = 1; // screen window, widget pixels
    double ix0 = 0, ix1 = 1, iy0 = 0, iy1 = 1; // inner window
    double rx0 = 0, rx1 = 1, ry0 = 0, ry1 = 1; // real window, data units
    double screenEdgeTolerance = 0.1;
    double innerEdgeTolerance = 0.1;
    double leftMargin = 0.1;   // of the screen width, cut from the x0 side
    double rightMargin = 0.05; // cut from the x1 side
    double y1Margin = 0.05;    // of the screen height, cut from the y1 side
    double y0Margin = 0.1;     // cut from the y0 side
    int labelDivisorA = 20;    // spectrum view: int(inner height / 20) is an axis label's height
    int labelDivisorB = 25;    // spectrum view: int(inner width / 25) sizes a label's width
    double labelShrink = 0.85; // spectrum view: factor on those label sizes

    void setScreen(double x0, double y0, double x1, double y1);
    void setInner(double x0, double y0, double x1, double y1);
    void applyMargins();
    void setReal(double x0, double y0, double x1, double y1);
    void setRealX(double x0, double x1);
    void setRealY(double y0, double y1);

    double realToScreenX(double x) const;
    double realToScreenY(double y) const;
    double realToScreenDX(double d) const;
    double realToScreenDY(double d) const;
    double screenToRealX(double s) const;
    double screenToRealY(double s) const;

    double screenToRealOffsetX(double s) const;
    double screenToRealOffsetY(double s) const;
    double screenToRealClampedX(double s) const;
    double screenToRealClampedY(double s) const;
    double screenToRealDX(double d) const;
    double screenToRealDY(double d) const;
    bool nearInnerEdgeX(double x) const;
    bool nearInnerEdgeY(double y) const;
    bool nearScreenEdgeX(double x) const;
    bool nearScreenEdgeY(double y) const;
    double tickStep(double unit, int minPixels) const;

    // Ticks for an axis from a to b (a < b): the step and the first and last multiple of it
    // inside [a, b]. Returns false, with step 0, first +inf and last -inf, when there is no
    // usable step: an empty, reversed or non-finite range, or one so narrow against its
    // magnitude that first + step == first. A loop from first to last then runs zero times.
    static bool niceTicks(double a, double b, double *step, double *first, double *last);
};

#endif
