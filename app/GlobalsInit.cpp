// The process-wide defaults, set first thing at start-up. SorbentineD writes its default data
// and batch directory with a yen sign where the others have a slash: "C:¥Data".
#include "app/Globals.h"

#include "app/BuildVariant.h"

void initGlobals()
{
    // The bytes 43 3A C2 A5 44 61 74 61: the yen sign U+00A5 in UTF-8.
    const QString defaultRoot =
        thisBuild == Build::SorbentineD ? QString::fromUtf8("C:\u00A5Data") : QStringLiteral("C:/Data");
    BatchRoot = defaultRoot;
    DataRoot = defaultRoot;
    ShowAnalyzer2Button = false;
    DebugFlag = false;
}
