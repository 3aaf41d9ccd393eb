/*
 * Sets up a panel with seven named result maps, hands out a map by its number, and gathers the
 * input fields' texts into a snapshot. Ending an edit of the ratio field updates the stored ratio
 * through a slot.
 */
#include "analysis/ElemCtrl.h"

ElemCtrl::ElemCtrl(QWidget *parent)
    : QFrame(parent)
    , map0(QStringLiteral("Elem Ctrl 0"))
    , mapN(QStringLiteral("Elem Ctrl N"))
    , mapMP(QStringLiteral("Elem Ctrl MP"))
    , mapMM(QStringLiteral("Elem Ctrl MM"))
    , mapDE(QStringLiteral("Elem Ctrl DE"))
    , mapROI(QStringLiteral("Elem Ctrl ROI"))
    , mapNROI(QStringLiteral("Elem Ctrl NROI"))
{
    // Creates the child widgets, so it must precede the connect on StdRatio below.
    setupUi(this);
    Z = 0;
    edge = 0;
    dMut = 0.0;
    ratio = 1.0;
    stdRatio = 1.0;
    muPlus = 0.0;
    muMinus = 0.0;
    connect(StdRatio, &QLineEdit::editingFinished, this, &ElemCtrl::newStdRatio);
}

ElemCtrl::~ElemCtrl() = default;

Analyzed2DRes *ElemCtrl::map(int kind)
{
    // The order here defines what each kind number selects; a number outside the table yields a
    // null pointer.
    Analyzed2DRes *const byKind[mapKinds] = {&map0, &mapN, &mapMP, &mapMM, &mapDE, &mapROI, &mapNROI};
    return kind >= 0 && kind < mapKinds ? byKind[kind] : nullptr;
}

ElemCtrlSnapshot ElemCtrl::snapshot() const
{
    return ElemCtrlSnapshot::fromTexts(Eng->text(), PrePostDE->text(), ROIs->text(), ROIe->text(), ThDMut->text(),
                                       NoNeg->isChecked());
}

void ElemCtrl::newStdRatio()
{
    const double v = StdRatio->text().toDouble();
    StdRatio->setText(QString::number(v, 'g', 6));
    // The value typed is kept at full precision; the field only shows six digits of it.
    stdRatio = v;
}
