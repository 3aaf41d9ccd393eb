// The two fits and how their fitted curve is normalised: straight lines, no energy correction,
// the suggested edge energy the request carried and the search window of ±10 eV around it.
#include "analysis/AnalyzeProc.h"

namespace {
XafsSpectrum curveSpectrum(const Spectrum &curve, const QString &name, double suggestedEeV)
{
    return XafsSpectrum(curve, name, false, 0.0, suggestedEeV, -10.0, 10.0);
}
} // namespace

void AnalyzeProc::analyzeSpectrumByLCF(const XafsSpectrum &s, const LCFRefSnapshots &lcfrs0, quint64 request,
                                       double sE0, double eE0, double suggestedEeV)
{
    fit(false, s, lcfrs0, request, sE0, eE0, [suggestedEeV](const Spectrum &curve) {
        return curveSpectrum(curve, QStringLiteral("anal-LCF"), suggestedEeV);
    });
}

void AnalyzeProc::analyzeSpectrumByMLCF(const XafsSpectrum &s, const LCFRefSnapshots &lcfrs0, quint64 request,
                                        double sE0, double eE0, double suggestedEeV)
{
    fit(true, s, lcfrs0, request, sE0, eE0, [suggestedEeV](const Spectrum &curve) {
        return curveSpectrum(curve, QStringLiteral("anal-MLCF"), suggestedEeV);
    });
}
