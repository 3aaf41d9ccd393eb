// The words this build adds to the common set: the exports that keep the maps' values and the
// I0 spectrum.
#include "batch/CmdLine.h"

void appendBuildWords()
{
    cmdWordTable.append({SaveDataFloatCode, QStringLiteral("save_data_float")});
    cmdWordTable.append({SaveResultsH5Code, QStringLiteral("save_results_h5")});
    cmdWordTable.append({LoadI0SpectrumCode, QStringLiteral("load_I0_spectrum")});
}
