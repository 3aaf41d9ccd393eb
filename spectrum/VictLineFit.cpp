// The fit of a base line in the form its flag asks for: Sorbentine's `linear` set asks for the
// straight form, the earlier builds' `isVictoreen` set for the Victoreen form.

#include "spectrum/VictLine.h"

void VictLine::beginFit(double a, double b, LineFormFlag form)
{
    if constexpr (thisBuild == Build::Sorbentine)
        linear = form;
    else
        isVictoreen = form;
    rangeStart = a;
    rangeEnd = b;
}

bool VictLine::fit(const Spectrum &s, double a, double b, LineFormFlag form)
{
    beginFit(a, b, form);
    fitOk = straight() ? fitLinear(s, a, b) : fitVictoreen(s, a, b);
    return fitOk;
}
