// The line value: the junction cubic on the junction's side while the junction is on, else the
// line in its own form.

#include "spectrum/VictLine.h"

double VictLine::lineValue(double E) const
{
    if (junctionActive && (junctionAfterEnd ? E > rangeEnd : E < rangeStart))
        return ((a3 * E + a2) * E + a1) * E + a0;
    return plainValue(E);
}
