#ifndef SORBENTINE_TAVRINEL_H
#define SORBENTINE_TAVRINEL_H

#include "spectrum/FFTHelper.h"
#include "spectrum/Spectrum.h"
#include "spectrum/XafsSpectrum.h"
#include "ui_Tavrinel.h"
#include "widgets/ChCoord.h"
#include "widgets/DrawText.h"
#include "widgets/FileDialogs.h"

#include <QFrame>
#include <QPen>
#include <QVector>

#include <functional>

class MouseC;
class QFileDialog;
class QPainter;

// The spectrum plot window: one target spectrum with a reference and any further curves,
// double-normalised or raw with their base lines, zoomed and panned along the energy axis with
// the mouse, and saved as spectrum files. Owners write the public data members directly and
// then repaint through update().
class Tavrinel : public QFrame, public Ui_Tavrinel
{
    Q_OBJECT

public:
    explicit Tavrinel(QWidget *parent = nullptr);
    ~Tavrinel() override;

    ChCoord coord;
    DrawText text;
    MouseC *mouse = nullptr; // the plot area's
    Spectrum raw;
    XafsSpectrum target;
    double viewX0 = 0;
    double fullX0 = 0;
    double viewX1 = 1;
    double fullX1 = 1;
    bool autoScale = true;
    XafsSpectrum reference;
    QVector<XafsSpectrum *> curves;    // not owned
    QVector<XafsSpectrum *> allCurves; // not owned; target and reference first
    double markerEnergy = -1;
    FFTHelper fft;
    QVector<QPen> curvePens;
    // The owner's name in the legend for one of the curves it gave; empty: the curve's own.
    std::function<QString(const XafsSpectrum *)> curveLegendName;
    OnFirstUse<QFileDialog> saveDialog; // a dialog over the view; deleted with it
    // The element rows' edge energies and names, marked on the plot; asked at every paint.
    struct ElementMark
    {
        double energy; // eV
        QString name;
    };
    std::function<QVector<ElementMark>()> elementMarks; // none: no marks

    // Returns the target's edge less the reference's edge, the shift from the standard.
    double setXafsSpectrum(const XafsSpectrum &s);
    void setSpectrum(const Spectrum &s);
    void autoXRange();
    // What the plot shows, as its axis titles and legend letter it: the legend names the
    // target, the reference and each further curve in use, with the colour it is drawn in.
    struct LegendEntry {
        QString name;
        QColor color;
    };
    QString xAxisTitle() const;
    QString yAxisTitle() const;
    QVector<LegendEntry> legendEntries() const;

signals:
    void updated();

public slots:
    void draw(QPainter *p);
    void onMouseMoved();
    void onWheelMoved();
    void resetXScale();
    // Repaints the plot area; through the view it takes the place of QWidget::update.
    void update();
    void saveData(const QString &fname);
    void setNormalize(bool f) { Normalized->setChecked(f); }
    void setEnergyCorrection(bool f) { ECorrect->setChecked(f); }

private:
    // The target's pre-edge and post-edge line pens; the builds differ in them.
    struct TargetLinePens
    {
        QPen pre;
        QPen post;
    };
    static TargetLinePens targetLinePens();
    void drawAxisTitles(QPainter *p, int a);
    void drawLegend(QPainter *p, int a);
    // Everything the plot slot paints; the slot itself adds the information line.
    void paintPlot(QPainter *p);
    void setPlotScreen();
    void drawCurvesNormalized(QPainter *p, bool eCorrect);
    void drawCurvesRaw(QPainter *p, bool eCorrect);
    void drawOverlay(QPainter *p);
    QPen additionalCurvePen(int i) const;
    int sx(double v) const;
    int sy(double v) const;
};

#endif
