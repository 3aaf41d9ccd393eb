#ifndef SORBENTINE_SAVEDATACFG_H
#define SORBENTINE_SAVEDATACFG_H

#include "ui_SaveDataCfg.h"

#include <QFrame>

// The export settings window, read at every export of a result map: 16-bit TIFF, text or
// float TIFF, the TIFF scale and size, the text separator and layout. Its widgets are the only store of the
// options; nothing of it outlives the run.
class SaveDataCfg : public QFrame, public Ui_SaveDataCfg
{
    Q_OBJECT

public:
    explicit SaveDataCfg(QWidget *parent = nullptr);
    ~SaveDataCfg() override;

    // The options as they stand, for one export.
    struct Choice
    {
        bool tiff = false;       // 16-bit TIFF
        bool floatTiff = false;  // 32-bit float TIFF (else text)
        bool asAnalyzed = false; // one value per block
        bool fixedScale = false; // the 16-bit TIFF's scale as entered
        double scaleMin = 0;
        double scaleMax = 0;
        bool commaSeparated = false; // text: commas between values
        bool xyVal = false;          // text: "x y value" lines
    };
    Choice choice() const;

signals:
    // "Save Results (HDF5)" was clicked.
    void saveResults();

public slots:
    void setSaveAsTiff();
    void setSaveAsText();
    void setSaveTiffScaleFixed(bool f);
    void setSaveTiffScaleMin(double min);
    void setSaveTiffScaleMax(double max);
    void setSaveTiffAsAnalyzed(bool f);
    void setSaveTextAsCSV();
    void setSaveTextAsSSV();
    void setSaveTextAsXYVal();
    void setSaveTextAsValValVal();

private slots:
    void toggledSaveAs(bool f);
    // The float TIFF keeps the values: the scale does not apply, the size option does.
    void toggledSaveAsFloat(bool f);
};

#endif
