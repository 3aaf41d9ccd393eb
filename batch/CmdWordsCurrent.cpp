// The command words that only the current build has.
#include "batch/CmdWordLookup.h"

void appendCurrentBuildWords()
{
    cmdWordTable.append({LoadI0SpectrumCode, QStringLiteral("load_I0_spectrum")});
}
