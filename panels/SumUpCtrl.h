#ifndef SORBENTINE_SUMUPCTRL_H
#define SORBENTINE_SUMUPCTRL_H

#include "ui_SumUpCtrl.h"

#include <QFrame>
#include <QVector>

// One listed range of image indices; the sum-up takes the images with first <= index < end.
struct SumUpRange
{
    int first = 0;
    int end = 0;
    int reserved = 0; // part of the record as the main window reads it; always 0
};

// The list of image-index ranges that the sum-up image adds together. The main window reads
// `ranges` directly; entry i belongs to item i of the drop-down `SumUps`.
class SumUpCtrl : public QFrame, public Ui_SumUpCtrl
{
    Q_OBJECT

public:
    explicit SumUpCtrl(QWidget *parent = nullptr);
    ~SumUpCtrl() override;

    QVector<SumUpRange> ranges;

public slots:
    void add();
    void del();
};

#endif
