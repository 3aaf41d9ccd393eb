// The process-wide defaults, set first thing at start-up.
#include "app/Globals.h"

void initGlobals()
{
    BatchRoot = QStringLiteral("C:/Data");
    DataRoot = QStringLiteral("C:/Data");
    ShowAnalyzer2Button = false;
    DebugFlag = false;
}
