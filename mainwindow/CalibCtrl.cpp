/*
 * Turns the panel's buttons and file choices into signals and does no calibration itself.
 * Calibration reads the crystal spacing and edge energy through the getters, which look at the
 * widgets on each call, so there is no stored copy to keep in step. The results come back through
 * showShiftStatistics().
 */
#include "mainwindow/CalibCtrl.h"

namespace {

// The monochromator crystals, with the lattice spacings the map files convert angles with.
struct Crystal
{
    const char *name;
    double spacing; // Å
};

// List order is the order in the combo box, and the first entry is the default. A (333) spacing is
// a third of its (111): 3.1355316 / 3 = 1.0451772.
const Crystal crystals[] = {
    {"Si(111)", 3.1355316}, {"Si(311)", 1.637478},  {"Si(333)", 1.0451772},
    {"Ge(111)", 3.2663822}, {"Ge(333)", 1.0887941},
};

} // namespace

CalibCtrl::CalibCtrl(QWidget *parent)
    : QFrame(parent)
{
    setupUi(this);
    SelectStd->Select->setText(tr("Select Std."));
    for (const Crystal &c : crystals)
        SelCrystal->addItem(QString::fromLatin1(c.name), c.spacing);
    SelCrystal->setCurrentIndex(0);

    calibTypes.addButton(CalibTypeDMidX);
    calibTypes.addButton(CalibTypeInnerP);

    saveDialog = new EShiftMapDialog(QString(), nullptr);
    saveDialog->setFileMode(QFileDialog::AnyFile);
    saveDialog->setAcceptMode(QFileDialog::AcceptSave);
    loadDialog = new EShiftMapDialog(QString(), nullptr);

    connect(SelectStd, &XafsFileSelect::newFile, this, &CalibCtrl::newFile);
    connect(StdBGVictreen, &QRadioButton::toggled, this, &CalibCtrl::stdBGToggled);
    connect(ExecCalib, &QPushButton::clicked, this, &CalibCtrl::execCalibration);
    connect(ClearMap, &QPushButton::clicked, this, &CalibCtrl::clearMap);
    // show() returns at once; the chosen name arrives later through fileSelected, which is relayed
    // as saveEMap or loadEMap.
    connect(SaveMap, &QPushButton::clicked, saveDialog, &QWidget::show);
    connect(LoadMap, &QPushButton::clicked, loadDialog, &QWidget::show);
    connect(saveDialog, &QFileDialog::fileSelected, this, &CalibCtrl::saveEMap);
    connect(loadDialog, &QFileDialog::fileSelected, this, &CalibCtrl::loadEMap);
}

// The map dialogs have no parent, so they go with the panel: left behind, their folder-reading
// threads can still be running when the process ends.
CalibCtrl::~CalibCtrl()
{
    delete standard;
    delete saveDialog;
    delete loadDialog;
}

double CalibCtrl::crystalSpacing() const
{
    return SelCrystal->currentData().toDouble();
}

// Text that is no number gives 0, which Calibration::loadMap() takes as nothing entered and
// replaces with the file's own edge energy.
double CalibCtrl::edgeEnergy() const
{
    return EdgeEeV->text().toDouble();
}

void CalibCtrl::showShiftStatistics(double min, double max, double mean, double sigma)
{
    DEMin->setText(QString::number(min, 'g', 6));
    DEMax->setText(QString::number(max, 'g', 6));
    DEAvr->setText(QString::number(mean, 'g', 6));
    DESigma->setText(QString::number(sigma, 'g', 6));
}

void CalibCtrl::loadStd(QString fname)
{
    SelectStd->load(fname);
}

void CalibCtrl::setEdgeEV(QString eV)
{
    EdgeEeV->setText(eV);
}

// Emits the same signal as the load dialog, so both ways of loading follow one path.
void CalibCtrl::loadEShiftMap(QString fname)
{
    emit loadEMap(fname);
}
