/*
 * Gives each image an energy in eV by the method whose radio button is checked, reading the
 * panel's fields at the moment energyOf is called. Editing one of the Start, Delta, End and
 * point-count fields recomputes another from the rest, so calculation finds them consistent. A
 * reference file takes another path: choosing it converts its angles at once into refEnergies,
 * which later calls just index. Those stored energies keep the units.d in force when the file was
 * read, whereas calculated ones follow the current value.
 */
#include "panels/EOFSetup.h"
#include "app/InputFile.h"
#include "app/Log.h"

#include "app/Globals.h"
#include "app/LineReader.h"
#include "spectrum/Constants.h"
#include "widgets/FileDialogs.h"

#include <QAbstractItemModel>
#include <QButtonGroup>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <cmath>

namespace {

double toRadians(double deg)
{
    return deg / 180 * pi;
}

// Six significant digits: 8979.1234 becomes 8979.12. Later calculations read the field's text
// back, so they work with the rounded value.
QString g6(double v)
{
    return QString::number(v, 'g', 6);
}

} // namespace

EOFSetup::EOFSetup(QWidget *parent)
    : QFrame(parent)
{
    setupUi(this);

    FromDataFile = new QRadioButton(tr("From the data file"), this);
    FromDataFile->setObjectName(QStringLiteral("FromDataFile"));
    // Hidden explicitly, since energyOf takes isHidden as the sign that no file has given an
    // energy yet.
    FromDataFile->hide();
    verticalLayout->insertWidget(0, FromDataFile);
    // Two separate groups, so that picking an even-spacing button does not uncheck the chosen
    // method.
    auto *methods = new QButtonGroup(this);
    methods->addButton(FromDataFile);
    methods->addButton(FromFileName);
    methods->addButton(FromFileNum);
    methods->addButton(FromRefFile);
    auto *evenIn = new QButtonGroup(this);
    evenIn->addButton(EvenInEnergy);
    evenIn->addButton(EvenInAngle);

    // Opened from the panel, it comes up in front of it.
    refDialog.makeWith([this, folder = existingFolderOr(DataRoot)] {
        auto *d = new QFileDialog;
        // The Qt::Dialog flag keeps it a window of its own; without it, the dialog would be
        // embedded in the panel as a child widget.
        d->setParent(this, Qt::Dialog);
        setUpFileDialog(d);
        d->setDirectory(folder);
        d->setFileMode(QFileDialog::AnyFile);
        d->setAcceptMode(QFileDialog::AcceptOpen);
        d->setNameFilters({tr("XAFS Data File (*.dat)"), tr("Any Files (* *.*)")});
        d->setWindowTitle(tr("Energy Reference File"));
        connect(d, SIGNAL(fileSelected(const QString &)), this, SLOT(refFileSelected(const QString &)));
        return d;
    });
    connect(RefFilePath, &QLineEdit::textChanged, RefFilePath, &QWidget::setToolTip);

    // These slots write each other's fields with setText, which emits no editingFinished, so one
    // recalculation does not set off the next.
    connect(Start, SIGNAL(editingFinished()), this, SLOT(newStart()));
    connect(Delta, SIGNAL(editingFinished()), this, SLOT(newDelta()));
    connect(End, SIGNAL(editingFinished()), this, SLOT(newEnd()));
    connect(NumOfPoints, SIGNAL(editingFinished()), this, SLOT(newNumOfPoints()));
    connect(Pattern, SIGNAL(editingFinished()), this, SLOT(newPattern()));
    connect(PatternList, SIGNAL(currentTextChanged(const QString &)), this,
            SLOT(newPatternSelected(const QString &)));
    connect(SelRefFile, &QPushButton::clicked, this, [this] { refDialog()->show(); });

    // The pattern list is as wide as its longest pattern, one the user types included.
    const auto fitPatterns = [this] { PatternList->setMinimumWidth(PatternList->sizeHint().width()); };
    fitPatterns();
    connect(PatternList->model(), &QAbstractItemModel::rowsInserted, this, fitPatterns);
}

// End = Start + Num × Delta
void EOFSetup::newStart()
{
    const double s = Start->text().toDouble();
    const double d = Delta->text().toDouble();
    const int n = NumOfPoints->text().toInt(nullptr, 10);
    // Start 8900, Delta 2 and 50 points give End 9000. Text that is no number counts as 0.
    End->setText(g6(s + n * d));
}

void EOFSetup::newDelta()
{
    newStart();
}

