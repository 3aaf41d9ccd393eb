#include "batch/BatchDispatcher.h"

#include "app/TextUtils.h"

#include <QDebug>

#include <limits>

namespace {

enum ControlWord { For = 0, Next = 1, Echo = 2, RemStart = 3, RemEnd = 4, End = 5 };

// The lookups go by the command word alone: a quoted word with blanks counts by its first part.
CmdLine wordOnly(const QString &cmd)
{
    CmdLine word;
    word.parse(cmd);
    return word;
}

} // namespace

int ForLoop::next(int lineIndex)
{
    const qint64 s = start.toInt();
    const qint64 e = end.toInt();
    qint64 c = current.toInt();
    qint64 d = step.isEmpty() ? 1 : step.toInt();
    if (d == 0)
        d = 1;

    bool done;
    if (s >= e) {
        c -= d;
        done = c < e;
    } else {
        c += d;
        done = c > e;
    }
    // A step pointing away from the end repeats the loop until Stop; once the counter would
    // leave the int range it cannot be written any more, so the loop ends there instead.
    if (c < std::numeric_limits<int>::min() || c > std::numeric_limits<int>::max())
        done = true;
    if (done)
        return lineIndex;
    current = counterText(int(c));
    return line;
}

QString ForLoop::counterText(int c) const
{
    const QString digits = QString::number(c);
    if (start.size() > 1 && start.at(0) == QLatin1Char('0') && digits.size() < start.size())
        return QString(start.size() - digits.size(), QLatin1Char('0')) + digits;
    return digits;
}

BatchDispatcher::BatchDispatcher(QObject *parent)
    : QObject(parent)
{
    connect(this, &BatchDispatcher::execNextLineSig, this, &BatchDispatcher::execNextLineSlot, Qt::DirectConnection);
}

BatchDispatcher::~BatchDispatcher() = default;

int BatchDispatcher::stepLoop(int lineIndex, const QString &name, ForLoop &stepped)
{
    for (ForLoop &loop : loops) {
        if (loop.name == name) {
            const int resume = loop.next(lineIndex);
            stepped = loop;
            return resume;
        }
    }
    stepped = ForLoop();
    return lineIndex;
}

bool BatchDispatcher::substituteLoopVariables(QStringList &args) const
{
    qint64 before = 0;
    for (const QString &arg : qAsConst(args))
        before += arg.size();
    const qint64 limit = qMax(before, maxSubstitutedLength);
    qint64 total = before;
    QStringList out = args;
    for (QString &arg : out) {
        for (const ForLoop &loop : loops) {
            // QString::replace goes on after each inserted text, so a counter that holds its
            // own placeholder is inserted once per occurrence; an empty placeholder would
            // insert the counter between every two characters.
            if (loop.placeholder.isEmpty())
                continue;
            // The size is known before the text is built, so no replacement grows past it.
            const qint64 grown = qint64(arg.count(loop.placeholder)) * (loop.current.size() - loop.placeholder.size());
            if (total + grown > limit)
                return false;
            total += grown;
            arg.replace(loop.placeholder, loop.current);
        }
    }
    args = out;
    return true;
}

bool BatchDispatcher::substituteOrReport(CmdLine &l)
{
    if (substituteLoopVariables(l.args))
        return true;
    emit Log(QStringLiteral("Err: %1\n").arg(l.text));
    return false;
}

void BatchDispatcher::declareLoop(const CmdLine &l)
{
    // The arguments are split again, so a quoted argument with blanks gives several fields.
    const QVector<QString> items = splitItems(l.args.join(QLatin1Char(' ')));
    auto item = [&items](int i) { return i < items.size() ? items.at(i) : QString(); };
    ForLoop loop;
    loop.name = item(0);
    loop.line = line;
    loop.placeholder = item(1);
    loop.start = item(2);
    loop.end = item(3);
    loop.step = item(4);
    loop.current = loop.start;
    for (int i = 0; i < loops.size(); ++i) {
        if (loops.at(i).name == loop.name) {
            loops.remove(i);
            break;
        }
    }
    loops.append(loop);
    emit Log(QStringLiteral("for %1 : %2 = %3\n").arg(loop.name, loop.placeholder, loop.current));
}

void BatchDispatcher::reportEnd()
{
    if (endReported)
        return;
    endReported = true;
    emit scriptEnded();
}

void BatchDispatcher::execNextLineSlot()
{
    if (running && line >= lines.size())
        reportEnd();
    if (!running || line < 0 || line >= lines.size())
        return;

    QString joined = lines.at(line);
    while (endsWithContinuation(joined)) {
        ++line;
        if (line >= lines.size())
            break;
        joined += lines.at(line);
    }

    CmdLine l;
    l.line = joined;
    l.parse(joined);

    bool skip = true; // empty and comment-only lines are answered without being carried out
    bool refused = false; // a line grown too long by its loop variables: reported, not carried out
    if (!l.text.isEmpty()) {
        const CmdLine word = wordOnly(l.cmd);
        const int w = ctlWordCode(word);
        if (w == End) {
            reportEnd();
            return; // stays on the ":end" line, so no answer can move the run on
        }
        if (w == RemEnd)
            inRem = false;
        if (w == RemStart) {
            inRem = true;
        } else if (!inRem) {
            switch (w) {
            case Next: {
                ForLoop stepped;
                line = stepLoop(line, l.arg(0), stepped);
                emit Log(QStringLiteral("next %1 : %2 = %3\n").arg(stepped.name, stepped.placeholder, stepped.current));
                break;
            }
            case For:
                declareLoop(l);
                break;
            case Echo: {
                if (!substituteOrReport(l)) {
                    refused = true;
                    break;
                }
                const QString echo = QStringLiteral("echo %1").arg(l.arg(0));
                qDebug().noquote() << echo;
                emit Log(echo);
                break;
            }
            default:
                break;
            }
            if (!refused && word.isCmdWord()) {
                if (substituteOrReport(l))
                    emit Log(QStringLiteral("%1 : %2\n").arg(l.cmd, l.args.join(QLatin1Char(' '))));
                else
                    refused = true;
            }
            if (!refused && word.isCmdWord() && cmdWordCode(word) == cmdWordCode(wordOnly(QStringLiteral("quit"))))
                reportEnd(); // the script ends the program
        }
        skip = inRem || refused;
    }

    // Moved on before sending, so that an answer arriving during the emit (a direct
    // connection) already reads the following line.
    ++line;
    l.serial = ++lastSent;
    emit execCmdSig(l, skip);
}

void BatchDispatcher::doDispatchCmds(QStringList cmdList)
{
    lines = cmdList;
    running = true;
    endReported = false;
    inRem = false;
    line = 0;
    loops.clear();
    emit execNextLineSig();
}

void BatchDispatcher::batchStopSlot()
{
    running = false;
    inRem = false;
}

void BatchDispatcher::finishBatchExec()
{
    emit execNextLineSig();
}

void BatchDispatcher::answerLine(quint64 serial)
{
    if (serial != 0 && serial != lastSent)
        return;
    emit execNextLineSig();
}

void BatchDispatcher::postAnswer(BatchDispatcher *d, quint64 serial)
{
    QMetaObject::invokeMethod(
        d, [d, serial] { d->answerLine(serial); }, Qt::QueuedConnection);
}
