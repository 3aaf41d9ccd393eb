#ifndef SORBENTINE_SELECTDATAFILES_H
#define SORBENTINE_SELECTDATAFILES_H

#include "panels/SelectImgDialog.h"
#include "ui_SelectDataFiles.h"
#include "widgets/FileDialogs.h"

#include <QFrame>
#include <QStringList>

class EOFSetup;

// One row for the image files of one stack: choosing them, how loading thins and trims the
// chosen list, and the list of loaded images with their energies (item data, eV). It loads
// nothing itself; the main window answers filesSelected and calls addFile per arriving image.
class SelectDataFiles : public QFrame, public Ui_SelectDataFiles
{
    Q_OBJECT

public:
    explicit SelectDataFiles(QWidget *parent = nullptr);
    ~SelectDataFiles() override;

    OnFirstUse<SelectImgDialog> dialog; // a dialog over the panel; released with it
    EOFSetup *eofSetup;      // a window of its own; released with deleteLater

    // Lists the arriving image and returns its energy in eV; i is its index in the chosen list.
    double addFile(const QString &file, int i);
    // The same for an image whose file gives its energy (NaN when it gives none).
    double addFile(const QString &file, int i, double fileEnergy);
    // Lists an image at the energy it must have (the points of an I0 spectrum).
    void listFile(const QString &file, double energy);

    // What a load request takes from the row: the Skip, CutFirst and CutLast fields as
    // integers (a skip below 1 taken as 1, negative cuts as 0) and whether the 'Live' files
    // are passed over (never in a form without that box).
    struct LoadOptions
    {
        int skip = 1;
        int cutFirst = 0;
        int cutLast = 0;
        bool ignoreLive = false;
    };
    LoadOptions loadOptions() const;

signals:
    void currentIndexChanged(int idx);
    void filesSelected(QStringList files, bool newFile);
    void clear();

private slots:
    void newImageSelected(int i);

public slots:
    void clearFiles();
    void prev();
    void next();
    void select(int idx);
    void setSkip(int skip) { Skip->setText(QString::number(skip)); }
    void setCutF(int cutF) { CutFirst->setText(QString::number(cutF)); }
    void setCutL(int cutL) { CutLast->setText(QString::number(cutL)); }
    void setShowLatest(bool f) { ShowLatest->setChecked(f); }
    // The index of the image chosen in the list, -1 when none is.
    int chosenImage() const { return Selected->currentIndex(); }
    // Show latest: the view follows every image as it arrives.
    bool showsLatest() const { return ShowLatest->isChecked(); }
    void setEngByName(bool f);
    void setEngByCalc(bool f);
    void setEngCalcStart(double start);
    void setEngCalcDelta(double delta);
    void setEngCalcEnd(double end);
    void setEngCalcNum(int num);
    void setEvenInEng(bool f);
    void setEvenInDeg(bool f);
    // An index the list does not have changes nothing.
    void setDispUnit(int idx);
    void setEngByNameRegExp(const QString &pattern);
    void setEngByNameFactor(double factor);
    void setEngByRef(const QString &fname);
};

#endif
