// The value types that cross into the analysis thread by queued signals; in the earlier builds
// the suggested edge energy crosses as a plain double.
#include "analysis/AnalyzeProc.h"

void AnalyzeProc::registerMetaTypes()
{
    qRegisterMetaType<XafsSpectrum>("XafsSpectrum");
    if constexpr (thisBuild == Build::Sorbentine)
        qRegisterMetaType<SuggestElm>("SuggestElm");
    qRegisterMetaType<LCFRefSnapshots>("LCFRefSnapshots");
    qRegisterMetaType<LCFRefSnapshots>("QVector<LCFRefSnapshot>");
    qRegisterMetaType<ElemCtrlSnapshots>("ElemCtrlSnapshots");
    qRegisterMetaType<ElemCtrlSnapshots>("QVector<ElemCtrlSnapshot>");
    qRegisterMetaType<AElemsCondsSnapshot>("AElemsCondsSnapshot");
    qRegisterMetaType<LCFResult>("LCFResult");
    qRegisterMetaType<ElemResult>("ElemResult");
}
