#include "app/Globals.h"

#include "batch/CmdLine.h"
#include "widgets/ColorTables.h"

#include <QtGlobal>

QString DataRoot;
QString BatchRoot;
bool ShowAnalyzer2Button = false;
bool DebugFlag = false;

void initGlobals()
{
    BatchRoot = QStringLiteral("C:/Data");
    DataRoot = QStringLiteral("C:/Data");
    ShowAnalyzer2Button = false;
    buildColorTables();
    initBatchWords();
    DebugFlag = false;
}

// Q_INIT_RESOURCE must stand outside any namespace.
static void initResourcesImpl()
{
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(translations);
}

void initSorbentineResources()
{
    initResourcesImpl();
}
