// The reference's base lines in the form its Victoreen box asks for (set: Victoreen lines).
#include "panels/LCFReference.h"

void LCFReference::normalizeAsBoxSays()
{
    normalize(IsVictreen->isChecked());
}
