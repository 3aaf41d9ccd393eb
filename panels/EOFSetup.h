#ifndef SORBENTINE_EOFSETUP_H
#define SORBENTINE_EOFSETUP_H

#include "image/Units.h"
#include "ui_EOFSetup.h"
#include "widgets/FileDialogs.h"

#include <QFileDialog>
#include <QFrame>
#include <QVector>

class QTextStream;

// How each image of a stack gets its X-ray energy: from its file name by a regular expression,
// evenly spaced over its position in the chosen list (in energy or in monochromator angle), or
// from a reference file with one Bragg angle per image.
class EOFSetup : public QFrame, public Ui_EngOfFilesSetup
{
    Q_OBJECT

    // The file-list panel writes the fields and then runs the matching reaction itself, since
    // writing a field emits no end-of-edit signal.
    friend class SelectDataFiles;

public:
    explicit EOFSetup(QWidget *parent = nullptr);

    Units units;
    QVector<double> refEnergies; // eV, one per image of the chosen list
    OnFirstUse<QFileDialog> refDialog; // over the panel

    // Energy in eV of the image read from file, which had index i in the chosen file list.
    double energyOf(const QString &file, int i);
    // The same for an image whose file gives its energy (fileEnergy, eV; NaN when it gives
    // none). The first such image shows the choice "From the data file" and takes it; once
    // shown, the choice stays the user's.
    double energyOf(const QString &file, int i, double fileEnergy);

    QRadioButton *FromDataFile; // hidden until a file gives energies

public slots:
    // Also run by the file-list panel's setters after they write a field.
    void newStart();
    void newDelta();
    void newEnd();
    void newNumOfPoints();
    void refFileSelected(const QString &fname);

private slots:
    void newPattern();
    void newPatternSelected(const QString &pattern);

private:
    double energyFromFileName(const QString &file, int i) const;
    double energyByCalculation(int i) const;
    double energyFromRefFile(int i) const;
    double braggEnergy(double thetaDeg) const;
    double braggAngle(double energy) const;
    void readRefAngles(QTextStream &in, const QString &marker, int column, const QString &file);
};

#endif
