// The process-wide defaults of this build, set first thing at start-up. Its default data and
// batch directory is written with a yen sign where the others have a slash: "C:¥Data".
#include "app/Globals.h"

void initGlobals()
{
    // The bytes 43 3A C2 A5 44 61 74 61: the yen sign U+00A5 in UTF-8.
    const QString defaultRoot = QString::fromUtf8("C:\u00A5Data");
    BatchRoot = defaultRoot;
    DataRoot = defaultRoot;
    ShowAnalyzer2Button = false;
    DebugFlag = false;
}
