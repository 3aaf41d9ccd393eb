/*
 * Turns a run's settings into what Slurm is given, and asks Slurm for its array limit and for
 * ended tasks through scontrol. The limit bounds how a list is cut into parts, a part's count
 * gives its index range, and the script adds the part's offset, taken from the environment, to the
 * array index. Nothing but compiled patterns and a fixed list is kept between calls, and a
 * scontrol call that fails yields a fallback value instead of an error.
 */
#include "jobs/SlurmArrays.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

namespace {

// A word for a POSIX shell, in single quotes.
QString shellQuote(const QString &s)
{
    // Nothing can be escaped inside single quotes, so a quote closes the word, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

} // namespace

int slurmMaxArraySize()
{
    constexpr int slurmDefault = 1001;
    QProcess p;
    p.start(QStringLiteral("scontrol"), {QStringLiteral("show"), QStringLiteral("config")});
    // This also covers a scontrol that could not be started or is still running after 30 seconds;
    // the kill and the second wait end it before the process object is destroyed.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished();
        return slurmDefault;
    }
    static const QRegularExpression line(QStringLiteral("^MaxArraySize\\s*=\\s*(\\d+)"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(p.readAllStandardOutput()));
    // A number too large for an int converts to 0 and so takes the default as well.
    const int size = m.hasMatch() ? m.captured(1).toInt() : 0;
    return size > 0 ? size : slurmDefault;
}

QVector<ArrayPart> splitIntoArrays(int tasks, int maxArraySize)
{
    // At least 1, or the loop would not advance. With 2500 tasks and a limit of 1001 the parts are
    // {0, 1001}, {1001, 1001} and {2002, 498}; no tasks give no parts.
    const int size = std::max(1, maxArraySize);
    QVector<ArrayPart> parts;
    for (int offset = 0; offset < tasks; offset += size)
        parts.append({offset, std::min(size, tasks - offset)});
    return parts;
}

QString arrayRange(int count, int maxRunning)
{
    // The count must be at least 1. Ten tasks with at most four at once give "0-9%4"; a limit of 0
    // or less leaves the suffix out.
    QString range = QStringLiteral("0-%1").arg(count - 1);
    if (maxRunning > 0)
        range += QStringLiteral("%%1").arg(maxRunning);
    return range;
}

QString arrayScriptText(const ArrayScript &s)
{
    QString text = QStringLiteral("#!/bin/sh\n");
    text += QStringLiteral("#SBATCH --job-name=sorbentine-jobs\n");
    text += QStringLiteral("#SBATCH --array=%1\n").arg(s.firstArray);
    text += QStringLiteral("#SBATCH --cpus-per-task=%1\n").arg(s.threads);
    text += QStringLiteral("#SBATCH --output=%1/slurm/%A_%a.out\n").arg(s.out);
    text += QStringLiteral("#SBATCH --error=%1/slurm/%A_%a.err\n").arg(s.out);
    if (!s.partition.isEmpty())
        text += QStringLiteral("#SBATCH --partition=%1\n").arg(s.partition);
    if (!s.time.isEmpty())
        text += QStringLiteral("#SBATCH --time=%1\n").arg(s.time);
    if (!s.mem.isEmpty())
        text += QStringLiteral("#SBATCH --mem=%1\n").arg(s.mem);
    text += QStringLiteral("#SBATCH --requeue\n");
    // An unset offset counts as 0. The exec puts the runner in the shell's place, so its exit
    // status becomes that of the batch script.
    text += QStringLiteral("exec %1 task --out %2 --index \"$((${SORBENTINE_JOBS_OFFSET:-0} + SLURM_ARRAY_TASK_ID))\" "
                           "--program %3 --threads %4%5%6\n")
                .arg(shellQuote(s.runner), shellQuote(s.out), shellQuote(s.program))
                .arg(s.threads)
                .arg(s.retries > 0 ? QStringLiteral(" --retries %1").arg(s.retries) : QString())
                .arg(s.perTask > 1 ? QStringLiteral(" --per-task %1").arg(s.perTask) : QString());
    return text;
}

QMap<int, QString> slurmEndedStates(const QString &job)
{
    // Stays empty when scontrol fails, which a caller cannot tell from no task having ended this
    // way.
    QMap<int, QString> states;
    QProcess p;
    p.start(QStringLiteral("scontrol"), {QStringLiteral("-o"), QStringLiteral("show"), QStringLiteral("job"), job});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished();
        return states;
    }
    static const QStringList ended {QStringLiteral("CANCELLED"), QStringLiteral("TIMEOUT"), QStringLiteral("NODE_FAIL"),
                                    QStringLiteral("PREEMPTED")};
    // The leading space or line start keeps a longer key with the same ending from matching.
    static const QRegularExpression ids(QStringLiteral("(?:^|\\s)ArrayTaskId=(\\S+)"));
    static const QRegularExpression state(QStringLiteral("(?:^|\\s)JobState=(\\S+)"));
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch i = ids.match(line), st = state.match(line);
        if (!i.hasMatch() || !st.hasMatch() || !ended.contains(st.captured(1)))
            continue;
        // "3", "1-3", "1-3%2", "0,4-6".
        for (const QString &part : i.captured(1).section(QLatin1Char('%'), 0, 0).split(QLatin1Char(','))) {
            // okLast starts true because a single id has no second number to parse.
            bool okFirst = false, okLast = true;
            const int first = part.section(QLatin1Char('-'), 0, 0).toInt(&okFirst);
            const int last
                = part.contains(QLatin1Char('-')) ? part.section(QLatin1Char('-'), 1, 1).toInt(&okLast) : first;
            // A part that does not parse, runs backwards or spans too many ids is skipped alone;
            // the other parts of the line still count.
            if (!okFirst || !okLast || last < first || last - first > (1 << 24))
                continue;
            // "0,4-6" fills 0, 4, 5 and 6. An id met again on a later line takes that line's
            // state.
            for (int k = first; k <= last; ++k)
                states.insert(k, st.captured(1));
        }
    }
    return states;
}

qint64 stackBytes(const QString &stack)
{
    const QString path = stack.section(QStringLiteral("?slice="), 0, 0);
    const QFileInfo info(path);
    if (info.isFile())
        return info.size();
    // A path that is neither a file nor a folder gives 0, which taskMemoryMb turns into its
    // minimum.
    qint64 sum = 0;
    if (info.isDir()) {
        QDirIterator it(path, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            sum += it.fileInfo().size();
        }
    }
    return sum;
}

qint64 taskMemoryMb(qint64 bytes)
{
    constexpr qint64 mb = qint64(1) << 20;
    // Rounded up to whole MB: 400 MB of stack asks for 1200, one byte over 1024 MB asks for 3073,
    // and 100 MB is raised from 300 to 1024.
    return std::max<qint64>(1024, (3 * bytes + mb - 1) / mb);
}
