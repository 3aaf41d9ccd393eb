/*
 * Background values live only as the fields' text: setBackground writes it, snapshot reads it.
 */
#include "panels/AElemsConds.h"

AElemsConds::AElemsConds(QWidget *parent)
    : QFrame(parent)
{
    setupUi(this);
}

AElemsConds::~AElemsConds() = default;

void AElemsConds::setBackground(Background field, double v)
{
    // Same order as Background, whose value is the index: ROI is 3, giving BGVROI.
    QLineEdit *const fields[] = {BGVDMut, BGVDMutR, BGVDE, BGVROI, BGVNROI};
    fields[int(field)]->setText(QString::number(v, 'g', 6));
}

AElemsCondsSnapshot AElemsConds::snapshot() const
{
    return AElemsCondsSnapshot::fromTexts(BGVDMut->text(), BGVDE->text(), BGVROI->text(), BGVNROI->text());
}
