#include "panels/CalibCtrl.h"

#include "app/Globals.h"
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

    const QString folder = existingFolderOr(DataRoot);
    saveDialog.makeWith([this, folder] {
        auto *d = new EShiftMapDialog(QString(), nullptr, folder);
        d->setFileMode(QFileDialog::AnyFile);
        d->setAcceptMode(QFileDialog::AcceptSave);
        // Opened from the panel, it comes up in front of it.
        d->setParent(this, Qt::Dialog);
        connect(d, &QFileDialog::fileSelected, this, &CalibCtrl::saveEMap);
        return d;
    });
    loadDialog.makeWith([this, folder] {
        auto *d = new EShiftMapDialog(QString(), nullptr, folder);
        d->setParent(this, Qt::Dialog);
        connect(d, &QFileDialog::fileSelected, this, &CalibCtrl::loadEMap);
        return d;
    });

    connect(SelectStd, &XafsFileSelect::newFile, this, &CalibCtrl::newFile);
    connect(StdBGVictreen, &QRadioButton::toggled, this, &CalibCtrl::stdBGToggled);
    connect(ExecCalib, &QPushButton::clicked, this, &CalibCtrl::execCalibration);
    connect(ClearMap, &QPushButton::clicked, this, &CalibCtrl::clearMap);
    connect(SaveMap, &QPushButton::clicked, this, [this] { saveDialog()->show(); });
    connect(LoadMap, &QPushButton::clicked, this, [this] { loadDialog()->show(); });
}

// The map dialogs go with the panel, first: left behind, their folder-reading
// threads can still be running when the process ends.
CalibCtrl::~CalibCtrl()
{
    delete standard;
    delete saveDialog.release();
    delete loadDialog.release();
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
