// The suggested edge energy of the form, formed anew by every spectrum the main window builds.
#include "mainwindow/Body.h"

double Body::formSuggestedEeV() const
{
    // toDouble gives 0 for text that is no number: no suggestion either.
    return ui.SuggestElm->isChecked() ? ui.SuggestingEeV->text().toDouble() : -1.0;
}
