// The reference's base lines in the form its Victoreen box asks for.
#include "panels/LCFReference.h"

void LCFReference::normalizeAsBoxSays()
{
    if (!points.isEmpty())
        renormalize(IsVictreen->isChecked() ? 0 : 1);
}
