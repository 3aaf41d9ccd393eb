#ifndef SORBENTINE_CALIBCTRL_H
#define SORBENTINE_CALIBCTRL_H

#include <QFrame>
#include <QString>

class QRadioButton;

// The energy-calibration window: the standard spectrum, the base-line forms, and the
// requests to calibrate and to clear, save and load the energy-shift map.
class CalibCtrl : public QFrame
{
    Q_OBJECT

public:
    explicit CalibCtrl(QWidget *parent = nullptr);
    ~CalibCtrl() override;

    QRadioButton *TargetBGSimple;
    QRadioButton *TargetBGVictreen; // Victoreen base lines for the spectra of the image

signals:
    void newStdFileLoaded();
    void execCalibration();
    void saveEMap(QString fname);
    void loadEMap(QString fname);
    void clearMap();
};

#endif
