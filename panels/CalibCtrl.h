#ifndef SORBENTINE_CALIBCTRL_H
#define SORBENTINE_CALIBCTRL_H

#include "panels/EShiftMapDialog.h"
#include "spectrum/XafsSpectrum.h"
#include "ui_CalibCtrl.h"
#include "widgets/FileDialogs.h"

#include <QButtonGroup>
#include <QFrame>
#include <QString>

class RunProgress;

// The energy-calibration window: the standard spectrum with its base-line form, the line form
// of the image's spectra, the monochromator crystal and standard edge energy that the map files
// use, the statistics of the last pass, and the requests to calibrate and to clear, save and
// load the energy-shift map.
class CalibCtrl : public QFrame, public Ui_CalibCtrl
{
    Q_OBJECT

public:
    explicit CalibCtrl(QWidget *parent = nullptr);
    ~CalibCtrl() override;

    XafsSpectrum *standard = nullptr; // owned; null until the first file is chosen
    OnFirstUse<EShiftMapDialog> saveDialog; // over the panel; deleted with it
    OnFirstUse<EShiftMapDialog> loadDialog; // over the panel; deleted with it

    // Lattice spacing d (Å) of the chosen crystal.
    double crystalSpacing() const;
    // The standard edge energy entered (eV); 0 when the field holds no number.
    double edgeEnergy() const;
    // The base lines of the standard and the bins are Victoreen lines (else straight lines).
    bool victoreenBackground() const { return TargetBGVictreen->isChecked(); }
    // The shift of a bin comes from the inner product with the standard (else from its edge).
    bool innerProductMode() const { return CalibTypeInnerP->isChecked(); }
    // The file name the standard picker shows.
    QString standardFileName() const { return SelectStd->Selected->text(); }
    // The statistics of a complete pass (eV), each shown as QString::number(v, 'g', 6).
    void showShiftStatistics(double min, double max, double mean, double sigma);
    // The bar of the pass under way, with its Stop.
    RunProgress *runBar() const { return runProgress; }

signals:
    void newStdFileLoaded();
    void execCalibration();
    void saveEMap(QString fname);
    void loadEMap(QString fname);
    void clearMap();

public slots:
    void newFile(QString fname);
    void stdBGToggled(bool f);
    void loadStd(QString fname);
    void setEdgeEV(QString eV);
    void loadEShiftMap(QString fname);

private:
    RunProgress *runProgress = nullptr;
    // The standard normalised again in the form StdBGVictreen chooses.
    void normalizeStandard();

    QButtonGroup calibTypes {nullptr};
};

#endif
