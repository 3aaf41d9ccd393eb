#ifndef SORBENTINE_COLORBARSCALE_H
#define SORBENTINE_COLORBARSCALE_H

#include <QString>
#include <QVector>
#include <QWidget>

class ColorBar;

// Tick values of a value range: the multiples of a step of 1, 2 or 5 times a power of ten that
// lie within [lo, hi] (either order), the largest such step that gives 4 to 6 of them. A range
// of no width gives its one value; a non-finite one, or the 1e300 marks of a map without
// values, nothing.
QVector<double> colorBarTicks(double lo, double hi);
// The tick values as the scale letters them: as many decimals as the step needs, no "-0".
QStringList colorBarTickLabels(const QVector<double> &ticks);

// The scale beside a colour bar: a tick mark and value at each of colorBarTicks(valueMin,
// valueMax) at the height the bar shows that value, valueMin and valueMax themselves at the
// bar's ends (a tick value that would run into them keeps only its mark), and the bar's
// quantity along its side. The bar on the screen then leaves out its own range labels, which
// would stand beside the ticks a second time; its pixmap and picture keep them. Repainted
// whenever the bar paints its labels.
class ColorBarScale : public QWidget
{
    Q_OBJECT

public:
    explicit ColorBarScale(ColorBar *bar, QWidget *parent = nullptr);

    ColorBar *bar() const { return colorBar; }
    // The height in this widget's pixels, from its top, at which the bar shows value v.
    double yOf(double v) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ColorBar *colorBar;
};

#endif
