// What the 2D runs read from the form to build the spectrum of a bin, and what the panel's
// fitted curve is normalised with.
#include "mainwindow/Body.h"

#include "panels/CalibCtrl.h"

#include <QRadioButton>

#include <type_traits>

namespace {
// The number in SuggestingEeV, kept by the panel in the earlier builds whether or not the
// box is checked: its fitted curve is normalised with it. Sorbentine's panel keeps the
// conditions the spectra are built with.
template<class Form>
FitSuggestion fitSuggestionOf(const Form &ui, const FitSuggestion &suggestion)
{
    if constexpr (std::is_same_v<FitSuggestion, SuggestElm>)
        return suggestion;
    else
        return ui.SuggestingEeV->text().toDouble();
}
} // namespace

BinRecipe Body::binRecipe()
{
    BinRecipe r;
    // Straight base lines unless the calibration panel's target background is Victoreen.
    r.victoreen = calibCtrl->victoreenBackground();
    r.suggestion = formSuggestion();
    r.fitSuggestion = fitSuggestionOf(ui, r.suggestion);
    return r;
}
