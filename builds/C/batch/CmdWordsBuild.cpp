// This build keeps the common set of words: it adds none.
#include "batch/CmdLine.h"

void appendBuildWords()
{
}
