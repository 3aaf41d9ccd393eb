// Construction of a spectrum from its points and a hint edge energy; the fit windows are the
// fixed ones of this build.

#include "spectrum/XafsSpectrum.h"

XafsSpectrum::XafsSpectrum()
    : name(QStringLiteral("No Name"))
{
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
