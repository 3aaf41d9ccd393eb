// What the 2D runs read from the form to build the spectrum of a bin, and what the panel's
// fitted curve is normalised with.
#include "mainwindow/Body.h"

#include "mainwindow/CalibCtrl.h"

#include <QRadioButton>

Body::BinRecipe Body::binRecipe()
{
    BinRecipe r;
    r.cond = readSuggestElm();
    // Straight base lines unless the calibration panel's target background is Victoreen.
    r.linear = calibCtrl->victoreenBackground() ? 0 : 1;
    r.fitSuggestion = r.cond;
    return r;
}
