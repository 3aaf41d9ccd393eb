// The earlier builds keep their word sets: no words beyond them.
#include "batch/CmdWordLookup.h"

void appendCurrentBuildWords()
{
}
