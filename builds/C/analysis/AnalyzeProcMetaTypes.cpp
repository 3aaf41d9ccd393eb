// The value types that cross into the analysis thread by queued signals; the suggested edge
// energy crosses as a plain double.
#include "analysis/AnalyzeProc.h"

void AnalyzeProc::registerMetaTypes()
{
    qRegisterMetaType<XafsSpectrum>("XafsSpectrum");
    qRegisterMetaType<LCFRefSnapshots>("LCFRefSnapshots");
    qRegisterMetaType<LCFRefSnapshots>("QVector<LCFRefSnapshot>");
    qRegisterMetaType<ElemCtrlSnapshots>("ElemCtrlSnapshots");
    qRegisterMetaType<ElemCtrlSnapshots>("QVector<ElemCtrlSnapshot>");
    qRegisterMetaType<AElemsCondsSnapshot>("AElemsCondsSnapshot");
    qRegisterMetaType<LCFResult>("LCFResult");
    qRegisterMetaType<ElemResult>("ElemResult");
}
