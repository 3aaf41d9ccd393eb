// The reference's base lines in the form its Victoreen box asks for (Sorbentine: linear 0 for
// Victoreen; the earlier builds: victoreen set).
#include "panels/LCFReference.h"

void LCFReference::normalizeAsBoxSays()
{
    if constexpr (thisBuild == Build::Sorbentine)
        renormalize(IsVictreen->isChecked() ? 0 : 1);
    else
        normalize(IsVictreen->isChecked());
}
