#include "support/CoreTestSupport.h"

#include "app/Globals.h"

#include <QStandardPaths>

void initCoreTestGlobals()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QStandardPaths::setTestModeEnabled(true);
    initGlobals();
    initSorbentineResources();
}
