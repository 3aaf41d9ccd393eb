// The analysis panel's constructor: the panel, then the conditions it starts with.
#include "panels/Analyzer.h"

Analyzer::Analyzer(QWidget *parent)
    : QFrame(parent)
    , view(nullptr)
{
    sElm = SuggestElm();
    setupPanel();
}
