// An earlier build's lower layer, which includes the upper one.
#include "high/High.h"

int low()
{
    return high();
}
