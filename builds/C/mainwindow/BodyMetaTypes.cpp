// The value types that the main window's signals carry, registered before any connection; the
// suggested edge energy crosses as a plain double.
#include "mainwindow/Body.h"

#include "panels/AElemsConds.h"
#include "panels/ElemCtrl.h"
#include "panels/LCFReference.h"

Q_DECLARE_METATYPE(QVector<LCFReference *>)
Q_DECLARE_METATYPE(QVector<ElemCtrl *>)
Q_DECLARE_METATYPE(AElemsConds *)

void Body::registerMetaTypes()
{
    qRegisterMetaType<XafsSpectrum>("XafsSpectrum");
    qRegisterMetaType<QVector<LCFReference *>>("QVector<LCFReferencd*>");
    qRegisterMetaType<QVector<ElemCtrl *>>("QVector<ElemCtrl*>");
    qRegisterMetaType<XafsSpectrum *>("XafsSpectrum*");
    qRegisterMetaType<CmdLine>("CmdLine");
    qRegisterMetaType<AElemsConds *>("AElemsConds*");
}
