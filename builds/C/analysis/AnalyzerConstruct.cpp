// The analysis panel's constructor: the panel, with no suggested edge energy kept yet.
#include "analysis/Analyzer.h"

Analyzer::Analyzer(QWidget *parent)
    : QFrame(parent)
    , view(nullptr)
{
    suggestedEeV = -1.0;
    setupPanel();
}
