// The two fits and how their fitted curve is normalised: straight lines, no energy correction
// and the edge-search conditions the request carried.
#include "analysis/AnalyzeProc.h"

XafsSpectrum AnalyzeProc::fittedSpectrum(const Spectrum &curve, bool mlcf, const FitSuggestion &sElm)
{
    return XafsSpectrum(curve, mlcf ? QStringLiteral("anal-MLCF") : QStringLiteral("anal-LCF"), 1, 0, sElm);
}

void AnalyzeProc::analyzeSpectrumByLCF(const XafsSpectrum &s, const LCFRefSnapshots &lcfrs0, quint64 request,
                                       double sE0, double eE0, const SuggestElm &sElm)
{
    fit(false, s, lcfrs0, request, sE0, eE0, [&sElm](const Spectrum &curve) { return fittedSpectrum(curve, false, sElm); });
}

void AnalyzeProc::analyzeSpectrumByMLCF(const XafsSpectrum &s, const LCFRefSnapshots &lcfrs0, quint64 request,
                                        double sE0, double eE0, const SuggestElm &sElm)
{
    fit(true, s, lcfrs0, request, sE0, eE0, [&sElm](const Spectrum &curve) { return fittedSpectrum(curve, true, sElm); });
}