// Delta = (End − Start) / Num
void EOFSetup::newEnd()
{
    const double s = Start->text().toDouble();
    const double e = End->text().toDouble();
    const int n = NumOfPoints->text().toInt(nullptr, 10);
    if (n == 0) {
        qDebug() << "Num of points is 0: Delta is left at" << Delta->text();
        return;
    }
    // From 8900 to 9000 with 50 points, Delta becomes 2.
    Delta->setText(g6((e - s) / n));
}

void EOFSetup::newNumOfPoints()
{
    // A new count keeps both ends and divides the range again: going from 50 to 100 points between
    // 8900 and 9000 turns Delta from 2 into 1.
    newEnd();
}

void EOFSetup::newPattern()
{
    const QString text = Pattern->text();
    // The match is converted in the unit the pattern names, whatever its letter case; this
    // replaces the previous Factor each time.
    Factor->setText(text.toUpper().contains(QLatin1String("KEV")) ? QStringLiteral("1000") : QStringLiteral("1"));
    for (int i = 0; i < PatternList->count(); i++) {
        if (PatternList->itemText(i) == text) {
            // A changed selection comes back through newPatternSelected into this method; the
            // index is then already current, no signal follows, and the recursion ends.
            PatternList->setCurrentIndex(i);
            return;
        }
    }
    PatternList->addItem(text);
    PatternList->setCurrentIndex(PatternList->count() - 1);
}

void EOFSetup::newPatternSelected(const QString &pattern)
{
    Pattern->setText(pattern);
    newPattern();
}

double EOFSetup::energyOf(const QString &file, int i)
{
    if (FromFileName->isChecked())
        return energyFromFileName(file, i);
    if (!FromFileNum->isChecked() && FromRefFile->isChecked())
        return energyFromRefFile(i);
    // Also reached when FromDataFile is checked, as this overload is given no file energy.
    return energyByCalculation(i);
}

double EOFSetup::energyOf(const QString &file, int i, double fileEnergy)
{
    if (std::isfinite(fileEnergy) && FromDataFile->isHidden()) {
        FromDataFile->show();
        // Checking it unchecks the user's earlier method through the button group. The button is
        // no longer hidden afterwards, so later images do not override a new choice.
        FromDataFile->setChecked(true);
    }
    if (FromDataFile->isChecked())
        return std::isfinite(fileEnergy) ? fileEnergy : energyByCalculation(i);
    return energyOf(file, i);
}

double EOFSetup::energyFromFileName(const QString &file, int i) const
{
    double v = i;
    // An invalid expression matches nothing, so the index stands in.
    const QRegularExpressionMatch m = QRegularExpression(Pattern->text()).match(file);
    if (m.hasMatch()) {
        QString s = m.captured(0).toUpper();
        // With a pattern matching "8_98keV", the text becomes "8.98KEV", then 8.98, and Factor
        // 1000 makes it 8980 eV. KEV has to go before EV, or a K would be left and the conversion
        // would give 0.
        s.replace(QLatin1Char('_'), QLatin1Char('.'));
        s.remove(QLatin1String("KEV"));
        s.remove(QLatin1String("EV"));
        v = s.toDouble();
    }
    const double f = Factor->text().toDouble();
    // A Factor that is zero, negative or no number leaves the value unscaled.
    if (f > 0)
        v *= f;
    return v;
}

// E = hc / (2·d·sin θ)
double EOFSetup::braggEnergy(double thetaDeg) const
{
    return hc / (2 * std::sin(toRadians(thetaDeg)) * units.d);
}

// θ = asin(hc / E / 2d) in degrees; −1 when the crystal cannot reflect that energy.
double EOFSetup::braggAngle(double energy) const
{
    // Energy 0 makes this infinite and so returns −1; a negative energy gives a negative angle,
    // which the caller's test below 0 also rejects.
    const double s = hc / energy / (2 * units.d);
    if (std::fabs(s) > 1)
        return -1;
    return std::asin(s) * 180 / pi;
}

