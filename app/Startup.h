#ifndef SORBENTINE_STARTUP_H
#define SORBENTINE_STARTUP_H

#include <QString>

class ParamStore;
class QTranslator;

// What main keeps for its own run, taken from the store after the command line is parsed.
struct StartupOptions
{
    QString configFile = QStringLiteral("config.cfg");
    QString batchFile;
    bool noTranslation = false;
    bool runBatch = false;
};

// Chooses and reads the configuration file, then sets DataRoot, BatchRoot,
// ShowAnalyzer2Button and DebugFlag from the store, in start-up order.
StartupOptions readStartupOptions(ParamStore &store);

// Loads the built-in Japanese catalogue and installs it when it loaded, together with Qt's own
// Japanese catalogue ("qtbase_ja" from Qt's translations folder) when that is present; Qt's
// catalogue is owned by `translator` and leaves the application with it.
bool installTranslation(QTranslator &translator);

#endif
