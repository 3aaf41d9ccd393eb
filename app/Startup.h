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

// ---- How a script run with "-x" ends ---------------------------------------------------------
// With "-x" the program's exit status tells a calling script how the run went: 0 when the
// script ran to its end (its last line, ":end" or "quit") with no failure line (logFailure,
// recordFailure) written while it ran, 1 when one was, or when the script could not be read,
// and 2 when the process ended before the script did (closed, or ended at once because a
// worker thread would not stop). Without "-x" the status is 0. Any thread.
void scriptRunStarted();
void scriptRunEnded();
void scriptRunNotRead();
// A script was given to run with "-x" (whether it runs, has ended or could not be read).
bool scriptRunGiven();
// The status main returns: `interactive` (the event loop's result) without "-x".
int scriptRunExitStatus(int interactive = 0);
// The status of a process ended at once (std::_Exit): 2 while a "-x" run goes on or has run.
int forcedExitStatus();

#endif
