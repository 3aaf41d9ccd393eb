// The upper layer: it includes the lower one and a folder outside the layers.
#include "low/Low.h"
#include "other/Other.h"
#include <vector>

int high()
{
    return low();
}
