// The fit of a base line in the form its flag asks for (linear set: straight).

#include "spectrum/VictLine.h"

bool VictLine::fit(const Spectrum &s, double a, double b, int linear)
{
    this->linear = linear;
    rangeStart = a;
    rangeEnd = b;
    fitOk = linear ? fitLinear(s, a, b) : fitVictoreen(s, a, b);
    return fitOk;
}
