// The analysis panel's constructor: the panel, with no suggested edge energy kept yet.
#include "panels/Analyzer.h"

Analyzer::Analyzer(QWidget *parent)
    : QFrame(parent)
    , view(nullptr)
{
    suggestedEeV = -1.0;
    setupPanel();
}
