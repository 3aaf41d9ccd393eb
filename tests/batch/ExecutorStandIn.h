#ifndef SORBENTINE_EXECUTORSTANDIN_H
#define SORBENTINE_EXECUTORSTANDIN_H

// A stand-in for the main window's batch executor, for the batch tests: it records every line
// the interpreter sends, with its flag, and the interpreter's log texts, and answers each line
// through a queued answer naming the line, as the main window's relay does. An answer can be
// held back to leave a line in flight.
//
// Header-only and without Q_OBJECT, so that both batch test executables can include it.

#include "batch/BatchDispatcher.h"
#include "batch/CmdLine.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QVector>

#include <functional>

struct SentLine
{
    QString line;
    QString cmd;
    QStringList args;
    bool inRem = false;
    quint64 serial = 0;

    // "~" for a line not to be carried out, then the command word and the arguments, split by "|".
    QString brief() const
    {
        return (inRem ? QStringLiteral("~") : QString()) + (QStringList(cmd) + args).join(QLatin1Char('|'));
    }
};

class ExecutorStandIn
{
public:
    explicit ExecutorStandIn(BatchDispatcher *d)
        : dispatcher(d)
    {
        // Queued also when the dispatcher shares the test thread, so that a line is always
        // taken in a later turn than the one that sent it, as in the program.
        QObject::connect(
            d, &BatchDispatcher::execCmdSig, &context, [this](const CmdLine &c, bool inRem) { take(c, inRem); },
            Qt::QueuedConnection);
        QObject::connect(
            d, &BatchDispatcher::Log, &context,
            [this](const QString &text) {
                log += text;
                events << QStringLiteral("log ") + text;
            },
            Qt::QueuedConnection);
    }

    BatchDispatcher *dispatcher;
    QObject context; // lives in the test thread; receives the interpreter's queued signals
    QVector<SentLine> sent;
    QString log;
    QStringList events; // log texts and lines in the order they arrived
    std::function<bool(const SentLine &)> holdIf; // answers of these lines are held back
    int held = 0;
    QVector<quint64> heldLines; // the lines of the held answers, oldest first

    QStringList briefs() const
    {
        QStringList out;
        for (const SentLine &s : sent)
            out << s.brief();
        return out;
    }

    QStringList argsOf(const QString &cmd, int i = 0) const
    {
        QStringList out;
        for (const SentLine &s : sent)
            if (s.cmd == cmd)
                out << s.args.value(i);
        return out;
    }

    // An answer that names no line, as any stray finishBatchExec() would be.
    void answer()
    {
        BatchDispatcher *d = dispatcher;
        QMetaObject::invokeMethod(
            d, [d] { d->finishBatchExec(); }, Qt::QueuedConnection);
    }

    void answerLine(quint64 serial) { BatchDispatcher::postAnswer(dispatcher, serial); }

    // The held answers, oldest first; at most n of them when n >= 0.
    void release(int n = -1)
    {
        for (; held > 0 && n != 0; --held, --n)
            answerLine(heldLines.takeFirst());
    }

    // Lets lines and answers go back and forth until a turn brings no new line, or until
    // maxLines lines have arrived (for scripts that loop forever; the last of them is then
    // the line in flight). A turn lets the interpreter take what was posted to it so far and
    // then takes what it sent; a turn without a new line leaves nothing in flight but held
    // answers.
    void settle(int maxLines = 1000)
    {
        for (;;) {
            const int before = sent.size();
            interpreterTurn();
            if (sent.size() >= maxLines)
                return;
            QCoreApplication::sendPostedEvents();
            if (sent.size() == before || sent.size() >= maxLines)
                return;
        }
    }

    // Runs every event posted to the interpreter so far, in its own thread. In the test thread
    // this takes the posted lines too; what they post in turn waits for the next call.
    void interpreterTurn()
    {
        if (dispatcher->thread() == QThread::currentThread())
            QCoreApplication::sendPostedEvents();
        else
            QMetaObject::invokeMethod(
                dispatcher, [] {}, Qt::BlockingQueuedConnection);
    }

private:
    void take(const CmdLine &c, bool inRem)
    {
        SentLine s {c.line, c.cmd, c.args, inRem, c.serial};
        sent << s;
        events << QStringLiteral("cmd ") + s.brief();
        if (holdIf && holdIf(s)) {
            ++held;
            heldLines << c.serial;
            return;
        }
        answerLine(c.serial);
    }
};

#endif
