// The words this build adds to the common set: the exports that keep the maps' values.
#include "batch/CmdLine.h"

void appendBuildWords()
{
    cmdWordTable.append({SaveDataFloatCode, QStringLiteral("save_data_float")});
    cmdWordTable.append({SaveResultsH5Code, QStringLiteral("save_results_h5")});
}
