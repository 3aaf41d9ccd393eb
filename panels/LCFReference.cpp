/*
 * Keeps a reference spectrum and the fields of its row in step. A picked file goes through
 * newFile, which reads it, names the two maps after it, normalises it and shows the results; a
 * typed shift goes through editedDeltaE into both eCorr and shift. setStd sets the same state from
 * given values. The functions at the end convert between rows and Show button ids.
 */
#include "panels/LCFReference.h"

#include "widgets/ValueFields.h"

#include <QFileInfo>

LCFReference::LCFReference(QWidget *parent)
    : QFrame(parent)
{
    setupUi(this);
    Show->setToolTip(tr("Show this reference's map"));
    maps.append(new Analyzed2DRes(QStringLiteral("LCF Ref 1")));
    maps.append(new Analyzed2DRes(QStringLiteral("LCF Ref 2")));
    XFS->showUse(true);
    shifted = true;
    // Called directly to take over the form's initial text; nothing is connected to newDeltaE yet.
    editedDeltaE();
    fraction = 0;

    // The form caps these boxes at 60 and 80 pixels, too narrow for some six-digit results: a
    // long value is lettered smaller rather than cut, and the tool tip shows it at full size.
    for (QLineEdit *field : {R, T, DMut, MidE})
        keepTextWhole(field);

    connect(XFS, &XafsFileSelect::newFile, this, &LCFReference::newFile);
    connect(XFS, &XafsFileSelect::changedUse, this, &LCFReference::changedUse);
    connect(DeltaE, &QLineEdit::editingFinished, this, &LCFReference::editedDeltaE);
    connect(IsVictreen, &QCheckBox::toggled, this, &LCFReference::toggledIsVictreen);
}

LCFReference::~LCFReference()
{
    for (Analyzed2DRes *m : qAsConst(maps))
        delete m;
    maps.clear();
}

void LCFReference::setFraction(double x)
{
    fraction = x;
    // Shown in percent, 0.256 as "25.60", while fraction keeps the value itself. The format pads
    // to five characters, hence the trimming for the tool tip.
    R->setText(QString::asprintf("%5.2f", x * 100));
    showValueInToolTip(R, R->text().trimmed());
}

void LCFReference::showAmount(double x)
{
    T->setText(QString::number(x, 'g', 6));
    showValueInToolTip(T, T->text());
}

bool LCFReference::isUsed() const
{
    return XFS->Use->isChecked() && XFS->loaded;
}

LCFRefSnapshot LCFReference::snapshot(int row) const
{
    return LCFRefSnapshot::of(row, isUsed(), *this);
}

void LCFReference::newFile(QString fname)
{
    const bool read = load(fname);
    const QString ref = QFileInfo(fname).completeBaseName();
    maps[0]->quantity = tr("amount of %1").arg(ref);
    maps[1]->quantity = tr("fraction of %1").arg(ref);
    // The picker counts every announced name as loaded; only a file that was read is.
    XFS->setLoaded(read);
    // After a failed read the legend is empty, though the maps still carry the file's name.
    legendName = read ? ref : QString();
    normalizeAsBoxSays();
    DMut->setText(QString::number(dMut, 'g', 6));
    MidE->setText(QString::number(edge, 'g', 6));
    showValueInToolTip(DMut, DMut->text());
    showValueInToolTip(MidE, MidE->text());
    emit newFileSelected();
}

void LCFReference::changedUse(bool f)
{
    use = f;
}

void LCFReference::editedDeltaE()
{
    const double v = DeltaE->text().toDouble();
    eCorr = v;
    shift = v;
    emit newDeltaE();
}

void LCFReference::toggledIsVictreen(bool)
{
    normalizeAsBoxSays();
}

void LCFReference::setStd(bool use, double dE, QString fname, QString isVic)
{
    // Empty text, "vic" in any case and a positive whole number check the box; "0" or any other
    // word unchecks it.
    IsVictreen->setChecked(isVic.isEmpty() || isVic.toUpper() == QLatin1String("VIC") || isVic.toInt(nullptr, 10) > 0);
    XFS->load(fname);
    XFS->setUse(use);
    this->use = use;
    eCorr = dE;
    shift = dE;
    DeltaE->setText(QString::number(dE, 'g', 6));
}

int lcfShowButtonId(int row)
{
    // Row 3 keeps id 3, row 4 skips the panel's ids 4 to 7 and gets 8.
    return row < lcfPanelRadioFirstId ? row : row + lcfPanelRadioCount;
}

// The inverse: id 8 gives row 4, ids 4 to 7 give -1. With five rows id 9 would be row 5, which
// does not exist, so it gives -1 as well.
int lcfRowOfShowButtonId(int id, int rowCount)
{
    int row = -1;
    if (id >= 0 && id < lcfPanelRadioFirstId)
        row = id;
    else if (id >= lcfPanelRadioFirstId + lcfPanelRadioCount)
        row = id - lcfPanelRadioCount;
    return row < rowCount ? row : -1;
}
