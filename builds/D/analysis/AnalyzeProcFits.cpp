// The two fits and how their fitted curve is normalised: straight lines, no energy correction
// and the suggested edge energy the request carried, in the spectrum's fixed fit windows.
#include "analysis/AnalyzeProc.h"

XafsSpectrum AnalyzeProc::fittedSpectrum(const Spectrum &curve, bool mlcf, const FitSuggestion &suggestedEeV)
{
    return XafsSpectrum(curve, mlcf ? QStringLiteral("anal-MLCF") : QStringLiteral("anal-LCF"), false, 0.0,
                        suggestedEeV);
}

void AnalyzeProc::analyzeSpectrumByLCF(const XafsSpectrum &s, const LCFRefSnapshots &lcfrs0, quint64 request,
                                       double sE0, double eE0, double suggestedEeV)
{
    fit(false, s, lcfrs0, request, sE0, eE0,
        [suggestedEeV](const Spectrum &curve) { return fittedSpectrum(curve, false, suggestedEeV); });
}

void AnalyzeProc::analyzeSpectrumByMLCF(const XafsSpectrum &s, const LCFRefSnapshots &lcfrs0, quint64 request,
                                        double sE0, double eE0, double suggestedEeV)
{
    fit(true, s, lcfrs0, request, sE0, eE0,
        [suggestedEeV](const Spectrum &curve) { return fittedSpectrum(curve, true, suggestedEeV); });
}
