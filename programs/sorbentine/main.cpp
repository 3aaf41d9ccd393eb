#include "app/Globals.h"
#include "app/Log.h"
#include "app/ParamStore.h"
#include "app/Startup.h"
#include "batch/BatchDispatcher.h"
#include "batch/CmdLine.h"
#include "gui/ProgramInfo.h"
#include "mainwindow/Body.h"
#include "panels/BatchCtrl.h"
#include "widgets/ColorTables.h"

#include <QApplication>
#include <QTranslator>

#include <clocale>

int main(int argc, char *argv[])
{
    if (const int status = answerInfoOption(argc, argv, SORBENTINE_VERSION); status >= 0)
        return status;
    // The process-wide set-up: the defaults, the colour tables, the batch words.
    initGlobals();
    buildColorTables();
    initBatchWords();
    paramStore.parseArgs(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication app(argc, argv);
    // QApplication takes the C library's locale from the environment; numbers in files and
    // logs are written and read with a decimal point whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    startLogFile(); // all debug output also goes to <data folder>/debug.log
    initSorbentineResources();
    QApplication::setWindowIcon(programIcon());
    QTranslator translator;

    const StartupOptions opt = readStartupOptions(paramStore);
    if (!opt.noTranslation)
        installTranslation(translator);

    int result;
    {
        Body body(nullptr);
        QObject::connect(&body, SIGNAL(finishing()), &app, SLOT(closeAllWindows()));
        // Windows come back where the user left them; a run with "-x" leaves their places as kept.
        body.parts().windowCare.restoreWindowPlaces(!opt.runBatch);
        body.show();
        bool scriptRead = true;
        if (!opt.batchFile.isEmpty()) {
            // With "-x" nobody may be there to see the window: a script that cannot be read is
            // reported and ends the program.
            scriptRead = opt.runBatch ? body.parts().batchCtrl->readScript(opt.batchFile, true)
                                      : body.parts().batchCtrl->setBatchFile(opt.batchFile);
        }
        if (opt.runBatch && !scriptRead) {
            scriptRunNotRead();
            return scriptRunExitStatus();
        }
        if (opt.runBatch) {
            QObject::connect(body.parts().batchCtrl->dispatcher, &BatchDispatcher::scriptEnded,
                             [] { scriptRunEnded(); });
            scriptRunStarted();
            body.parts().batchCtrl->execBatchSlot();
        }
        result = app.exec();
    }
    return scriptRunExitStatus(result);
}
