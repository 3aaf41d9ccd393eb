#include "panels/CalibCtrl.h"

#include "widgets/RunProgress.h"

namespace {

// The monochromator crystals, with the lattice spacings the map files convert angles with.
struct Crystal
{
    const char *name;
    double spacing; // Å
};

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
    // The bar of the pass under way, with its Stop, in a row of its own below the others, so
    // that the panel keeps its width.
    runProgress = new RunProgress(this);
    runProgress->setObjectName(QStringLiteral("calibRunProgress"));
    gridLayout->addWidget(runProgress, gridLayout->rowCount(), 0);
    for (const Crystal &c : crystals)
        SelCrystal->addItem(QString::fromLatin1(c.name), c.spacing);
    SelCrystal->setCurrentIndex(0);

    calibTypes.addButton(CalibTypeDMidX);
    calibTypes.addButton(CalibTypeInnerP);

    saveDialog = new EShiftMapDialog(QString(), nullptr);
    saveDialog->setFileMode(QFileDialog::AnyFile);
    saveDialog->setAcceptMode(QFileDialog::AcceptSave);
    loadDialog = new EShiftMapDialog(QString(), nullptr);
    // Opened from the panel, they come up in front of it.
    saveDialog->setParent(this, Qt::Dialog);
    loadDialog->setParent(this, Qt::Dialog);

    connect(SelectStd, &XafsFileSelect::newFile, this, &CalibCtrl::newFile);
    connect(StdBGVictreen, &QRadioButton::toggled, this, &CalibCtrl::stdBGToggled);
    connect(ExecCalib, &QPushButton::clicked, this, &CalibCtrl::execCalibration);
    connect(ClearMap, &QPushButton::clicked, this, &CalibCtrl::clearMap);
    connect(SaveMap, &QPushButton::clicked, saveDialog, &QWidget::show);
    connect(LoadMap, &QPushButton::clicked, loadDialog, &QWidget::show);
    connect(saveDialog, &QFileDialog::fileSelected, this, &CalibCtrl::saveEMap);
    connect(loadDialog, &QFileDialog::fileSelected, this, &CalibCtrl::loadEMap);
}

// The map dialogs go with the panel, first: left behind, their folder-reading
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

void CalibCtrl::loadEShiftMap(QString fname)
{
    emit loadEMap(fname);
}
