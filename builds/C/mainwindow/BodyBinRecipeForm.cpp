// What the 2D runs read from the form to build the spectrum of a bin (the suggestion rule and
// the base-line kind), and the number in SuggestingEeV for the panel.
#include "mainwindow/Body.h"

#include "mainwindow/CalibCtrl.h"

#include <QRadioButton>

Body::BinRecipe Body::binRecipe()
{
    BinRecipe r;
    r.victoreen = calibCtrl->victoreenBackground();
    r.suggestedEeV = formSuggestedEeV();
    // The panel keeps the number whether or not the box is checked: its fitted curve is
    // normalised with it.
    r.fitSuggestion = ui.SuggestingEeV->text().toDouble();
    return r;
}
