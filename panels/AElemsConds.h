#ifndef SORBENTINE_AELEMSCONDS_H
#define SORBENTINE_AELEMSCONDS_H

#include "analysis/RowSnapshots.h"
#include "ui_AElemsConds.h"

#include <QFrame>

// The background values of the element analysis: what an element row records in place of
// measured values when its edge jump stays at or below its threshold, or when its ROI comes out
// negative under its "No Neg" rule. Edited by hand or by batch commands; the analysis reads them
// through snapshot(), taken in the GUI thread with each request.
class AElemsConds : public QFrame, public Ui_AElemsConds
{
    Q_OBJECT

public:
    explicit AElemsConds(QWidget *parent = nullptr);
    ~AElemsConds() override;

    // The values the element analysis reads (BGVDMutR takes no part in it).
    AElemsCondsSnapshot snapshot() const;

    // The background value fields: BGVDMut, BGVDMutR, BGVDE, BGVROI, BGVNROI.
    enum class Background { DMut, DMutR, DE, ROI, NROI };
    // Writes v with 6 significant digits into the field.
    void setBackground(Background field, double v);
};

#endif
