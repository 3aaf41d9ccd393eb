// The value types that cross into the analysis thread by queued signals.
#include "analysis/AnalyzeProc.h"

void AnalyzeProc::registerMetaTypes()
{
    qRegisterMetaType<XafsSpectrum>("XafsSpectrum");
    qRegisterMetaType<SuggestElm>("SuggestElm");
    qRegisterMetaType<LCFRefSnapshots>("LCFRefSnapshots");
    qRegisterMetaType<LCFRefSnapshots>("QVector<LCFRefSnapshot>");
    qRegisterMetaType<ElemCtrlSnapshots>("ElemCtrlSnapshots");
    qRegisterMetaType<ElemCtrlSnapshots>("QVector<ElemCtrlSnapshot>");
    qRegisterMetaType<AElemsCondsSnapshot>("AElemsCondsSnapshot");
    qRegisterMetaType<LCFResult>("LCFResult");
    qRegisterMetaType<ElemResult>("ElemResult");
}
