// The form's suggestion, read anew for every spectrum the main window builds: the edge-search
// conditions in Sorbentine, the suggested edge energy in the earlier builds (whose forms have
// no other edge-search fields).
#include "mainwindow/Body.h"

#include "spectrum/ElementTable.h"

#include <type_traits>

namespace {
// Only the branch of this build's form is made: the forms name different fields.
template<class Suggestion, class Form>
Suggestion suggestionOf(const Form &ui)
{
    if constexpr (std::is_same_v<Suggestion, SuggestElm>) {
        Suggestion s;
        s.use = ui.UseSuggestElm->isChecked();
        s.Z = atomicNumber(ui.SuggestingElm->text());
        s.edge = ui.SuggestingEdge->currentIndex();
        s.E0 = ui.SuggestingEeV->text().toDouble();
        s.preEnd = ui.DPreE->text().toDouble();
        s.postStart = ui.DPostS->text().toDouble();
        s.thJumpSigma = ui.ThJumpSigma->text().toDouble();
        return s;
    } else {
        // toDouble gives 0 for text that is no number: no suggestion either.
        return ui.SuggestElm->isChecked() ? ui.SuggestingEeV->text().toDouble() : -1.0;
    }
}
} // namespace

FitSuggestion Body::formSuggestion() const
{
    return suggestionOf<FitSuggestion>(ui);
}
