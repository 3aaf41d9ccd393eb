/*
 * Defines the process-wide settings, empty or false until initGlobals runs, and registers the
 * compiled-in Qt resources.
 */
#include "app/Globals.h"

#include <QtGlobal>

QString DataRoot;
QString BatchRoot;
bool ShowAnalyzer2Button = false;
bool DebugFlag = false;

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
