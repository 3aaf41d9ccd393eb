// The two fits and how their fitted curve is normalised: straight lines, no energy correction
// and what the request carried. Sorbentine normalises under the edge-search conditions,
// SorbentineC with the suggested edge energy and a search window of ±10 eV around it,
// SorbentineD with the suggested edge energy in the spectrum's fixed fit windows.
#include "analysis/AnalyzeProc.h"

namespace {

template <typename Suggestion>
XafsSpectrum normalizedFit(const Spectrum &curve, const QString &name, const Suggestion &suggestion)
{
    if constexpr (thisBuild == Build::Sorbentine)
        return XafsSpectrum(curve, name, 1, 0, suggestion);
    else if constexpr (thisBuild == Build::SorbentineC)
        return XafsSpectrum(curve, name, false, 0.0, suggestion, -10.0, 10.0);
    else
        return XafsSpectrum(curve, name, false, 0.0, suggestion);
}

} // namespace

XafsSpectrum AnalyzeProc::fittedSpectrum(const Spectrum &curve, bool mlcf, const FitSuggestion &suggestion)
{
    return normalizedFit(curve, mlcf ? QStringLiteral("anal-MLCF") : QStringLiteral("anal-LCF"), suggestion);
}

void AnalyzeProc::analyzeSpectrumByLCF(const XafsSpectrum &s, const LCFRefSnapshots &lcfrs0, quint64 request,
                                       double sE0, double eE0, FitSuggestionArg suggestion)
{
    fit(false, s, lcfrs0, request, sE0, eE0,
        [&suggestion](const Spectrum &curve) { return fittedSpectrum(curve, false, suggestion); });
}

void AnalyzeProc::analyzeSpectrumByMLCF(const XafsSpectrum &s, const LCFRefSnapshots &lcfrs0, quint64 request,
                                        double sE0, double eE0, FitSuggestionArg suggestion)
{
    fit(true, s, lcfrs0, request, sE0, eE0,
        [&suggestion](const Spectrum &curve) { return fittedSpectrum(curve, true, suggestion); });
}

#if SORBENTINE_BUILD == 0
void AnalyzeProc::analyzeSpectrumConstrained(const XafsSpectrum &s, const LCFRefSnapshots &lcfrs0, quint64 request,
                                             bool isMLCF, double sE0, double eE0, const SuggestElm &sElm,
                                             int constraint)
{
    const LCFConstraint c = constraint == 1 ? LCFConstraint::NonNegative
                            : constraint == 2 ? LCFConstraint::SumToOne
                                              : LCFConstraint::None;
    fit(isMLCF, s, lcfrs0, request, sE0, eE0,
        [&sElm, isMLCF](const Spectrum &curve) { return fittedSpectrum(curve, isMLCF, sElm); }, c);
}
#endif
