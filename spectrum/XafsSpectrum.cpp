// Construction of a spectrum in each build: Sorbentine under its SuggestElm conditions,
// SorbentineC from one suggested edge energy with the two window offsets that apply while the
// suggestion is in use, SorbentineD from a hint edge energy in its fixed fit windows.

#include "spectrum/XafsSpectrum.h"

XafsSpectrum::XafsSpectrum()
    : name(QStringLiteral("No Name"))
{
    if constexpr (thisBuild == Build::Sorbentine)
        setCond(QStringLiteral("No Name"), SuggestElm());
}

XafsSpectrum::XafsSpectrum(const Spectrum &s, const QString &name, int linear, double eCorr,
                           const SuggestElm &cond)
    : Spectrum(s)
{
    setCond(name, cond);
    this->linear = linear;
    this->eCorr = eCorr;
    if (!points.isEmpty())
        normalize(linear);
}

XafsSpectrum::XafsSpectrum(const Spectrum &s, const QString &name, bool victoreen, double eCorr, double suggestedEeV,
                           double lo, double hi)
    : Spectrum(s)
{
    setCond(name, suggestedEeV, lo, hi);
    this->victoreen = victoreen;
    this->eCorr = eCorr;
    normalize(victoreen);
}

XafsSpectrum::XafsSpectrum(const Spectrum &s, const QString &name, bool victoreen, double eCorr, double suggestedEeV)
    : Spectrum(s)
    , plainFile(1)
    , name(name)
    , suggestedEeV(suggestedEeV)
    , victoreen(victoreen)
    , preStart(fixedPreStart)
    , preEnd(fixedPreEnd)
    , postStart(fixedPostStart)
    , postEnd(fixedPostEnd)
    , eCorr(eCorr)
    , edge(0)
    , dMut(0)
{
    normalize(victoreen);
}

void XafsSpectrum::setCond(const QString &name, const SuggestElm &cond)
{
    this->name = name;
    this->cond = cond;
    plainFile = 1;
    linear = 1;
    preStart = -1000;
    preEnd = cond.use ? cond.preEnd : -10;
    postStart = cond.use ? cond.postStart : +10;
    postEnd = +1000;
    edge = 0;
    dMut = 0;
    eCorr = 0;
}

void XafsSpectrum::setCond(const QString &name, double suggestedEeV, double lo, double hi)
{
    this->name = name;
    this->suggestedEeV = suggestedEeV;
    plainFile = 1;
    // Strictly positive: the −1 of an unchecked box, the 0 of an empty field and a NaN all mean
    // no suggestion.
    useSuggestion = suggestedEeV > 0;
    victoreen = true;
    preStart = -1000.0;
    preEnd = useSuggestion ? lo : -10.0;
    postStart = useSuggestion ? hi : +10.0;
    postEnd = +1000.0;
    eCorr = 0;
    edge = 0;
    dMut = 0;
}
