// The spectrum of a bin as the 2D runs build it, with the bin's energy correction: in
// Sorbentine normalised with the form's edge-search conditions and the calibration panel's
// base-line kind; in SorbentineC with the form's suggestion rule in a ±10 eV window; in
// SorbentineD with the suggestion rule in the fixed windows.
#include "runs/BinRecipe.h"

#include "runs/BinFastPath.h"

#include <type_traits>

namespace {
// The suggestion's type differs between the builds: only the branch of this build is made.
template<class Suggestion>
XafsSpectrum recipeSpectrum(const Spectrum &points, const QString &label, bool victoreen, double shift,
                            const Suggestion &suggestion)
{
    if constexpr (thisBuild == Build::Sorbentine)
        return XafsSpectrum(points, label, victoreen ? 0 : 1, shift, suggestion);
    else if constexpr (thisBuild == Build::SorbentineC)
        return XafsSpectrum(points, label, victoreen, shift, suggestion, -10.0, 10.0);
    else
        return XafsSpectrum(points, label, victoreen, shift, suggestion);
}
} // namespace

XafsSpectrum BinRecipe::spectrum(const Spectrum &points, double shift) const
{
    return recipeSpectrum(points, QStringLiteral("Body-AaP"), victoreen, shift, suggestion);
}

XafsSpectrum BinRecipe::spectrum(const Spectrum &points, const QString &label, double shift) const
{
    return recipeSpectrum(points, label, victoreen, shift, suggestion);
}

namespace {
// The fast path follows Sorbentine's normalisation only.
template<class Suggestion>
BinFastPathSettings fastPathOf(bool victoreen, const Suggestion &suggestion)
{
    BinFastPathSettings s;
    if constexpr (std::is_same_v<Suggestion, SuggestElm>) {
        s.available = true;
        s.linear = victoreen ? 0 : 1;
        s.cond = suggestion;
    }
    return s;
}

template<class Suggestion>
Suggestion none()
{
    if constexpr (std::is_same_v<Suggestion, SuggestElm>)
        return SuggestElm();
    else
        return -1.0;
}
} // namespace

BinFastPathSettings BinRecipe::fastPathSettings() const
{
    return fastPathOf(victoreen, suggestion);
}

FitSuggestion BinRecipe::noSuggestion()
{
    return none<FitSuggestion>();
}