double EOFSetup::energyByCalculation(int i) const
{
    const double s = Start->text().toDouble();
    const double e = End->text().toDouble();
    const double delta = Delta->text().toDouble();
    const int n = NumOfPoints->text().toInt(nullptr, 10);
    const double m = s + i * delta;
    const int u = DisplayUnit->currentIndex();

    // Unit 0 is taken as eV, 1 as keV and 2 as an angle in degrees. An index outside these, such
    // as −1 for no selection, returns the plain linear value.
    if (u < 0 || u > 2 || (u == 0 && EvenInEnergy->isChecked()))
        return m;
    if (u == 1 && EvenInEnergy->isChecked())
        return m * 1000;
    // The fields already hold angles here, so equal steps are equal in angle whichever spacing
    // button is checked.
    if (u == 2)
        return hc / (2 * std::sin(toRadians(m)) * units.d);

    const double scale = u == 1 ? 1000 : 1;
    if (n == 0) {
        qDebug() << "Num of points is 0: no angle step, image" << i << "gets Start + i x Delta";
        return m * scale;
    }
    const double thetaS = braggAngle(s * scale);
    const double thetaE = braggAngle(e * scale);
    if (thetaS < 0 || thetaE < 0) {
        qDebug() << "No Bragg angle for" << (thetaS < 0 ? s * scale : e * scale) << "eV with d =" << units.d
                 << ": image" << i << "gets Start + i x Delta";
        return m * scale;
    }
    // Index 0 gives Start and index n gives End. For angles 14° and 13° with n = 10, the step is
    // −0.1° and index 5 gets 13.5°; Delta plays no part.
    const double theta = thetaS + (thetaE - thetaS) / n * i;
    return braggEnergy(theta);
}

double EOFSetup::energyFromRefFile(int i) const
{
    const int n = refEnergies.size();
    if (n < 1)
        return i + 8000;
    if (i < 0)
        return refEnergies.first();
    // Images beyond the end of the list repeat its last energy.
    return refEnergies.at(qMin(i, n - 1));
}

void EOFSetup::refFileSelected(const QString &fname)
{
    QFile f(fname);
    QString why;
    if (!openInputFile(f, QIODevice::Text, &why)) {
        if (!refusedAsNotRegular(fname, why))
            logFailure() << "Can't open ref file" << fname << ":" << qUtf8Printable(why);
        return;
    }
    // All lines first: a file with a line too long to read changes nothing.
    QStringList lines;
    QTextStream file(&f);
    if (!readCappedLines(file, lines)) {
        logFailure().noquote() << longLineMessage(fname);
        return;
    }
    RefFilePath->setText(fname);
    QString text = lines.join(QLatin1Char('\n'));
    QTextStream in(&text, QIODevice::ReadOnly);
    const QString first = in.readLine().simplified().split(QLatin1Char(' ')).value(0);
    // A first word of 9809 means a header that runs to the "Offset" line, with the angle in the
    // second column; otherwise the angle is in the first column and no header end is sought.
    if (first == QLatin1String("9809"))
        readRefAngles(in, QStringLiteral("Offset"), 1, fname);
    else
        readRefAngles(in, QString(), 0, fname);
    f.close();
}

void EOFSetup::readRefAngles(QTextStream &in, const QString &marker, int column, const QString &file)
{
    qDebug() << "reading simple";
    refEnergies.clear();
    const QString path = QFileInfo(file).absoluteFilePath();
    bool inData = marker.isEmpty();
    int lineNo = 1;
    // Angles that give no energy (not finite, 0° or below, 180° or above, or so near 0° or 180°
    // that the energy overflows) are skipped; one line tells how many and the first.
    SkippedLines skipped;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        lineNo++;
        if (!inData) {
            // The marker line itself is skipped too. If it is not found, the list stays empty and
            // energyFromRefFile falls back to the index plus 8000.
            inData = line.simplified().startsWith(marker);
            continue;
        }
        // A blank line is no image: read as angle 0 it would give an infinite energy.
        if (line.startsWith(QLatin1Char('#')) || line.simplified().isEmpty())
            continue;
        const QStringList items = line.simplified().split(QLatin1Char(' '));
        if (items.size() <= column)
            continue;
        bool ok = false;
        const double theta = items.at(column).toDouble(&ok);
        // A number beyond the double range converts to an infinity that is not ok.
        if (!ok && !std::isinf(theta)) {
            logFailure(QCoreApplication::translate("Failure", "Ref file line %1 : no angle in %2 , skipped : %3")
                           .arg(QString::number(lineNo), debugText(items.at(column)), debugText(path)));
            continue;
        }
        const double energy = braggEnergy(theta);
        // Written as a negated range so that a NaN angle, for which both comparisons are false, is
        // skipped as well.
        if (!(theta > 0 && theta < 180) || !std::isfinite(energy)) {
            skipped.add(lineNo);
            continue;
        }
        refEnergies.append(energy);
    }
    skipped.report(QCoreApplication::translate(
                       "Failure", "angle(s) that give no energy (not finite, not between 0 and 180 degrees)"),
                   path);
}
