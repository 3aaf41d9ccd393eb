#include "panels/ElemCtrl.h"

#include "widgets/ValueFields.h"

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
    setupUi(this);
    Z = 0;
    edge = 0;
    dMut = 0.0;
    ratio = 1.0;
    stdRatio = 1.0;
    muPlus = 0.0;
    muMinus = 0.0;
    connect(StdRatio, &QLineEdit::editingFinished, this, &ElemCtrl::newStdRatio);

    // The results are six-digit numbers (ROI and NROI their first five characters); each field
    // is as wide as the longest of them, so that no digit is hidden at the panel's own size.
    reserveWidthFor(Name, QStringLiteral("Mo-L3"));
    reserveWidthFor(No, QStringLiteral("888"));
    // Edge energies come from the table with six digits: "8978.91", "115606".
    reserveWidthFor(Eng, QStringLiteral("88888.8"));
    for (QLineEdit *field : {DMuT, Ratio, DE})
        reserveWidthFor(field, widestSixDigitText());
    for (QLineEdit *field : {ROI, NROI})
        reserveWidthFor(field, QStringLiteral("88888"));
    for (QLineEdit *field : {Name, No, DMuT, Ratio, DE, ROI, NROI})
        keepTextWhole(field);
    // A threshold such as "0.005" is typed here; the layout gives the field no room of its own.
    reserveWidthFor(ThDMut, QStringLiteral("0.005"));
}

ElemCtrl::~ElemCtrl() = default;

Analyzed2DRes *ElemCtrl::map(int kind)
{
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
