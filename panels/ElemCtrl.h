#ifndef SORBENTINE_ELEMCTRL_H
#define SORBENTINE_ELEMCTRL_H

#include "widgets/Analyzed2DRes.h"
#include "analysis/RowSnapshots.h"

#include "runs/MapRunSettings.h"

#include "ui_ElemCtrl.h"

#include <QFrame>

// One row of the element analysis: one element with one absorption edge (Fe-K, Pb-L3, ...).
// It holds the conditions under which the edge is measured, shows the results of the last
// spectrum analysed, carries the standard ratio of the correlation test and the seven result
// maps of a 2D element run, addressed by kind:
//   0 map0 edge jump, 1 mapN ratio to the main target, 2 mapMP absorption above the edge,
//   3 mapMM absorption below the edge, 4 mapDE edge shift, 5 mapROI ROI value,
//   6 mapNROI normalised ROI value.
//
// GUI thread only: the analysis reads the conditions through snapshot().
class ElemCtrl : public QFrame, public Ui_ElemCtrl
{
    Q_OBJECT

public:
    explicit ElemCtrl(QWidget *parent = nullptr);
    ~ElemCtrl() override;

    int Z = 0;
    int edge = 0; // 0 K, 1 LI, 2 LII, 3 LIII
    double dMut = 0.0;
    double ratio = 1.0;
    double stdRatio = 1.0;
    double muPlus = 0.0;
    double muMinus = 0.0;
    Analyzed2DRes map0;
    Analyzed2DRes mapN;
    Analyzed2DRes mapMP;
    Analyzed2DRes mapMM;
    Analyzed2DRes mapDE;
    Analyzed2DRes mapROI;
    Analyzed2DRes mapNROI;

    static constexpr int mapKinds = elementMapKinds;
    // The map of kind 0 to 6 (order above); nullptr for any other kind.
    Analyzed2DRes *map(int kind);

    // The row's conditions as the analysis reads them (Eng, PrePostDE, ROIs, ROIe, ThDMut, NoNeg).
    ElemCtrlSnapshot snapshot() const;

public slots:
    void newStdRatio();
};

#endif
