/*
 * Keeps the drop-down and the vector of ranges in step: adding appends to both, and deleting
 * removes the same position from both.
 */
#include "panels/SumUpCtrl.h"

SumUpCtrl::SumUpCtrl(QWidget *parent)
    : QFrame(parent, Qt::WindowFlags())
{
    setupUi(this);
    connect(AddSumUp, &QPushButton::clicked, this, &SumUpCtrl::add);
    connect(DelSumUp, &QPushButton::clicked, this, &SumUpCtrl::del);
}

SumUpCtrl::~SumUpCtrl() = default;

void SumUpCtrl::add()
{
    // Order and overlap are deliberately not checked: a reversed range simply sums nothing.
    SumUpRange r;
    // Text that is not a number gives 0.
    r.first = SumUpFrom->text().toInt();
    r.end = SumUpTo->text().toInt();
    r.reserved = 0;
    ranges.append(r);
    SumUps->addItem(QStringLiteral("%1-%2").arg(r.first).arg(r.end));
}

void SumUpCtrl::del()
{
    if (SumUps->count() < 1)
        return;
    // Taken before the selection moves, since both removals need the old position.
    const int i = SumUps->currentIndex();
    if (i > 0)
        SumUps->setCurrentIndex(i - 1);
    SumUps->removeItem(i);
    if (i >= 0 && i < ranges.size())
        ranges.remove(i);
}
