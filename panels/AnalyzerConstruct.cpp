// The analysis panel's constructor: the panel, then the conditions it starts with (in the
// earlier builds, no suggested edge energy kept yet).
#include "panels/Analyzer.h"

Analyzer::Analyzer(QWidget *parent)
    : QFrame(parent)
    , view(nullptr)
{
    if constexpr (thisBuild == Build::Sorbentine)
        sElm = SuggestElm();
    else
        suggestedEeV = -1.0;
    setupPanel();
}
