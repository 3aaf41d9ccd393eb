// Feeds arbitrary bytes to the batch interpreter as a script: every line is parsed (CmdLine) and
// handled by BatchDispatcher as in a run, loops, substitution, comment blocks and echo included,
// with an executor that answers each line at once and carries nothing out.

#include "app/Globals.h"
#include "batch/BatchDispatcher.h"
#include "batch/CmdLine.h"
#include "fuzz/FuzzSupport.h"

#include <QString>
#include <QStringList>

namespace {
// Lines handled per input: a loop whose step points away from its end runs until Stop.
constexpr int maxSteps = 500;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(fuzz::quiet);
    initBatchWords();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString script = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const QStringList lines = script.split(QLatin1Char('\n'));

    BatchDispatcher d;
    quint64 sent = 0;
    qint64 seen = 0;
    QObject::connect(&d, &BatchDispatcher::execCmdSig, [&](const CmdLine &cmd, bool) {
        sent = cmd.serial;
        // What the executor reads of a line.
        seen += cmd.cmd.size() + cmd.args.size() + cmd.arg(0).size() + cmd.arg(5).size();
        seen += cmdWordCode(cmd) + ctlWordCode(cmd);
    });
    // Answers are given here, one after another, rather than from the slot, whose direct
    // answer would nest one call per line.
    d.doDispatchCmds(lines);
    for (int step = 0; step < maxSteps && d.running; ++step) {
        const quint64 before = sent;
        d.answerLine(sent);
        if (sent == before)
            break; // the run ended, or stays on ":end"
    }
    (void)seen;
    return 0;
}
