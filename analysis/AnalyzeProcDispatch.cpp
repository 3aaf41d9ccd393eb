// The worker's entry for one fit request: LCF or MLCF.
#include "analysis/AnalyzeProc.h"

void AnalyzeProc::analyzeSpectrum0(const XafsSpectrum &s, const LCFRefSnapshots &lcfrs0, quint64 request, bool isMLCF,
                                   double sE0, double eE0, FitSuggestionArg suggestion)
{
    if (isMLCF)
        analyzeSpectrumByMLCF(s, lcfrs0, request, sE0, eE0, suggestion);
    else
        analyzeSpectrumByLCF(s, lcfrs0, request, sE0, eE0, suggestion);
}
