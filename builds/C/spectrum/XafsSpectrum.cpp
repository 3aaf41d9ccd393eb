// Construction of a spectrum from its points and one suggested edge energy with the two window
// offsets that apply while the suggestion is in use.

#include "spectrum/XafsSpectrum.h"

XafsSpectrum::XafsSpectrum()
    : name(QStringLiteral("No Name"))
{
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
