/*
 * Turns the parsed command line and configuration file into the program's start-up settings, and
 * keeps the record of how a script run went until an exit status is needed. Settings are read in
 * layers, a command-line option after the configuration key it overrides. The script run is one
 * atomic state plus a count of failure lines taken at its start: start, end and read failure move
 * the state, and the exit status functions only read it.
 */
#include "app/Startup.h"

#include "app/Globals.h"
#include "app/Log.h"
#include "app/ParamStore.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <atomic>

namespace {
// Only a whole number equal to 1 counts: "2" and "true" both give false.
bool isOne(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok && v == 1;
}
} // namespace

StartupOptions readStartupOptions(ParamStore &store)
{
    StartupOptions opt;
    if (store.contains(QStringLiteral("-c")))
        opt.configFile = store.value(QStringLiteral("-c"));
    if (store.contains(QStringLiteral("-config")))
        opt.configFile = store.value(QStringLiteral("-config"));
    // The file name has to be settled by now, "-config" winning over "-c", and the lookups below
    // come after the read so that they see what the file sets.
    store.readConfigFile(opt.configFile);

    DataRoot = store.value(QStringLiteral("DataRoot"), DataRoot);
    if (store.contains(QStringLiteral("-d")))
        DataRoot = store.value(QStringLiteral("-d"), DataRoot);
    BatchRoot = store.value(QStringLiteral("BatchRoot"), BatchRoot);
    if (store.contains(QStringLiteral("-br")))
        BatchRoot = store.value(QStringLiteral("-br"), BatchRoot);
    ShowAnalyzer2Button = isOne(store.value(QStringLiteral("ShowAnalyzer2Button"),
                                            ShowAnalyzer2Button ? QStringLiteral("1") : QStringLiteral("0")));
    // The option wins in both directions: a value other than 1 turns the button off even when the
    // configuration turned it on.
    if (store.contains(QStringLiteral("-showA2B")))
        ShowAnalyzer2Button = isOne(store.value(QStringLiteral("-showA2B"), QStringLiteral("0")));

    store.contains(QStringLiteral("-j")); // accepted, no effect
    opt.noTranslation = store.contains(QStringLiteral("-e"));
    if (store.contains(QStringLiteral("-b")))
        opt.batchFile = store.value(QStringLiteral("-b"));
    opt.runBatch = store.contains(QStringLiteral("-x"));
    if (store.contains(QStringLiteral("-dbg")))
        DebugFlag = true;
    return opt;
}

namespace {
enum class ScriptRun { None, Running, Succeeded, Failed };
std::atomic<ScriptRun> scriptRun {ScriptRun::None};
std::atomic<quint64> failuresBeforeRun {0};
} // namespace

void scriptRunStarted()
{
    // The count is taken before the state turns to Running, so that failure lines from earlier
    // start-up steps are not charged to the script. With 3 lines here, 3 at the end means
    // Succeeded and 5 means Failed.
    failuresBeforeRun = failureLinesWritten();
    scriptRun = ScriptRun::Running;
}

void scriptRunEnded()
{
    ScriptRun running = ScriptRun::Running;
    const ScriptRun end = failureLinesWritten() > failuresBeforeRun ? ScriptRun::Failed : ScriptRun::Succeeded;
    // The first end counts: a run started again by hand afterwards is the user's own.
    scriptRun.compare_exchange_strong(running, end);
}

void scriptRunNotRead()
{
    scriptRun = ScriptRun::Failed;
}

bool scriptRunGiven()
{
    return scriptRun.load() != ScriptRun::None;
}

int scriptRunExitStatus(int interactive)
{
    switch (scriptRun.load()) {
    case ScriptRun::None:
        return interactive;
    case ScriptRun::Running:
        return 2;
    case ScriptRun::Succeeded:
        return 0;
    case ScriptRun::Failed:
        return 1;
    }
    return interactive;
}

// A run that already ended as Succeeded still gives 2 here, where scriptRunExitStatus would give
// 0.
int forcedExitStatus()
{
    return scriptRun.load() == ScriptRun::None ? 0 : 2;
}

bool installTranslation(QTranslator &translator)
{
    if (!translator.load(QStringLiteral(":Sorbentine_ja_JP"), QCoreApplication::applicationDirPath(),
                         QStringLiteral(""), QStringLiteral("")))
        return false;
    if (!QCoreApplication::installTranslator(&translator))
        return false;

    // Qt's own texts (the file dialogs, their buttons and column headers) come from Qt's
    // catalogue. It goes with the program's: a child of its translator, it is removed from the
    // application when that one is destroyed. Without it those texts stay English.
    auto *qtTranslator = new QTranslator(&translator);
    // Qt searches the translator installed last first, so Qt's catalogue is asked before the
    // program's own.
    if (qtTranslator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTranslator);
    else
        delete qtTranslator;
    return true;
}
