// The value types that the main window's signals carry, registered before any connection.
// SorbentineC sends no SuggestElm (its suggested edge energy crosses as a plain double).
#include "mainwindow/Body.h"

#include "app/BuildVariant.h"
#include "panels/AElemsConds.h"
#include "panels/ElemCtrl.h"
#include "panels/LCFReference.h"

Q_DECLARE_METATYPE(QVector<LCFReference *>)
Q_DECLARE_METATYPE(QVector<ElemCtrl *>)
Q_DECLARE_METATYPE(AElemsConds *)

void Body::registerMetaTypes()
{
    qRegisterMetaType<XafsSpectrum>("XafsSpectrum");
    if constexpr (thisBuild == Build::SorbentineC) {
        // The program's own misspelt name ("LCFReferencd") in SorbentineC: it must stay.
        qRegisterMetaType<QVector<LCFReference *>>("QVector<LCFReferencd*>");
    } else {
        qRegisterMetaType<SuggestElm>("SuggestElm");
        qRegisterMetaType<QVector<LCFReference *>>("QVector<LCFReference*>");
    }
    qRegisterMetaType<QVector<ElemCtrl *>>("QVector<ElemCtrl*>");
    qRegisterMetaType<XafsSpectrum *>("XafsSpectrum*");
    qRegisterMetaType<CmdLine>("CmdLine");
    qRegisterMetaType<AElemsConds *>("AElemsConds*");
}
