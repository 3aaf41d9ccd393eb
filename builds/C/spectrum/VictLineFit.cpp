// The fit of a base line in the form its flag asks for (isVictoreen set: Victoreen).

#include "spectrum/VictLine.h"

bool VictLine::fit(const Spectrum &s, double a, double b, bool isVictoreen)
{
    this->isVictoreen = isVictoreen;
    rangeStart = a;
    rangeEnd = b;
    fitOk = isVictoreen ? fitVictoreen(s, a, b) : fitLinear(s, a, b);
    return fitOk;
}
