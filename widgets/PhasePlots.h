#ifndef SORBENTINE_PHASEPLOTS_H
#define SORBENTINE_PHASEPLOTS_H

#include <QColor>
#include <QString>
#include <QVector>
#include <QWidget>

// The plots of the phase analysis: lines of (x, y) values over axes that span them, each line
// with its colour and, when named, a legend entry. Values that are not finite are gaps. They
// show what they are given and keep no results of their own.
class CurvePlot : public QWidget
{
    Q_OBJECT

public:
    struct Curve
    {
        QVector<double> x;
        QVector<double> y;
        QColor colour;
        QString name; // in the legend; none when empty
    };

    explicit CurvePlot(QWidget *parent = nullptr);

    void setCurves(const QVector<Curve> &curves);
    const QVector<Curve> &curves() const { return lines; }
    void setAxisTitles(const QString &x, const QString &y);
    // The ranges the axes span now (the curves' finite extremes, a unit wide when flat).
    void xRange(double &lo, double &hi) const;
    void yRange(double &lo, double &hi) const;
    // The area inside the axes, widget pixels.
    QRect plotArea() const;
    // Widget x of a value on the x axis, and back.
    double xToPixel(double x) const;
    double pixelToX(double px) const;

    QSize sizeHint() const override { return QSize(360, 200); }
    QSize minimumSizeHint() const override { return QSize(160, 100); }

protected:
    void paintEvent(QPaintEvent *event) override;
    // What a plot draws over its lines (the marks of the scree plot).
    virtual void drawMarks(QPainter &) {}
    double yToPixel(double y) const;

private:
    QVector<Curve> lines;
    QString xTitle, yTitle;
};

// The scree plot: log10 λ against the component number n (1, 2, …), with the count chosen (S)
// drawn as a solid line and the indicator's suggestion and the elbow as marked points, with a key
// to the marks in its top right corner. A click picks the component nearest the pointer as the
// count.
class ScreePlot : public CurvePlot
{
    Q_OBJECT

public:
    explicit ScreePlot(QWidget *parent = nullptr);

    // The eigenvalues in descending order (those not above 0 are not drawn), the indicator's
    // suggestion and the elbow (component numbers, 0: none) and the count chosen.
    void setEigenvalues(const QVector<double> &eigenvalues, int suggested, int elbow, int chosen);
    void setChosen(int n);
    int chosen() const { return chosenCount; }
    int componentCount() const { return count; }
    // The component number a click at widget x picks: the nearest, 1 to the count; 0 without
    // components.
    int componentAt(double px) const;
    // Where the key to the marks was last drawn; empty without components.
    QRect keyArea() const { return key; }

signals:
    void countPicked(int n);

protected:
    void drawMarks(QPainter &p) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QVector<double> logValues;
    int count = 0;
    int suggestedCount = 0;
    int elbowCount = 0;
    int chosenCount = 0;
    QRect key;
};

#endif
