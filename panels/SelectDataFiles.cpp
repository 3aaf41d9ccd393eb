/*
 * Runs the row that chooses image files and lists the loaded ones with their energies. A choice in
 * the dialog goes out as filesSelected; the owner loads the images and calls addFile for them,
 * which asks eofSetup for the energy and appends path and energy to the list. The list widget
 * itself is the store, with the energy as item data. The energy setters pass their values on to
 * the widgets of eofSetup, and loadOptions reads the row's fields when a load needs them.
 */
#include "panels/SelectDataFiles.h"

#include "app/Globals.h"
#include "panels/EOFSetup.h"
#include "panels/SelectImgDialog.h"
#include "widgets/FileDialogs.h"
#include "widgets/MiddleElidedCombo.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QVariant>

namespace {

QString g6(double v)
{
    // Six significant digits, so 12345.67 is entered as 12345.7.
    return QString::number(v, 'g', 6);
}

} // namespace

SelectDataFiles::SelectDataFiles(QWidget *parent)
    : QFrame(parent)
{
    setupUi(this);

    auto *group = new QButtonGroup(this);
    group->addButton(LoadNewFiles);
    group->addButton(AddFiles);
    LoadNewFiles->setChecked(true);
    // The list holds whole paths: a long one keeps its start and its file name in sight.
    elideInTheMiddle(Selected);
    // The count has room for five digits from the start, so that a load does not widen the
    // panel (and the main window's contents past the window).
    QLabel widest(QStringLiteral("00000"));
    // The label is a measuring aid that is not shown; it needs the frame and font of Count for its
    // size hint to fit.
    widest.setFrameShape(Count->frameShape());
    widest.setFont(Count->font());
    Count->setMinimumWidth(widest.sizeHint().width());

    // Opened from the panel, it comes up in front of the panel's window.
    dialog.makeWith([this, folder = existingFolderOr(DataRoot)] {
        // The folder was worked out when the panel was built, not when the dialog is first opened.
        auto *d = new SelectImgDialog(this, folder);
        d->setWindowFlag(Qt::Dialog);
        // LoadNewFiles is read when the files are chosen, so switching it while the dialog is open
        // still counts.
        connect(d, &QFileDialog::filesSelected, this,
                [this](const QStringList &files) { emit filesSelected(files, LoadNewFiles->isChecked()); });
        return d;
    });
    // It has no parent to delete it, so the destructor has to.
    eofSetup = new EOFSetup();

    connect(Selected, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SelectDataFiles::newImageSelected);
    connect(Select, &QPushButton::clicked, this, [this] { dialog()->show(); });
    // The button just emits clear(); the list stays until clearFiles() is called.
    connect(Clear, &QPushButton::clicked, this, &SelectDataFiles::clear);
    connect(EngOfFilesSetup, &QPushButton::clicked, eofSetup, &QWidget::show);
}

SelectDataFiles::~SelectDataFiles()
{
    // The pointer is null when the dialog was not made, and then there is nothing to delete.
    if (SelectImgDialog *d = dialog.release())
        d->deleteLater();
    eofSetup->deleteLater();
}

double SelectDataFiles::addFile(const QString &file, int i)
{
    const double energy = eofSetup->energyOf(file, i);
    listFile(file, energy);
    return energy;
}

double SelectDataFiles::addFile(const QString &file, int i, double fileEnergy)
{
    const double energy = eofSetup->energyOf(file, i, fileEnergy);
    listFile(file, energy);
    return energy;
}

void SelectDataFiles::listFile(const QString &file, double energy)
{
    // The first item put in an empty list becomes current, so newImageSelected can run inside this
    // call, before Count is updated. A path listed twice gets two rows.
    Selected->addItem(file, QVariant(energy));
    Count->setText(QString::number(Selected->count()));
}

void SelectDataFiles::newImageSelected(int i)
{
    // With ShowLatest off, a change of row by hand, prev(), next() or select() is not announced.
    // Emptying the list reports -1 when it is on.
    if (ShowLatest->isChecked())
        emit currentIndexChanged(i);
}

void SelectDataFiles::clearFiles()
{
    Selected->clear();
    Count->setText(QStringLiteral("0"));
}

void SelectDataFiles::prev()
{
    const int i = Selected->currentIndex();
    if (i > 0)
        Selected->setCurrentIndex(i - 1);
}

void SelectDataFiles::next()
{
    // With nothing chosen in a filled list i is -1 and the first image is taken; in an empty list
    // -1 < -1 fails and nothing happens.
    const int i = Selected->currentIndex();
    if (i < Selected->count() - 1)
        Selected->setCurrentIndex(i + 1);
}

void SelectDataFiles::select(int idx)
{
    // Qt would take -1 as a request to choose nothing, so indexes outside the list are dropped.
    if (idx >= 0 && idx < Selected->count())
        Selected->setCurrentIndex(idx);
}

void SelectDataFiles::setEngByName(bool f)
{
    eofSetup->FromFileName->setChecked(f);
}

void SelectDataFiles::setEngByCalc(bool f)
{
    eofSetup->FromFileNum->setChecked(f);
}

void SelectDataFiles::setEngCalcStart(double start)
{
    eofSetup->Start->setText(g6(start));
    // newStart() takes no argument, so the text has to be in the field before the call. The delta,
    // end and number setters follow the same order.
    eofSetup->newStart();
}

void SelectDataFiles::setEngCalcDelta(double delta)
{
    eofSetup->Delta->setText(g6(delta));
    eofSetup->newDelta();
}

void SelectDataFiles::setEngCalcEnd(double end)
{
    eofSetup->End->setText(g6(end));
    eofSetup->newEnd();
}

void SelectDataFiles::setEngCalcNum(int num)
{
    eofSetup->NumOfPoints->setText(QString::number(num));
    eofSetup->newNumOfPoints();
}

void SelectDataFiles::setEvenInEng(bool f)
{
    eofSetup->EvenInEnergy->setChecked(f);
}

void SelectDataFiles::setEvenInDeg(bool f)
{
    eofSetup->EvenInAngle->setChecked(f);
}

void SelectDataFiles::setDispUnit(int idx)
{
    if (idx >= 0 && idx < eofSetup->DisplayUnit->count())
        eofSetup->DisplayUnit->setCurrentIndex(idx);
}

void SelectDataFiles::setEngByNameRegExp(const QString &pattern)
{
    eofSetup->Pattern->setText(pattern);
}

void SelectDataFiles::setEngByNameFactor(double factor)
{
    eofSetup->Factor->setText(g6(factor));
}

void SelectDataFiles::setEngByRef(const QString &fname)
{
    // An empty name unticks the reference file and clears its path without trying to read one.
    eofSetup->FromRefFile->setChecked(!fname.isEmpty());
    eofSetup->RefFilePath->setText(fname);
    if (!fname.isEmpty())
        eofSetup->refFileSelected(fname);
}

SelectDataFiles::LoadOptions SelectDataFiles::loadOptions() const
{
    LoadOptions o;
    // toInt gives 0 for empty or non-integer text, so "abc" and "-3" both end as a skip of 1.
    o.skip = Skip->text().toInt();
    if (o.skip <= 0)
        o.skip = 1;
    o.cutFirst = qMax(0, CutFirst->text().toInt());
    o.cutLast = qMax(0, CutLast->text().toInt());
    // The earlier builds' form has no 'Live' filter: every file between the cuts is read.
    const auto *live = findChild<QCheckBox *>(QStringLiteral("IgnoreLiveFiles"));
    o.ignoreLive = live && live->isChecked();
    return o;
}
