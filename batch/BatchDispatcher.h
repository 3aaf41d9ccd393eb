#ifndef SORBENTINE_BATCHDISPATCHER_H
#define SORBENTINE_BATCHDISPATCHER_H

#include "batch/CmdLine.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

// One counted loop of a script. Every value but `line` is kept as written, so that a
// zero-padded start ("001") gives counters of the same width.
struct ForLoop
{
    QString name;
    int line = 0; // the ":for" line (its last physical line when continued)
    QString placeholder;
    QString start;
    QString end; // inclusive
    QString current;
    QString step; // empty: 1

    // Steps the counter; the line to go on from: the ":for" line while the loop goes on,
    // else the given line.
    int next(int lineIndex);
    QString counterText(int c) const;
};

// The script interpreter. It lives in the batch thread and keeps exactly one line in flight:
// each line goes out through execCmdSig, and the next is read only when finishBatchExec()
// comes back. Control words (loops, echo, comment blocks, end) are handled here; every line
// but ":end" is still sent so that the executor answers it.
class BatchDispatcher : public QObject
{
    Q_OBJECT

public:
    explicit BatchDispatcher(QObject *parent = nullptr);
    ~BatchDispatcher() override;

    bool running = false;
    bool inRem = false;
    QStringList lines;
    int line = 0; // the next line to read
    QVector<ForLoop> loops;
    quint64 lastSent = 0; // serial of the line sent last, over all runs

    // The answer for the line of this serial (0: a line not named). Only the answer for the
    // line sent last, or one naming no line, moves the run on: pressing Exec while a line is
    // in flight starts the new run at once, and the old line's answer, arriving later, must
    // not send a second line of it. Any thread: queued to the dispatcher's own.
    static void postAnswer(BatchDispatcher *d, quint64 serial);
    void answerLine(quint64 serial);

    // Steps the first loop called `name`; returns the line to go on from and a copy of the
    // loop after the step (empty texts and the line unchanged when there is no such loop).
    int stepLoop(int lineIndex, const QString &name, ForLoop &stepped);
    // The longest a line's arguments may grow to by substitution, in characters.
    static constexpr qint64 maxSubstitutedLength = qint64(1) << 20;
    // False, and the arguments left as they were, when substitution would make them longer
    // than maxSubstitutedLength (a counter that holds its own placeholder, loop after loop,
    // doubles the line each time). Arguments already longer are only kept from growing.
    bool substituteLoopVariables(QStringList &args) const;

signals:
    void execNextLineSig();
    void execCmdSig(CmdLine cmd, bool inRem);
    void Log(QString);
    // The run has reached its end: past its last line, at ":end", or at a "quit" line (sent
    // next). Once per run, from the batch thread.
    void scriptEnded();

public slots:
    void execNextLineSlot();
    void doDispatchCmds(QStringList cmdList);
    void batchStopSlot();
    void finishBatchExec();

private:
    void declareLoop(const CmdLine &l);
    // substituteLoopVariables, or false after reporting the line as the executor reports an
    // unknown word; the line is then sent to be answered, not carried out.
    bool substituteOrReport(CmdLine &l);
    void reportEnd();

    bool endReported = false;
};

#endif
