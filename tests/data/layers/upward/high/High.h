// The upper layer of the fixture.
#include "low/Low.h"
int high();
