#include "panels/AElemsConds.h"

AElemsConds::AElemsConds(QWidget *parent)
    : QFrame(parent)
{
    setupUi(this);
}

AElemsConds::~AElemsConds() = default;

AElemsCondsSnapshot AElemsConds::snapshot() const
{
    return AElemsCondsSnapshot::fromTexts(BGVDMut->text(), BGVDE->text(), BGVROI->text(), BGVNROI->text());
}
