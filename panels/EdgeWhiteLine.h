#ifndef SORBENTINE_EDGEWHITELINE_H
#define SORBENTINE_EDGEWHITELINE_H

// The panel "Edge and White Line", opened from the analysis panel: the edge and white-line
// windows (eV), the method and the mask's threshold; Run with a progress bar and Stop; the map
// shown (one of the run's eight, in its colours with its colour bar, its range and unit) and a
// histogram of its values; the features of the bin under the pointer.
//
// Widgets only: it hands its settings out as a value (settings(), runRequested) and shows what
// it is handed (showMap, showBin); the main window connects it to the edge and white-line run
// (runs/EdgeRuns.h). Batch words set the run's settings, which the window then shows here
// (setSettings).

#include "analysis/EdgeKernel.h"

#include <QFrame>
#include <QImage>
#include <QString>

class MapData;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;

class EdgeWhiteLine : public QFrame
{
    Q_OBJECT

public:
    explicit EdgeWhiteLine(QWidget *parent = nullptr);

    EdgeFeatureSettings settings() const;
    void setSettings(const EdgeFeatureSettings &s);
    void setRunning(bool running);
    void setProgress(int percent);

    // The map chosen to show (EdgeRuns::Map order).
    int shownMap() const;
    // The map's picture, colour bar and histogram; a map without values clears them.
    void showMap(const MapData &map, const QString &unit);
    void clearMap();
    // The features of the bin under the pointer; none: the values are cleared.
    void showBin(const EdgeFeatures *f);

    // What the panel shows, for the tests.
    const QImage &mapPicture() const { return picture; }
    const QImage &histogramPicture() const { return histogram; }

    QDoubleSpinBox *EdgeFrom = nullptr;
    QDoubleSpinBox *EdgeTo = nullptr;
    QDoubleSpinBox *LineFrom = nullptr;
    QDoubleSpinBox *LineTo = nullptr;
    QComboBox *Method = nullptr;
    QDoubleSpinBox *Threshold = nullptr;
    QPushButton *Run = nullptr;
    QPushButton *Stop = nullptr;
    QProgressBar *Progress = nullptr;
    QComboBox *MapChoice = nullptr;
    QLabel *MapView = nullptr;
    QLabel *ColourBar = nullptr;
    QLabel *Range = nullptr;
    QLabel *Histogram = nullptr;
    QLabel *BinValues = nullptr;

signals:
    void runRequested(const EdgeFeatureSettings &settings);
    void stopRequested();
    void mapChosen(int map);

private:
    QImage picture, histogram;
};

#endif
