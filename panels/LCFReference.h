#ifndef SORBENTINE_LCFREFERENCE_H
#define SORBENTINE_LCFREFERENCE_H

#include "widgets/Analyzed2DRes.h"
#include "analysis/RowSnapshots.h"
#include "spectrum/XafsSpectrum.h"
#include "ui_LCFReference.h"

#include <QFrame>
#include <QString>
#include <QVector>

// One reference row of the LCF panel, and at the same time the reference spectrum itself: the
// file picked in XFS is read into the XafsSpectrum base, kept shifted by the ΔE of `DeltaE`
// (in both `shift` and `eCorr`) and normalised with straight or Victoreen base lines. The row
// shows the fraction and amount of the last fit and carries the two result maps of a 2D run:
// maps[0] "LCF Ref 1" (amounts) and maps[1] "LCF Ref 2" (coefficients or fractions).
//
// GUI thread only: the analysis reads the row through snapshot(), taken when a request is sent.
class LCFReference : public QFrame, public Ui_LCFReference, public XafsSpectrum
{
    Q_OBJECT

public:
    explicit LCFReference(QWidget *parent = nullptr);
    ~LCFReference() override;

    double fraction = 0;
    QVector<Analyzed2DRes *> maps; // owned
    // The reference's file without its folder and extension once it was read, as the legend of
    // the panel's spectrum view names the curve; empty before.
    QString legendName;

    void setFraction(double x);
    void showAmount(double x);

    // Takes part in fits: "Use" is checked and the picker's file was read. A name that could
    // not be read is no loaded reference, even though the picker shows it.
    bool isUsed() const;
    // What the analysis reads of this row, as the row at position `row` of the panel.
    LCFRefSnapshot snapshot(int row) const;

signals:
    void newFileSelected();
    void newDeltaE();

public slots:
    void newFile(QString fname);
    void changedUse(bool f);
    void editedDeltaE();
    void toggledIsVictreen(bool f);
    void setStd(bool use, double dE, QString fname, QString isVic);

private:
    void normalizeAsBoxSays();
};

// Ids of the Show radios in the analysis panel's map-selection group. The first four rows take
// 0 to 3 and the panel's own radios ShowDMuT, ShowRest, ShowRatio and ShowZ keep 4 to 7 (batch
// scripts select by these numbers); rows from the fifth on continue at 8, so that no two radios
// of the group share an id however many rows are added.
constexpr int lcfPanelRadioFirstId = 4;
constexpr int lcfPanelRadioCount = 4;
int lcfShowButtonId(int row);
// The row whose Show radio has `id` among `rowCount` rows, or -1 (a panel radio, or no row).
int lcfRowOfShowButtonId(int id, int rowCount);

#endif
