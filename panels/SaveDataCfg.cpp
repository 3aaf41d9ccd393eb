/*
 * Fills the export form, keeps the enabled state of its TIFF and text sections in step with the
 * chosen format, and turns the widgets into a Choice on request. The setters change widgets and
 * store nothing themselves; a change of format then reaches toggledSaveAs or toggledSaveAsFloat
 * through the radios' toggled signals. choice() reads the widgets afresh, so an export sees
 * whatever was last set by hand or through a slot.
 */
#include "panels/SaveDataCfg.h"

#include "app/BuildVariant.h"

#include <QButtonGroup>
#include <QPushButton>

SaveDataCfg::SaveDataCfg(QWidget *parent)
    : QFrame(parent)
{
    setupUi(this);
    // The four text radios share TextCfg as parent; the groups make two independent pairs.
    auto *separator = new QButtonGroup(this);
    separator->addButton(DataCommaSeparated);
    separator->addButton(DataSpaceSeparated);
    DataCommaSeparated->setChecked(true);
    auto *layout = new QButtonGroup(this);
    layout->addButton(DataXYVal);
    layout->addButton(DataValValVal);
    DataXYVal->setChecked(true);

    // Qt sends toggled on a change, not for the state a button starts with, so the first enabling
    // is done by hand.
    toggledSaveAs(SaveAsTiff->isChecked());
    connect(SaveAsTiff, &QRadioButton::toggled, this, &SaveDataCfg::toggledSaveAs);
    connect(SaveAsFloatTiff, &QRadioButton::toggled, this, &SaveDataCfg::toggledSaveAsFloat);

    // Beside the map exports: every result of the last runs in one HDF5 file, as
    // save_results_h5 writes it (Sorbentine only, as that word).
    if constexpr (thisBuild == Build::Sorbentine) {
        auto *results = new QPushButton(tr("Save Results (HDF5)"), this);
        results->setObjectName(QStringLiteral("SaveResultsH5"));
        // rowCount() is the first row past those in use, so the button lands below the whole form.
        gridLayout->addWidget(results, gridLayout->rowCount(), 0);
        connect(results, &QPushButton::clicked, this, &SaveDataCfg::saveResults);
    }
}

SaveDataCfg::~SaveDataCfg() = default;

void SaveDataCfg::toggledSaveAs(bool f)
{
    TiffCfg->setEnabled(f);
    TextCfg->setEnabled(!f);
}

void SaveDataCfg::toggledSaveAsFloat(bool f)
{
    for (QWidget *w : {static_cast<QWidget *>(TiffFixedScale), static_cast<QWidget *>(label_3),
                       static_cast<QWidget *>(TiffScaleMin), static_cast<QWidget *>(label),
                       static_cast<QWidget *>(TiffScaleMax)})
        w->setEnabled(!f);
    // A float TIFF leaves SaveAsTiff unchecked, which toggledSaveAs takes as text, so its choice
    // of section is reversed here.
    if (f) {
        TiffCfg->setEnabled(true);
        TextCfg->setEnabled(false);
    } else {
        // Going from float to text does not change SaveAsTiff, so no signal of its own would
        // switch the sections back.
        toggledSaveAs(SaveAsTiff->isChecked());
    }
}

void SaveDataCfg::setSaveAsTiff()
{
    SaveAsTiff->setChecked(true);
}

void SaveDataCfg::setSaveAsText()
{
    SaveAsTextData->setChecked(true);
}

void SaveDataCfg::setSaveTiffScaleFixed(bool f)
{
    TiffFixedScale->setChecked(f);
}

void SaveDataCfg::setSaveTiffScaleMin(double min)
{
    // Six significant digits are kept, and choice() reads this text back: 1234567 becomes
    // 1.23457e+06 and is exported as 1234570.
    TiffScaleMin->setText(QString::number(min, 'g', 6));
}

void SaveDataCfg::setSaveTiffScaleMax(double max)
{
    TiffScaleMax->setText(QString::number(max, 'g', 6));
}

void SaveDataCfg::setSaveTiffAsAnalyzed(bool f)
{
    TiffAsAnalyzed->setChecked(f);
}

void SaveDataCfg::setSaveTextAsCSV()
{
    DataCommaSeparated->setChecked(true);
}

void SaveDataCfg::setSaveTextAsSSV()
{
    DataSpaceSeparated->setChecked(true);
}

void SaveDataCfg::setSaveTextAsXYVal()
{
    DataXYVal->setChecked(true);
}

void SaveDataCfg::setSaveTextAsValValVal()
{
    DataValValVal->setChecked(true);
}

SaveDataCfg::Choice SaveDataCfg::choice() const
{
    Choice c;
    c.tiff = SaveAsTiff->isChecked();
    c.floatTiff = SaveAsFloatTiff->isChecked();
    c.asAnalyzed = TiffAsAnalyzed->isChecked();
    c.fixedScale = TiffFixedScale->isChecked();
    c.scaleMin = TiffScaleMin->text().toDouble();
    c.scaleMax = TiffScaleMax->text().toDouble();
    c.commaSeparated = DataCommaSeparated->isChecked();
    c.xyVal = DataXYVal->isChecked();
    return c;
}
