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
